// What the options pane stores for a typed or chosen value: _wtoi parsing,
// the font-size clamp, Yes/No flags and the key each property writes.

#include "common/testenv.h"
#include "core/appsettings.h"
#include "core/optionvalues.h"

#include <QTest>

#include <climits>

// Each `_data` slot builds a table and Qt Test runs the slot of the same name once per row, so the
// two must be renamed together. The last two slots have no table and run once.
class TestOptionValues : public QObject
{
  Q_OBJECT

private slots:
  void leadingInt_data();
  void leadingInt();
  void writeFor_data();
  void writeFor();
  void writeFor_noSetting_data();
  void writeFor_noSetting();
  void yesNoText_onlyOneIsYes();
  void offeredLists();
};

// Parsing takes leading blanks, one sign and then digits, and stops at the first character that
// does not fit. Text without digits gives 0, so a caller cannot tell "abc" from "0" by the result.
void TestOptionValues::leadingInt_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("expected");
  QTest::newRow("digits") << "8080" << 8080;
  QTest::newRow("empty") << "" << 0;
  QTest::newRow("no digits") << "abc" << 0;
  QTest::newRow("trailing letters") << "12abc" << 12;
  // Unfilled places of an input mask stand as underscores; parsing ends at the first of them, so
  // "80__" is 80.
  QTest::newRow("partly filled mask") << "80__" << 80;
  QTest::newRow("leading blanks and tab") << " \t 42" << 42;
  QTest::newRow("blank inside") << "1 2" << 1;
  QTest::newRow("plus sign") << "+7" << 7;
  QTest::newRow("minus sign") << "-7" << -7;
  QTest::newRow("sign only") << "-" << 0;
  QTest::newRow("leading zeros") << "0042" << 42;
  // 99999999999 is beyond the largest int, 2147483647, so the result must stop at the limit
  // instead of wrapping round to some other number.
  QTest::newRow("overflow saturates") << "99999999999" << INT_MAX;
  QTest::newRow("negative overflow saturates") << "-99999999999" << INT_MIN;
  // The limits themselves must come through exactly. -2147483648 has no positive counterpart in an
  // int, so collecting the digits as a positive int and negating at the end would overflow here.
  QTest::newRow("int max") << "2147483647" << INT_MAX;
  QTest::newRow("int min") << "-2147483648" << INT_MIN;
  // U+0663 is a decimal digit to Unicode, and QChar::isDigit() accepts it. Only ASCII digits count
  // here, so the result is 1 and not 13.
  QTest::newRow("non-ASCII digit stops") << QStringLiteral("1\u0663") << 1;
}

void TestOptionValues::leadingInt()
{
  QFETCH(QString, text);
  QFETCH(int, expected);
  QCOMPARE(OptionValues::leadingInt(text), expected);
}

void TestOptionValues::writeFor_data()
{
  QTest::addColumn<int>("id");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("key");
  // The type inside the QVariant selects what writeFor() checks: an int expects a number to be
  // stored, a string expects text. QVariant(0) and a variant holding "0" are therefore different
  // expectations.
  QTest::addColumn<QVariant>("value"); // int or QString

  QTest::newRow("theme") << int(OptionId::Theme) << "Monokai" << "Theme" << QVariant(QStringLiteral("Monokai"));
  QTest::newRow("font name") << int(OptionId::FontName) << "DejaVu Sans" << "Font Name"
                             << QVariant(QStringLiteral("DejaVu Sans"));
  QTest::newRow("font size") << int(OptionId::FontSize) << "12" << "Font Size" << QVariant(12);
  QTest::newRow("font size 30") << int(OptionId::FontSize) << "30" << "Font Size" << QVariant(30);
  // Sizes are held within 5 to 30: 3 is raised to 5 and, in the next row, 40 is lowered to 30.
  QTest::newRow("font size below") << int(OptionId::FontSize) << "3" << "Font Size" << QVariant(5);
  QTest::newRow("font size above") << int(OptionId::FontSize) << "40" << "Font Size" << QVariant(30);
  QTest::newRow("font size trailing text") << int(OptionId::FontSize) << "12abc" << "Font Size" << QVariant(12);
  // Empty text parses as 0 and the clamp then lifts it to 5. The port further down has no such
  // lower limit, so its empty text stays 0.
  QTest::newRow("font size empty") << int(OptionId::FontSize) << "" << "Font Size" << QVariant(5);
  QTest::newRow("port") << int(OptionId::ListeningPort) << "80" << "Listening Port" << QVariant(80);
  QTest::newRow("port empty") << int(OptionId::ListeningPort) << "" << "Listening Port" << QVariant(0);
  QTest::newRow("line numbers yes") << int(OptionId::ShowLineNumbers) << "Yes" << "Show Line Numbers" << QVariant(1);
  QTest::newRow("line numbers no") << int(OptionId::ShowLineNumbers) << "No" << "Show Line Numbers" << QVariant(0);
  // Only the exact text "Yes" stores 1; any other case of the letters counts as No.
  QTest::newRow("yes is case-sensitive") << int(OptionId::ShowGutter) << "yes" << "Show Gutter" << QVariant(0);
  QTest::newRow("relative") << int(OptionId::RelativeLineNumbers) << "Yes" << "Has Relative Line Numbers"
                            << QVariant(1);
  QTest::newRow("print margin") << int(OptionId::ShowPrintMargin) << "Yes" << "Show Print Marging" << QVariant(1);
  QTest::newRow("active line") << int(OptionId::HighlightActiveLine) << "No" << "Highlight Active Line"
                               << QVariant(0);
  QTest::newRow("selected word") << int(OptionId::HighlightSelectedWord) << "Yes" << "Highligt Selected Word"
                                 << QVariant(1);
  QTest::newRow("behaviours") << int(OptionId::EnableBehaviours) << "No" << "Enable Behaviours" << QVariant(0);
  QTest::newRow("completion") << int(OptionId::EnableAutoCompletion) << "No" << "Enable Auto Completion"
                              << QVariant(0);
  QTest::newRow("emmet") << int(OptionId::EnableEmmet) << "No" << "Enable Emmet" << QVariant(0);
  // The blanks around the path must survive, so text settings are not trimmed.
  QTest::newRow("cgi interpreter kept as typed") << int(OptionId::CgiInterpreter) << " /usr/bin/php-cgi "
                                                 << "CGI Bin Path" << QVariant(QStringLiteral(" /usr/bin/php-cgi "));
  QTest::newRow("cgi pattern") << int(OptionId::CgiPattern) << "**.py$" << "CGI Pattern"
                               << QVariant(QStringLiteral("**.py$"));
  // An emptied text is still a write, of an empty string. It must not be confused with the missing
  // result that writeFor_noSetting() expects.
  QTest::newRow("index files empty") << int(OptionId::IndexFiles) << "" << "Index Files" << QVariant(QString());
  QTest::newRow("root directory") << int(OptionId::RootDirectory) << "/srv/www" << "Root Directory"
                                  << QVariant(QStringLiteral("/srv/www"));
  QTest::newRow("live preview off") << int(OptionId::LivePreview) << "No" << "Live Preview" << QVariant(0);
  QTest::newRow("php workers") << int(OptionId::PhpWorkers) << "4" << "PHP Workers" << QVariant(4);
  // 0 is a setting of its own and must not be raised to 1, while the next row shows the upper
  // limit: 99 becomes 64.
  QTest::newRow("php workers 0: plain CGI") << int(OptionId::PhpWorkers) << "0" << "PHP Workers" << QVariant(0);
  QTest::newRow("php workers, too many") << int(OptionId::PhpWorkers) << "99" << "PHP Workers" << QVariant(64);
}

