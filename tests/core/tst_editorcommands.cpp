// The values the editor commands hand to the page: option names, the
// settings push order, the clipboard commands, the formatters and the
// preview's address.
#include "common/testenv.h"
#include "core/appsettings.h"
#include "core/editorcommands.h"

#include <QObject>
#include <QTest>

using namespace EditorCommands;

// Compares the results of EditorCommands functions with literal strings and numbers. For settings
// the functions form a chain: settingsPushKeys gives the keys in the order they are sent,
// optionName turns a key into the page's option name, settingIsOn reads a stored value and
// toggledSetting gives the value to store next. The others stand alone and turn a clipboard
// action, a language name or a file name into text. An empty string is the answer for a key
// without an option and for a language without a formatter.
class TestEditorCommands : public QObject
{
  Q_OBJECT

private slots:
  void clipboard();
  void optionNames_data();
  void optionNames();
  void settingsPushOrder();
  void toggledSetting_data();
  void toggledSetting();
  void beautifyKind_data();
  void beautifyKind();
  void previewAddress_data();
  void previewAddress();
};

void TestEditorCommands::clipboard()
{
  // Select all has two spellings, "selectAll" as the command and "SelectAll" as the state. Mixing
  // up the two functions would show here, but not with Cut or Paste.
  QCOMPARE(documentCommand(Clipboard::SelectAll), QStringLiteral("selectAll"));
  QCOMPARE(documentCommandState(Clipboard::SelectAll), QStringLiteral("SelectAll"));
  QCOMPARE(documentCommand(Clipboard::Cut), QStringLiteral("Cut"));
  QCOMPARE(documentCommandState(Clipboard::Paste), QStringLiteral("Paste"));
}

void TestEditorCommands::optionNames_data()
{
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("option");
  // The key doubles as the row name, so a failure tells which setting is wrong.
  auto row = [](const char *key, const char *option) {
    QTest::newRow(key) << QString::fromLatin1(key) << QString::fromLatin1(option);
  };
  row(AppSettings::KeyRelativeLineNumbers, "relativeLineNumbers");
  row(AppSettings::KeyShowLineNumbers, "showLineNumbers");
  row(AppSettings::KeyShowIndents, "displayIndentGuides");
  row(AppSettings::KeyShowInvisibles, "showInvisibles");
  row(AppSettings::KeyShowGutter, "showGutter");
  row(AppSettings::KeyShowPrintMargin, "printMargin");
  row(AppSettings::KeyHighlightActiveLine, "highlightActiveLine");
  row(AppSettings::KeyHighlightSelectedWord, "highlightSelectedWord");
  row(AppSettings::KeyEnableBehaviours, "behavioursEnabled");
  row(AppSettings::KeyEnableAutoCompletion, "enableLiveAutocompletion");
  row(AppSettings::KeyEnableEmmet, "enableEmmet");
  row("Font Name", "");
}

void TestEditorCommands::optionNames()
{
  QFETCH(QString, key);
  QFETCH(QString, option);
  QCOMPARE(optionName(key), option);
}

void TestEditorCommands::settingsPushOrder()
{
  QCOMPARE(fontSizeValue(14), QStringLiteral("14px"));
  // Written out and not taken from the AppSettings constants, so that a changed constant shows up
  // as a failure. The keys must match letter for letter, "Show Print Marging" and "Highligt
  // Selected Word" as they stand, and the list comparison checks their order too.
  const QList<QString> expected = {
    QStringLiteral("Has Relative Line Numbers"), QStringLiteral("Show Line Numbers"),
    QStringLiteral("Show Indents"), QStringLiteral("Show Invisibles"),
    QStringLiteral("Show Gutter"), QStringLiteral("Show Print Marging"),
    QStringLiteral("Highlight Active Line"), QStringLiteral("Highligt Selected Word"),
    QStringLiteral("Enable Behaviours"), QStringLiteral("Enable Auto Completion"),
    QStringLiteral("Enable Emmet")};
  QCOMPARE(settingsPushKeys(), expected);
  // Only 1 is on. A test for "not zero" would wrongly accept 2.
  QVERIFY(settingIsOn(1));
  QVERIFY(!settingIsOn(2));
  QVERIFY(!settingIsOn(0));
}

void TestEditorCommands::toggledSetting_data()
{
  QTest::addColumn<int>("old");
  QTest::addColumn<int>("stored");
  QTest::newRow("off") << 0 << 1;
  QTest::newRow("on") << 1 << 0;
  // 2 counts as off, as in settingIsOn, so the toggle gives 1. Computing 1 - old would store -1.
  QTest::newRow("stray value turns on") << 2 << 1;
}

void TestEditorCommands::toggledSetting()
{
  QFETCH(int, old);
  QFETCH(int, stored);
  // The prefix is needed: inside the class the bare name finds the test slot of the same name,
  // which takes no argument.
  QCOMPARE(EditorCommands::toggledSetting(old), stored);
}

void TestEditorCommands::beautifyKind_data()
{
  QTest::addColumn<QString>("language");
  QTest::addColumn<QString>("kind");
  QTest::newRow("HTML") << QStringLiteral("HTML") << QStringLiteral("html");
  // PHP shares the HTML formatter, but "PHP (Blade Template)" below gets none, so the whole name
  // is compared and not its start.
  QTest::newRow("PHP") << QStringLiteral("PHP") << QStringLiteral("html");
  QTest::newRow("JavaScript") << QStringLiteral("JavaScript") << QStringLiteral("js");
  QTest::newRow("CSS") << QStringLiteral("CSS") << QStringLiteral("css");
  QTest::newRow("SCSS") << QStringLiteral("SCSS") << QString();
  QTest::newRow("Blade") << QStringLiteral("PHP (Blade Template)") << QString();
  QTest::newRow("Text") << QStringLiteral("Text") << QString();
  QTest::newRow("lower case") << QStringLiteral("html") << QString();
}

void TestEditorCommands::beautifyKind()
{
  QFETCH(QString, language);
  QFETCH(QString, kind);
  QCOMPARE(EditorCommands::beautifyKind(language), kind);
}

void TestEditorCommands::previewAddress_data()
{
  QTest::addColumn<QString>("fileName");
  QTest::addColumn<QString>("address");
  // The two slashes after the port are part of the expected address.
  QTest::newRow("plain") << QStringLiteral("index.php") << QStringLiteral("http://127.0.0.1:8080//index.php");
  QTest::newRow("apostrophe") << QStringLiteral("o'k.php") << QStringLiteral("http://127.0.0.1:8080//o%27k.php");
  // Left as they are, "#" would start a fragment and "?" a query, and the file name would end
  // there. "%" becomes "%25" so that it is not read as the start of an escape.
  QTest::newRow("hash, question mark, percent")
    << QStringLiteral("it's #1? 100%.html") << QStringLiteral("http://127.0.0.1:8080//it%27s%20%231%3F%20100%25.html");
}

void TestEditorCommands::previewAddress()
{
  QFETCH(QString, fileName);
  QFETCH(QString, address);
  QCOMPARE(EditorCommands::previewAddress(QStringLiteral("8080"), fileName), address);
}

ZARNIK_TEST_MAIN(TestEditorCommands)
#include "tst_editorcommands.moc"
