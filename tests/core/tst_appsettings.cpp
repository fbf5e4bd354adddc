// Settings store: defaults of a fresh profile, round trips, the on-only-at-1
// rule, where the profile file lives, and that nothing is cached.
#include "common/testenv.h"
#include "core/appsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <functional>

#include <pwd.h>
#include <unistd.h>

namespace {

using IntGetter = std::function<int(const AppSettings &)>;
using IntSetter = std::function<void(AppSettings &, int)>;
using StringGetter = std::function<QString(const AppSettings &)>;
using StringSetter = std::function<void(AppSettings &, const QString &)>;

// A second way into the same store, going round the typed accessors. QSettings cannot be copied,
// so this relies on the returned object being built in place. Objects for the same organisation
// and application share their values within a process, so a new one sees unsaved changes too.
QSettings profile()
{
  return QSettings(QString::fromLatin1(AppSettings::Organisation),
                   QString::fromLatin1(AppSettings::Application));
}

// QSettings takes the part before the slash as the INI section: "Font Size" is looked up in the
// group's section, not at the top of the file.
QString profileKey(const char *key)
{
  return QString::fromLatin1(AppSettings::Group) + QLatin1Char('/') + QString::fromLatin1(key);
}

} // namespace

// Lets the accessors travel as table columns through addColumn and QFETCH. The macro specialises a
// Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(IntGetter)
Q_DECLARE_METATYPE(IntSetter)
Q_DECLARE_METATYPE(StringGetter)
Q_DECLARE_METATYPE(StringSetter)

class TestAppSettings : public QObject
{
  Q_OBJECT

private slots:
  void init();

  void intSetting_defaultAndRoundTrip_data();
  void intSetting_defaultAndRoundTrip();
  void stringSetting_defaultAndRoundTrip_data();
  void stringSetting_defaultAndRoundTrip();

  void isOn_onlyForOne_data();
  void isOn_onlyForOne();
  void storedNonNumber_givesDefault();
  void handWrittenProfile_isRead();
  void profileFile_isUnderTemporaryConfigHome();
  void write_isSeenByAnotherInstanceAtOnce();
};

// Qt Test calls this before each test function and, for those with a table, before each row, so a
// value set by one row cannot pass for the default in the next.
void TestAppSettings::init()
{
  // Every case starts from a fresh profile.
  QSettings s = profile();
  s.clear();
  // Writes the removal to disk now rather than whenever the event loop gets to it.
  s.sync();
}

// Takes the bare member names and wraps them as std::function, so one test body can drive all the
// settings. The key doubles as the row's name, and `def` and `other` must be int to match their
// columns.
#define INT_ROW(key, getter, setter, def, other)                                                   \
  QTest::newRow(key) << QByteArray(key) << IntGetter(&AppSettings::getter)                         \
                     << IntSetter(&AppSettings::setter) << (def) << (other)

// In each row the other value differs from the default, so a setter that did nothing would be
// caught. The key texts are looked up in the profile directly and must match the stored names
// letter for letter.
void TestAppSettings::intSetting_defaultAndRoundTrip_data()
{
  QTest::addColumn<QByteArray>("key");
  QTest::addColumn<IntGetter>("get");
  QTest::addColumn<IntSetter>("set");
  QTest::addColumn<int>("defaultValue");
  QTest::addColumn<int>("otherValue");

  INT_ROW("Font Size", fontSize, setFontSize, 14, 30);
  INT_ROW("Has Relative Line Numbers", hasRelativeLineNumbers, setHasRelativeLineNumbers, 0, 1);
  INT_ROW("Show Line Numbers", showLineNumbers, setShowLineNumbers, 1, 0);
  INT_ROW("Show Indents", showIndents, setShowIndents, 1, 0);
  INT_ROW("Show Invisibles", showInvisibles, setShowInvisibles, 0, 1);
  INT_ROW("Show Gutter", showGutter, setShowGutter, 1, 0);
  INT_ROW("Show Print Marging", showPrintMargin, setShowPrintMargin, 1, 0);
  INT_ROW("Highlight Active Line", highlightActiveLine, setHighlightActiveLine, 1, 0);
  INT_ROW("Highligt Selected Word", highlightSelectedWord, setHighlightSelectedWord, 1, 0);
  INT_ROW("Enable Behaviours", enableBehaviours, setEnableBehaviours, 1, 0);
  INT_ROW("Enable Auto Completion", enableAutoCompletion, setEnableAutoCompletion, 1, 0);
  INT_ROW("Enable Emmet", enableEmmet, setEnableEmmet, 1, 0);
  INT_ROW("Show Token Info", showTokenInfo, setShowTokenInfo, 0, 1);
  // 65535 is the highest port number; kept in a signed 16-bit value it would come back as -1.
  INT_ROW("Listening Port", listeningPort, setListeningPort, 8080, 65535);
}

