// The options pane: what it shows from the profile, what a change stores, and
// the Language row switching the active editor's mode.

#include "common/testenv.h"
#include "core/appsettings.h"
#include "core/languagetable.h"
#include "core/optionvalues.h"
#include "settings/optiondock.h"
#include "ui/propertygrid.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <QTest>

#include <memory>

namespace {

// Opens the profile anew for each access. QSettings cannot be copied; returning the call's result
// directly builds the object in the caller.
QSettings profile()
{
  return AppSettings::openProfile();
}

// Lists the keys directly inside the settings group, which is empty when nothing was stored.
// Comparing the whole list shows that a change wrote its own key and no other.
QStringList storedKeys()
{
  QSettings s = profile();
  s.beginGroup(QString::fromLatin1(AppSettings::Group));
  return s.childKeys();
}

// Reads the raw entry under its full key, "group/key". An entry that does not exist gives an
// invalid QVariant.
QVariant stored(const QString &key)
{
  QSettings s = profile();
  return s.value(QString::fromLatin1(AppSettings::Group) + QLatin1Char('/') + key);
}

// Writes past the typed setters, so a test can plant values the pane itself would not store, such
// as 2 for a Yes/No setting. The entry is written out at the latest when the local QSettings
// object is destroyed.
void store(const QString &key, const QVariant &value)
{
  QSettings s = profile();
  s.setValue(QString::fromLatin1(AppSettings::Group) + QLatin1Char('/') + key, value);
}

// A value different from the property's current one, as the user could pick it.
QString otherValue(const CGridProperty *p)
{
  // For a list, takes the first option that differs from the current value: a row showing Yes
  // gives No.
  for (const QString &option : p->options())
    if (option != p->value())
      return option;
  // Rows without options need a made-up value. A number field gets digits, a text or path field
  // its old text with an x added, so an empty one becomes "x".
  return p->kind() == CGridProperty::Kind::Digits ? QStringLiteral("81") : p->value() + QStringLiteral("x");
}

} // namespace

// makeDock() connects the pane to the members below. commitValue() on the grid plays the part of
// the user's edit; a test then checks what reached the profile, how often the notifier ran and
// which language switches were asked for. init() empties the settings group, so that a pane starts
// from the defaults unless a test stores a value first.
class TestOptionDock : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void cleanup();

  void pane_titleFontAndGroups();
  void properties_inOrderWithIdsKindsAndOptions();
  void freshProfile_showsDefaultsAndWritesNothing();
  void storedValues_shown_data();
  void storedValues_shown();
  void noActiveEditor_storesNothing();
  void activeEditor_storesValue_data();
  void activeEditor_storesValue();
  void notifier_calledForEveryProperty();
  void showLanguage_changesOnlyTheRow();
  void language_switchesTheActiveEditor();

private:
  std::unique_ptr<COptionDock> makeDock();

  bool m_active = false; // whether an editor view is active
  QStringList m_languageSwitches; // "name|mode path" per switch asked for
  // Counts the notifier calls since init().
  int m_notified = 0;
  QTemporaryDir m_dir;
};

void TestOptionDock::initTestCase()
{
  QVERIFY(m_dir.isValid());
}

void TestOptionDock::init()
{
  // Removes just the settings group and leaves the rest of the profile alone.
  QSettings s = profile();
  s.remove(QString::fromLatin1(AppSettings::Group));
  // Writes the removal out at once instead of leaving it pending.
  s.sync();
  m_active = false;
  m_languageSwitches.clear();
  m_notified = 0;
}

void TestOptionDock::cleanup()
{
  // Runs the same reset after a test, so that the last one leaves no stored settings behind.
  init();
}

// Builds a pane that reads the profile as it is at this moment, so values to be shown must be
// stored before the call. The callbacks point back to the test object, which outlives the pane.
std::unique_ptr<COptionDock> TestOptionDock::makeDock()
{
  auto dock = std::make_unique<COptionDock>();
  // The first hook tells the pane whether an editor is active, the second receives a language
  // switch. The first reads m_active on each call, so a test can change the flag after the pane is
  // built.
  dock->setActiveEditorHooks({[this] { return m_active; },
                              [this](const QString &name, const QString &modePath) {
                                m_languageSwitches.append(name + QLatin1Char('|') + modePath);
                              }});
  dock->setOptionsChangedNotifier([this] { ++m_notified; });
  return dock;
}