void TestOptionValues::writeFor()
{
  QFETCH(int, id);
  QFETCH(QString, text);
  QFETCH(QString, key);
  QFETCH(QVariant, value);

  const std::optional<OptionWrite> w = OptionValues::writeFor(id, text);
  // QVERIFY leaves the function when it fails, so w is dereferenced below only when it holds a
  // value.
  QVERIFY(w.has_value());
  QCOMPARE(QString::fromLatin1(w->key), key);
  if (value.typeId() == QMetaType::Int) {
    QVERIFY(w->isInt);
    QCOMPARE(w->intValue, value.toInt());
  } else {
    QVERIFY(!w->isInt);
    QCOMPARE(w->text, value.toString());
  }
}

// These ids must give no write at all, so that nothing is stored under a wrong key. They cover a
// named option, gaps in the numbering and values outside it on both sides.
void TestOptionValues::writeFor_noSetting_data()
{
  QTest::addColumn<int>("id");
  QTest::newRow("language") << int(OptionId::Language);
  QTest::newRow("unused 6") << 6;
  QTest::newRow("unused 15") << 15;
  QTest::newRow("beyond") << 24;
  QTest::newRow("negative") << -1;
}

void TestOptionValues::writeFor_noSetting()
{
  QFETCH(int, id);
  // "Yes" is a valid text for the flag options, so the refusal can only come from the id.
  QVERIFY(!OptionValues::writeFor(id, QStringLiteral("Yes")).has_value());
}

void TestOptionValues::yesNoText_onlyOneIsYes()
{
  QCOMPARE(OptionValues::yesNoText(1), QStringLiteral("Yes"));
  QCOMPARE(OptionValues::yesNoText(0), QStringLiteral("No"));
  // Any number other than 1 reads as No, so the test is for equality with 1 and not for being
  // non-zero.
  QCOMPARE(OptionValues::yesNoText(2), QStringLiteral("No"));
  QCOMPARE(OptionValues::yesNoText(-1), QStringLiteral("No"));
}

void TestOptionValues::offeredLists()
{
  const QStringList &themes = OptionValues::themeNames();
  QCOMPARE(themes.size(), 37);
  QCOMPARE(themes.first(), QStringLiteral("Ambiance"));
  QCOMPARE(themes.last(), QStringLiteral("Xcode"));
  QVERIFY(themes.contains(QStringLiteral("Tomorrow"))); // the stored default must be offered
  QStringList unique = themes;
  // removeDuplicates() returns how many strings it took out, so 0 means that no theme is listed
  // twice. It changes the list, hence the copy.
  QCOMPARE(unique.removeDuplicates(), 0);

  const QStringList sizes = OptionValues::fontSizeTexts();
  // 30 - 5 + 1 = 26 sizes, the same range that the font size rows of writeFor_data() are clamped
  // to. A change of the limits has to be made in both places.
  QCOMPARE(sizes.size(), 26);
  QCOMPARE(sizes.first(), QStringLiteral("5"));
  QCOMPARE(sizes.last(), QStringLiteral("30"));
}

ZARNIK_TEST_MAIN(TestOptionValues)
#include "tst_optionvalues.moc"