// Walks one setting through three states: absent, set to another value, and set back to its
// default. The order matters, since the first checks need a profile the setter has not touched.
void TestAppSettings::intSetting_defaultAndRoundTrip()
{
  QFETCH(QByteArray, key);
  QFETCH(IntGetter, get);
  QFETCH(IntSetter, set);
  QFETCH(int, defaultValue);
  QFETCH(int, otherValue);

  AppSettings settings;
  QCOMPARE(get(settings), defaultValue);
  // The default is reachable by key as well as through the getter, and the two must agree.
  QCOMPARE(AppSettings::defaultInt(key.constData()), defaultValue);
  QVERIFY(!profile().contains(profileKey(key.constData()))); // reading writes nothing

  set(settings, otherValue);
  QCOMPARE(get(settings), otherValue);
  // Stored under the exact key name, where the generic accessor finds it too.
  QCOMPARE(profile().value(profileKey(key.constData())).toInt(), otherValue);
  // No row uses -1, so getting the fallback back would show that the key was not found.
  QCOMPARE(AppSettings::profileInt(key.constData(), -1), otherValue);

  set(settings, defaultValue);
  QCOMPARE(get(settings), defaultValue);
  QVERIFY(profile().contains(profileKey(key.constData()))); // a written default stays written
}

// QStringLiteral needs literals, so `def` and `other` cannot be variables here.
#define STRING_ROW(key, getter, setter, def, other)                                                \
  QTest::newRow(key) << QByteArray(key) << StringGetter(&AppSettings::getter)                      \
                     << StringSetter(&AppSettings::setter) << QStringLiteral(def)                  \
                     << QStringLiteral(other)

void TestAppSettings::stringSetting_defaultAndRoundTrip_data()
{
  QTest::addColumn<QByteArray>("key");
  QTest::addColumn<StringGetter>("get");
  QTest::addColumn<StringSetter>("set");
  QTest::addColumn<QString>("defaultValue");
  QTest::addColumn<QString>("otherValue");

  // The other values carry what an INI file treats specially (blanks at the
  // ends, commas, ';', '=', '#', '@' at the start, backslashes, quotes) since
  // texts are stored as given.
  STRING_ROW("Theme", theme, setTheme, "Tomorrow", "Solarized Dark");
  STRING_ROW("Font Name", fontName, setFontName, "Arial", "  DejaVu Sans Mono  ");
  STRING_ROW("Root Directory", rootDirectory, setRootDirectory, "",
             "C:\\Users\\me\\www; \"quoted\" #1 ünïcode");
  // QSettings marks values that are not plain text with a leading "@Variant(", so this text must
  // be escaped on writing to come back unchanged.
  STRING_ROW("CGI Bin Path", cgiBinPath, setCgiBinPath, "", "@Variant(/usr/bin/php-cgi)");
  STRING_ROW("CGI Pattern", cgiPattern, setCgiPattern, "**.cgi$|**.pl$|**.php$", "a=b|**.py$");
  // The comma at the end of "default.htm," must survive; taking the text apart as a list and
  // dropping empty items would lose it.
  STRING_ROW("Index Files", indexFiles, setIndexFiles,
             "index.xhtml,index.html,index.htm,index.cgi,index.shtml,index.php", "default.htm,");
  STRING_ROW("Update Host", updateHost, setUpdateHost, "", "http://127.0.0.1:8123");
  STRING_ROW("Download Page", downloadPage, setDownloadPage, "", "https://example.org/get?x=1&y=2");
  STRING_ROW("Tutorials Page", tutorialsPage, setTutorialsPage, "", "http://127.0.0.1:8123/zarnik_tutorials");
}

void TestAppSettings::stringSetting_defaultAndRoundTrip()
{
  QFETCH(QByteArray, key);
  QFETCH(StringGetter, get);
  QFETCH(StringSetter, set);
  QFETCH(QString, defaultValue);
  QFETCH(QString, otherValue);

  AppSettings settings;
  QCOMPARE(get(settings), defaultValue);
  QVERIFY(!profile().contains(profileKey(key.constData())));

  set(settings, otherValue);
  QCOMPARE(get(settings), otherValue);
  // The fallback is empty while each row's other value is not, so a match shows the key was found.
  QCOMPARE(AppSettings::profileString(key.constData(), QString()), otherValue);

  // An empty text is a value, not an absent one.
  set(settings, QString());
  // Telling for rows with a default: Theme must now give an empty text, not "Tomorrow". Where the
  // default is itself empty, both outcomes look alike.
  QCOMPARE(get(settings), QString());
}

// The rows 2 and -1 would count as true in a plain C++ condition; here they must count as off.
void TestAppSettings::isOn_onlyForOne_data()
{
  QTest::addColumn<int>("stored");
  QTest::addColumn<bool>("on");
  QTest::newRow("1") << 1 << true;
  QTest::newRow("0") << 0 << false;
  QTest::newRow("2") << 2 << false;
  QTest::newRow("-1") << -1 << false;
}