void TestOptionDock::pane_titleFontAndGroups()
{
  auto dock = makeDock();
  QCOMPARE(dock->windowTitle(), QStringLiteral("Options"));
  QVERIFY(!dock->objectName().isEmpty()); // needed to save and restore the layout
  // The grid is itself the dock's content, with no container widget in between.
  QCOMPARE(dock->widget(), dock->grid());
  QCOMPARE(dock->grid()->font().family(), QStringLiteral("Arial"));
  QCOMPARE(dock->grid()->font().pointSize(), 10);
  QCOMPARE(dock->grid()->groupNames(), QStringList({QStringLiteral("Text Editor"), QStringLiteral("Server")}));
}

void TestOptionDock::properties_inOrderWithIdsKindsAndOptions()
{
  using K = CGridProperty::Kind;
  struct Row
  {
    const char *group;
    const char *name;
    int id;
    K kind;
    const char *description;
  };
  // The order of the rows is the order expected in the pane. The id is a separate number with
  // gaps: 6, 7, 10 and 15 do not occur, so Show Gutter stands at index 6 but has id 8.
  const Row expected[] = {
    {"Text Editor", "Language", 0, K::List, "Select one of the languages"},
    {"Text Editor", "Theme", 1, K::List, "Select one of the themes"},
    {"Text Editor", "Font Name", 2, K::List, "Specifies the font name"},
    {"Text Editor", "Font Size", 3, K::List, "Specifies the font size"},
    {"Text Editor", "Show Line Numbers", 4, K::List, "Show/hide line numbers on the gutter"},
    {"Text Editor", "Relative Line Numbers", 5, K::List, "Show relative line numbers on the gutter"},
    {"Text Editor", "Show Gutter", 8, K::List, "Show/hide the gutter"},
    {"Text Editor", "Show Print Margin", 9, K::List, "Show/hide the print margin"},
    {"Text Editor", "Highlight Active Line", 11, K::List, "Enable this feature to highlight the current line"},
    {"Text Editor", "Highlight Selected Word", 12, K::List, "Enable this feature to highlight the current selection"},
    {"Text Editor", "Enable Behaviours", 13, K::List,
     "Allows Zarnik automatically pairs special characters, like quotation marks, parenthesis, or brackets "},
    {"Text Editor", "Enable Auto Completion", 14, K::List, "Allows Zarnik predicts the rest of a word you are typing"},
    {"Text Editor", "Enable Emmet", 16, K::List,
     "Allows Zarnik to generate a block of code according to your keyword dynamically"},
    {"Server", "CGI Interpreter", 17, K::FilePath,
     "Select the Common Gateway Interpreter(Ex: For PHP this is the php-cgi.exe)"},
    {"Server", "Listening Port", 18, K::Digits, "Enter the listening port number"},
    {"Server", "CGI Pattern", 19, K::Text, "Use the pattern to specify the files to be treated as CGI files"},
    {"Server", "Index Files", 20, K::Text, "Specify the files to be treated as the default files"},
    {"Server", "Root Directory", 21, K::FolderPath,
     "Select a directory to become the root directory to serve the documents"},
    {"Server", "Live Preview", 22, K::List,
     "Reload the preview window when a document under the root directory is saved"},
    {"Server", "PHP Workers", 23, K::Digits,
     "Persistent PHP processes that serve PHP pages when the CGI interpreter is php-cgi (0: a new php-cgi for "
     "every request)"},
  };

  auto dock = makeDock();
  const std::vector<CGridProperty *> props = dock->grid()->properties();
  // Checked before the loop, which uses the same index for both lists and would otherwise run past
  // the end of the table.
  QCOMPARE(props.size(), std::size(expected));
  const QStringList yesNo = {QStringLiteral("Yes"), QStringLiteral("No")};
  for (size_t i = 0; i < props.size(); ++i) {
    const CGridProperty *p = props[i];
    const Row &e = expected[i];
    QCOMPARE(p->groupName(), QString::fromLatin1(e.group));
    QCOMPARE(p->name(), QString::fromLatin1(e.name));
    QCOMPARE(p->data(), e.id);
    // The message names the row, since a failed check in a loop would not show which property it
    // was.
    QVERIFY2(p->kind() == e.kind, e.name);
    QCOMPARE(p->description(), QString::fromLatin1(e.description));
    // The rows with ids 4 to 16 and Live Preview, id 22, are Yes/No choices. The lists of ids 0 to
    // 3 are checked one by one after the loop.
    if ((e.id >= 4 && e.id <= 16) || e.id == 22)
      QCOMPARE(p->options(), yesNo);
  }

  // Taken from the same table the program uses, so adding a language needs no change here. The
  // check for an empty list keeps the comparison from passing with nothing on both sides.
  QStringList languages;
  for (const LanguageEntry &entry : LanguageTable::entries())
    languages << entry.name;
  QVERIFY(!languages.isEmpty());
  QCOMPARE(props[0]->options(), languages);
  QCOMPARE(dock->languageProperty(), props[0]);
  QCOMPARE(props[1]->options(), OptionValues::themeNames());
  QCOMPARE(props[2]->options(), QFontDatabase::families());
  // Sizes 5 to 30 with both ends included make 26 entries.
  QCOMPARE(props[3]->options().size(), 26);
  QCOMPARE(props[3]->options().first(), QStringLiteral("5"));
  QCOMPARE(props[3]->options().last(), QStringLiteral("30"));
  // Index 14 is the Listening Port row, whose id is 18; the index must not be mixed up with the
  // id.
  QCOMPARE(props[14]->maxLength(), 4);
}

void TestOptionDock::freshProfile_showsDefaultsAndWritesNothing()
{
  auto dock = makeDock();
  QStringList shown;
  for (const CGridProperty *p : dock->grid()->properties()) {
    // Joining name and value lets one comparison cover the whole pane, and a mismatch names its
    // row.
    shown << p->name() + QLatin1Char('=') + p->value();
    // Filling in a default or stored value must not count as a change by the user.
    QVERIFY(!p->isModified());
  }
  QCOMPARE(shown, QStringList({
                    QStringLiteral("Language=JavaScript"),
                    QStringLiteral("Theme=Tomorrow"),
                    QStringLiteral("Font Name=Arial"),
                    QStringLiteral("Font Size=14"),
                    QStringLiteral("Show Line Numbers=Yes"),
                    QStringLiteral("Relative Line Numbers=No"),
                    QStringLiteral("Show Gutter=Yes"),
                    QStringLiteral("Show Print Margin=Yes"),
                    QStringLiteral("Highlight Active Line=Yes"),
                    QStringLiteral("Highlight Selected Word=Yes"),
                    QStringLiteral("Enable Behaviours=Yes"),
                    QStringLiteral("Enable Auto Completion=Yes"),
                    QStringLiteral("Enable Emmet=Yes"),
                    QStringLiteral("CGI Interpreter="),
                    QStringLiteral("Listening Port=8080"),
                    QStringLiteral("CGI Pattern=**.cgi$|**.pl$|**.php$"),
                    QStringLiteral("Index Files=index.xhtml,index.html,index.htm,index.cgi,index.shtml,index.php"),
                    QStringLiteral("Root Directory="),
                    QStringLiteral("Live Preview=Yes"),
                    QStringLiteral("PHP Workers=%1").arg(AppSettings::defaultPhpWorkers()),
                  }));
  // Showing the defaults must not store them; the settings group stays empty until something is
  // changed.
  QCOMPARE(storedKeys(), QStringList());
}

void TestOptionDock::storedValues_shown_data()
{
  // The key is the name in the profile, which can differ from the name of the row: "Has Relative
  // Line Numbers" belongs to the row Relative Line Numbers, id 5.
  QTest::addColumn<QString>("key");
  QTest::addColumn<QVariant>("value");
  QTest::addColumn<int>("id");
  QTest::addColumn<QString>("shown");
  // A stored 2 shows as No, just as 0 does in the next row.
  QTest::newRow("line numbers 2 is off") << "Show Line Numbers" << QVariant(2) << 4 << "No";
  QTest::newRow("line numbers 0") << "Show Line Numbers" << QVariant(0) << 4 << "No";
  QTest::newRow("relative 1") << "Has Relative Line Numbers" << QVariant(1) << 5 << "Yes";
  // The key has to keep this spelling, here and in the row below; under another one, values
  // already in a profile would no longer be found.
  QTest::newRow("print margin key spelling") << "Show Print Marging" << QVariant(0) << 9 << "No";
  QTest::newRow("selected word key spelling") << "Highligt Selected Word" << QVariant(0) << 12 << "No";
  // 40 is not among the options 5 to 30, yet it is shown as stored. The limits apply when a size
  // is entered, as the clamping rows further down show.
  QTest::newRow("font size beyond the list") << "Font Size" << QVariant(40) << 3 << "40";
  QTest::newRow("theme") << "Theme" << QVariant(QStringLiteral("Monokai")) << 1 << "Monokai";
  QTest::newRow("port") << "Listening Port" << QVariant(8000) << 18 << "8000";
  QTest::newRow("root") << "Root Directory" << QVariant(QStringLiteral("/srv/www")) << 21 << "/srv/www";
  QTest::newRow("interpreter") << "CGI Bin Path" << QVariant(QStringLiteral("/usr/bin/php-cgi")) << 17
                               << "/usr/bin/php-cgi";
}