void TestAppSettings::isOn_onlyForOne()
{
  QFETCH(int, stored);
  QFETCH(bool, on);
  AppSettings settings;
  settings.setShowLineNumbers(stored);
  // The getter hands back the number as stored, 2 staying 2; the on/off reading is left to isOn().
  QCOMPARE(settings.showLineNumbers(), stored);
  QCOMPARE(AppSettings::isOn(settings.showLineNumbers()), on);
}

void TestAppSettings::storedNonNumber_givesDefault()
{
  // A value written by hand (or by an older version) that is not a number.
  {
    // The inner block ends the QSettings object, which saves its changes, before the typed getters
    // read.
    QSettings s = profile();
    s.setValue(profileKey(AppSettings::KeyFontSize), QStringLiteral("large"));
    // An empty text is no number either, so the port falls back to 8080 just as "large" gives 14
    // for the font size.
    s.setValue(profileKey(AppSettings::KeyListeningPort), QString());
  }
  AppSettings settings;
  QCOMPARE(settings.fontSize(), 14);
  QCOMPARE(settings.listeningPort(), 8080);
}

void TestAppSettings::handWrittenProfile_isRead()
{
  // The profile is a plain INI file a user may edit; texts with commas are
  // typically typed without the quotes QSettings itself would write.
  const QString file = profile().fileName();
  // QFile creates no folders, and the profile's folder may not exist yet.
  QDir().mkpath(QFileInfo(file).absolutePath());
  {
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // INI keys are percent-encoded, so "Index%20Files" is the key "Index Files". The file is
    // closed at the end of this block, which puts the text on disk before it is read.
    f.write("[Profile]\n"
            "Index%20Files=index.php,index.html\n"
            "Font%20Size=20\n"
            "Theme=Monokai\n"
            "Show%20Line%20Numbers=2\n");
  }
  AppSettings settings;
  // QSettings reads an unquoted value with commas as a list of texts; the getter must still give
  // the single text that was typed.
  QCOMPARE(settings.indexFiles(), QStringLiteral("index.php,index.html"));
  QCOMPARE(settings.fontSize(), 20);
  QCOMPARE(settings.theme(), QStringLiteral("Monokai"));
  QCOMPARE(settings.showLineNumbers(), 2);
  QVERIFY(!AppSettings::isOn(settings.showLineNumbers()));
  // The port is not in the file, so a partly filled profile still gets defaults for the rest.
  QCOMPARE(settings.listeningPort(), 8080);
}

void TestAppSettings::profileFile_isUnderTemporaryConfigHome()
{
  const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
  QVERIFY(!configHome.isEmpty());
  QVERIFY2(configHome.startsWith(QDir::tempPath()), qPrintable(configHome));

  const QString file = profile().fileName();
  // The slash at the end keeps a sibling from matching: without it "/x/.config-old/f" would count
  // as lying under "/x/.config".
  QVERIFY2(QFileInfo(file).absoluteFilePath().startsWith(QDir(configHome).absolutePath() + u'/'),
           qPrintable(file));
  // Never the account's real home, whatever HOME says.
  if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir)
    QVERIFY2(!file.startsWith(QFile::decodeName(pw->pw_dir) + u'/'), qPrintable(file));

  // Starts with no file at all, so its presence further down can only come from the write.
  QFile::remove(file);
  AppSettings settings;
  (void)settings.theme();
  QVERIFY2(!QFileInfo::exists(file), "reading must not create the profile");
  settings.setTheme(QStringLiteral("Monokai"));
  // No event loop runs between the write and this check, so the setter itself must have brought
  // the file to disk.
  QVERIFY2(QFileInfo::exists(file), qPrintable(file));

  QFile f(file);
  QVERIFY(f.open(QIODevice::ReadOnly));
  const QByteArray ini = f.readAll();
  QVERIFY2(ini.contains("[Profile]"), ini.constData());
  QVERIFY2(ini.contains("Theme=Monokai"), ini.constData());
}

// Both instances exist before the first write, and the reader has already read its port once, so a
// value kept from then would show up as 8080 below.
void TestAppSettings::write_isSeenByAnotherInstanceAtOnce()
{
  AppSettings writer;
  AppSettings reader;
  QCOMPARE(reader.listeningPort(), 8080);
  writer.setListeningPort(8081);
  QCOMPARE(reader.listeningPort(), 8081);
  writer.setShowInvisibles(1);
  QCOMPARE(reader.showInvisibles(), 1);
  writer.setRootDirectory(QStringLiteral("/srv/www"));
  QCOMPARE(reader.rootDirectory(), QStringLiteral("/srv/www"));

  // A plain QSettings on the same profile (as the options pane's generic path
  // would use) sees it too, and its writes reach the typed getters.
  QCOMPARE(profile().value(profileKey(AppSettings::KeyListeningPort)).toInt(), 8081);
  {
    QSettings s = profile();
    s.setValue(profileKey(AppSettings::KeyListeningPort), 9000);
  }
  // The third value the same reader sees: 8080 by default, 8081 from the other instance, 9000 from
  // plain QSettings.
  QCOMPARE(reader.listeningPort(), 9000);
}

ZARNIK_TEST_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