void TestOptionDock::storedValues_shown()
{
  QFETCH(QString, key);
  QFETCH(QVariant, value);
  QFETCH(int, id);
  QFETCH(QString, shown);
  // Stored before the pane is built, because the test relies on the pane reading the profile while
  // it is being made.
  store(key, value);
  auto dock = makeDock();
  const CGridProperty *p = dock->grid()->findProperty(id);
  QVERIFY(p);
  QCOMPARE(p->value(), shown);
  QVERIFY(!p->isModified());
}

void TestOptionDock::noActiveEditor_storesNothing()
{
  auto dock = makeDock();
  // False since init() already; repeated because the test depends on it.
  m_active = false;
  for (CGridProperty *p : dock->grid()->properties()) {
    const QString choice = otherValue(p);
    // The commit succeeds because the value in the grid does change; only the storing depends on
    // an active editor.
    QVERIFY(dock->grid()->commitValue(p, choice));
    QCOMPARE(p->value(), choice); // the grid keeps showing the choice
  }
  QCOMPARE(storedKeys(), QStringList());
  QCOMPARE(m_notified, 0);
}

void TestOptionDock::activeEditor_storesValue_data()
{
  QTest::addColumn<int>("id");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("key");
  QTest::addColumn<QVariant>("expected");

  QTest::newRow("theme") << 1 << "Monokai" << "Theme" << QVariant(QStringLiteral("Monokai"));
  QTest::newRow("font name") << 2 << "DejaVu Sans" << "Font Name" << QVariant(QStringLiteral("DejaVu Sans"));
  QTest::newRow("font size 30") << 3 << "30" << "Font Size" << QVariant(30);
  // Typed sizes are pulled to the nearest limit: 3 becomes 5, and 40 in the next row becomes 30.
  QTest::newRow("font size 3 clamps") << 3 << "3" << "Font Size" << QVariant(5);
  QTest::newRow("font size 40 clamps") << 3 << "40" << "Font Size" << QVariant(30);
  // Reading stops at the first character that is not a digit, so "12abc" is stored as 12.
  QTest::newRow("font size leading digits") << 3 << "12abc" << "Font Size" << QVariant(12);
  QTest::newRow("port") << 18 << "80" << "Listening Port" << QVariant(80);
  // An emptied port is stored as 0 and not left out of the profile.
  QTest::newRow("port empty") << 18 << "" << "Listening Port" << QVariant(0);
  QTest::newRow("line numbers no") << 4 << "No" << "Show Line Numbers" << QVariant(0);
  QTest::newRow("relative yes") << 5 << "Yes" << "Has Relative Line Numbers" << QVariant(1);
  QTest::newRow("gutter no") << 8 << "No" << "Show Gutter" << QVariant(0);
  QTest::newRow("print margin no") << 9 << "No" << "Show Print Marging" << QVariant(0);
  QTest::newRow("active line no") << 11 << "No" << "Highlight Active Line" << QVariant(0);
  QTest::newRow("selected word no") << 12 << "No" << "Highligt Selected Word" << QVariant(0);
  QTest::newRow("behaviours no") << 13 << "No" << "Enable Behaviours" << QVariant(0);
  QTest::newRow("completion no") << 14 << "No" << "Enable Auto Completion" << QVariant(0);
  QTest::newRow("emmet no") << 16 << "No" << "Enable Emmet" << QVariant(0);
  // The blank at the end is deliberate: the path is stored as typed, without trimming.
  QTest::newRow("interpreter as typed") << 17 << "/opt/php/bin/php-cgi " << "CGI Bin Path"
                                        << QVariant(QStringLiteral("/opt/php/bin/php-cgi "));
  QTest::newRow("pattern") << 19 << "**.py$" << "CGI Pattern" << QVariant(QStringLiteral("**.py$"));
  // Clearing the text stores an empty value under the key. The key must still exist, since the
  // test compares the list of stored keys.
  QTest::newRow("index files emptied") << 20 << "" << "Index Files" << QVariant(QString());
  QTest::newRow("root with blank") << 21 << "/home/me/my site" << "Root Directory"
                                   << QVariant(QStringLiteral("/home/me/my site"));
}

void TestOptionDock::activeEditor_storesValue()
{
  QFETCH(int, id);
  QFETCH(QString, text);
  QFETCH(QString, key);
  QFETCH(QVariant, expected);

  auto dock = makeDock();
  // Set after the pane was built, which works because the hook reads the flag only when it is
  // asked.
  m_active = true;
  CGridProperty *p = dock->grid()->findProperty(id);
  QVERIFY(p);
  QVERIFY(dock->grid()->commitValue(p, text));

  QCOMPARE(storedKeys(), QStringList({key})); // that setting and nothing else
  // The type of the expected value picks the way of reading. The fallback -1 is expected by no
  // row, so a missing or unreadable number fails the comparison.
  if (expected.typeId() == QMetaType::Int) {
    QCOMPARE(AppSettings::profileInt(key.toLatin1().constData(), -1), expected.toInt());
  } else {
    QCOMPARE(stored(key).toString(), expected.toString());
  }
  // One commit, one call, also where the value was clamped before it was stored.
  QCOMPARE(m_notified, 1);
}

void TestOptionDock::notifier_calledForEveryProperty()
{
  auto dock = makeDock();
  m_active = true;
  const std::vector<CGridProperty *> props = dock->grid()->properties();
  // otherValue() picks something different from the current value, because an unchanged one would
  // not count as a change.
  for (CGridProperty *p : props)
    QVERIFY(dock->grid()->commitValue(p, otherValue(p)));
  // Language counts here too, although it is not stored: 20 rows give 20 calls but only 19 keys.
  QCOMPARE(m_notified, int(props.size()));
  QVERIFY(!storedKeys().contains(QStringLiteral("Language")));
  QCOMPARE(storedKeys().size(), int(props.size()) - 1); // every setting but Language

  // A value confirmed unchanged is no change.
  QVERIFY(!dock->grid()->commitValue(props[1], props[1]->value()));
  QCOMPARE(m_notified, int(props.size()));
}

void TestOptionDock::showLanguage_changesOnlyTheRow()
{
  auto dock = makeDock();
  // With an active editor a commit would have effects, so the empty results at the end show that
  // these two calls do not act like one.
  m_active = true;
  dock->ShowLanguage(QStringLiteral("PHP"));
  QCOMPARE(dock->languageProperty()->value(), QStringLiteral("PHP"));
  // The first argument is the short name of the mode, the second the display name; the row shows
  // the second.
  dock->onLanguageSettled(QStringLiteral("python"), QStringLiteral("Python"));
  QCOMPARE(dock->languageProperty()->value(), QStringLiteral("Python"));
  // Column 1 of the tree item is the text on screen. It is checked as well, because the property
  // could change without the row being redrawn.
  QCOMPARE(dock->grid()->itemOf(dock->languageProperty())->text(1), QStringLiteral("Python"));
  QCOMPARE(m_notified, 0);
  QCOMPARE(m_languageSwitches, QStringList());
  QCOMPARE(storedKeys(), QStringList());
}

void TestOptionDock::language_switchesTheActiveEditor()
{
  // The editor side of the switch is the frame's wiring, tested with the frame.
  auto dock = makeDock();
  m_active = true;
  QVERIFY(dock->grid()->commitValue(dock->languageProperty(), QStringLiteral("Python")));
  // The mode path cannot be derived from the display name: "C and C++" belongs to ace/mode/c_cpp.
  QVERIFY(dock->grid()->commitValue(dock->languageProperty(), QStringLiteral("C and C++")));
  QCOMPARE(m_languageSwitches, QStringList({QStringLiteral("Python|ace/mode/python"),
                                            QStringLiteral("C and C++|ace/mode/c_cpp")}));
  // A language switch tells the notifier as the other rows do, even though nothing is stored.
  QCOMPARE(m_notified, 2);
  QCOMPARE(storedKeys(), QStringList()); // the language is not a setting

  m_active = false;
  // Without an active editor the grid still accepts the choice, but no switch is asked for: the
  // list stays at the two entries from above.
  QVERIFY(dock->grid()->commitValue(dock->languageProperty(), QStringLiteral("PHP")));
  QCOMPARE(m_languageSwitches.size(), 2);
}

ZARNIK_TEST_MAIN(TestOptionDock)
#include "tst_optiondock.moc"
