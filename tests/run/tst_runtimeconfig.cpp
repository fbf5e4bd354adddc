// The lookup the editor and Run make: messages, results and what reaches the
// view's run settings.
#include "common/testenv.h"
#include "core/runsettings.h"
#include "core/commandids.h"
#include "core/commandregistry.h"
#include "core/runtimeconfig.h"
#include "run/languagespecificconfigmanager.h"
#include "run/runcommands.h"
#include "ui/messagebox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Marks rows in which the file must not exist. It differs from empty content, which would still
// create a file.
const QByteArray NoFile = "<no file>";

// Builds one complete entry. Both arguments go in unescaped, so they must already be valid XML.
// The fixed options let a test see that they came from the file.
QByteArray entry(const char *mode, const char *exe)
{
  return QByteArray("<config mode=\"") + mode + "\"><executable>" + exe
         + "</executable><preoptions>-x</preoptions><postoptions>post</postoptions></config>";
}

QByteArray file(const QByteArray &body)
{
  return "<?xml version=\"1.0\"?>\n<zarnik>" + body + "</zarnik>\n";
}

// Recognisable values put in before a lookup, so an untouched result can be told from one that was
// stored.
RunSettings oldSettings()
{
  return RunSettings{QStringLiteral("old"), QStringLiteral("old-pre"), QStringLiteral("old-post")};
}

} // namespace

// A temporary folder plays the application folder, and message boxes are answered by a callback
// that records them. The cases share both, so init clears the messages and the user's copy while
// writeConfig replaces the shipped file.
class TestLanguageConfigManager : public QObject
{
  Q_OBJECT

  QTemporaryDir m_app;
  QStringList m_messages;

  // Removes the old file first, so NoFile really leaves none. A failing QVERIFY in here returns
  // from this helper but does not stop the calling test by itself.
  void writeConfig(const QByteArray &content)
  {
    QFile::remove(CLanguageSpecificConfigManager::ConfigFilePath());
    if (content == NoFile)
      return;
    // The file is closed when the function returns, so the content is on disk before the caller
    // starts a lookup.
    QFile out(CLanguageSpecificConfigManager::ConfigFilePath());
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(content);
  }

private slots:
  void initTestCase()
  {
    QVERIFY(m_app.isValid());
    QVERIFY(QDir(m_app.path()).mkpath(QStringLiteral("xmlconfig")));
    // Has to be set before the first path is asked for, since both writeConfig and the lookups
    // find the shipped file through it.
    qputenv("ZARNIK_APP_DIR", QFile::encodeName(m_app.path()));
    // Answers OK at once; a real box would wait for a click and block the test.
    SetAppMessageResponder([this](const QString &text) {
      m_messages << text;
      return int(AppMessageOk);
    });
  }

  // Runs before each test function and each data row. A user's copy left by an earlier case would
  // override the shipped entries of the next one.
  void init()
  {
    m_messages.clear();
    QFile::remove(UserRuntimeConfigFilePath());
  }

  // The callback holds a pointer to this object, so it is taken out before the object goes away.
  void cleanupTestCase() { SetAppMessageResponder({}); }

  void configFilePath_besideTheExecutable()
  {
    QCOMPARE(CLanguageSpecificConfigManager::ConfigFilePath(),
             m_app.path() + QStringLiteral("/xmlconfig/runtime_config.xml"));
  }

  void lookup_data()
  {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("executable"); // after the lookup; "old" when untouched

    const QString loadFailed = QStringLiteral("Could not load runtime_config.xml file.");
    QTest::newRow("missing file") << NoFile << false << loadFailed << "old";
    QTest::newRow("malformed") << QByteArray("<zarnik><config>") << false << loadFailed << "old";
    // Well-formed XML with another root fails without a message. The message is expected where the
    // file is missing or cannot be parsed.
    QTest::newRow("no root") << QByteArray("<other/>") << false << QString() << "old";
    QTest::newRow("no entries") << file("") << false << QString() << "old";
    // Having no entry for the key is no failure: the lookup returns true and leaves the settings
    // as they were.
    QTest::newRow("no entry with the key") << file(entry("sh", "sh")) << true << QString() << "old";
    QTest::newRow("found") << file(entry("sh", "sh") + entry("php", "php-cli")) << true << QString()
                           << "php-cli";
    // The first entry for "php" has no postoptions. The lookup ends there with false and does not
    // go on to the complete entry "B".
    QTest::newRow("first match incomplete")
        << file("<config mode=\"php\"><executable>A</executable><preoptions/></config>" + entry("php", "B"))
        << false << QString() << "old";
  }

  void lookup()
  {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    writeConfig(content);

    // Starts from known values, so the checks can tell a stored result from an untouched one.
    RunSettings settings = oldSettings();
    QTEST(CLanguageSpecificConfigManager().LoadRuntimeConfig(QStringLiteral("php"), &settings), "result");
    QCOMPARE(m_messages, message.isEmpty() ? QStringList() : QStringList{message});
    QTEST(settings.executable, "executable");
    // The options must follow the executable: either the whole entry was stored or none of it.
    if (settings.executable == QLatin1String("old"))
      QCOMPARE(settings.preOptions, QStringLiteral("old-pre"));
    else
      QCOMPARE(settings.preOptions, QStringLiteral("-x"));
  }

  // Without a place to store the settings, the lookup still runs and reports success.
  void lookup_withoutView_storesNothing()
  {
    writeConfig(file(entry("php", "php")));
    QVERIFY(CLanguageSpecificConfigManager().LoadRuntimeConfig(QStringLiteral("php"), nullptr));
    QVERIFY(m_messages.isEmpty());
  }

  // Changes the file between two lookups of the same key. Keeping the first result would hide an
  // edit until the next start.
  void lookup_readsTheFileAnewEachTime()
  {
    RunSettings settings;
    writeConfig(file(entry("php", "first")));
    QVERIFY(CLanguageSpecificConfigManager().LoadRuntimeConfig(QStringLiteral("php"), &settings));
    QCOMPARE(settings.executable, QStringLiteral("first"));
    writeConfig(file(entry("php", "second")));
    QVERIFY(CLanguageSpecificConfigManager().LoadRuntimeConfig(QStringLiteral("php"), &settings));
    QCOMPARE(settings.executable, QStringLiteral("second"));
  }

  // The editor looks up the mode id (page load, every save, the save that Run
  // makes); Run then looks up the display name.
  void keys_modeIdThenDisplayName_data()
  {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("afterLoad");
    QTest::addColumn<QString>("atRun");
    // Keys are compared with their case, so "php" does not find "PHP" and the settings stay empty
    // until Run asks.
    QTest::newRow("display-name entry: only Run finds it") << file(entry("PHP", "B")) << "" << "B";
    // Run's lookup of "PHP" finds nothing, and because that leaves the settings alone, "A" from
    // loading the page is still in effect.
    QTest::newRow("mode-id entry: stored at load, kept at Run") << file(entry("php", "A")) << "A" << "A";
    // Both lookups succeed here, and the later one overwrites what the earlier one stored.
    QTest::newRow("both: the display-name entry wins at Run") << file(entry("php", "A") + entry("PHP", "B"))
                                                              << "A" << "B";
    QTest::newRow("neither: stays empty") << file(entry("python", "P")) << "" << "";
  }

  void keys_modeIdThenDisplayName()
  {
    QFETCH(QByteArray, content);
    writeConfig(content);
    const CLanguageSpecificConfigManager manager;
    // One object goes through all three lookups, because the result at Run depends on what the
    // earlier ones left in it.
    RunSettings view;

    QVERIFY(manager.LoadRuntimeConfig(QStringLiteral("php"), &view)); // page loaded
    QTEST(view.executable, "afterLoad");
    QVERIFY(manager.LoadRuntimeConfig(QStringLiteral("php"), &view)); // Run's save
    QVERIFY(manager.LoadRuntimeConfig(QStringLiteral("PHP"), &view)); // Run
    QTEST(view.executable, "atRun");
    QVERIFY(m_messages.isEmpty());
  }

  // The user's copy in the settings folder overrides the shipped file entry
  // by entry; a broken user copy is said and the shipped file used.
  void userCopy_winsEntryByEntry_data()
  {
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("executable");
    QTest::addColumn<int>("messages");
    // The user's file holds Python alone, so php has to come from the shipped file.
    const QByteArray user = file(entry("Python", "my-python"));
    QTest::newRow("entry in both: the user's") << user << "Python" << "my-python" << 0;
    QTest::newRow("entry only shipped") << user << "php" << "shipped-php" << 0;
    // The file breaks off inside a tag. One message is expected, and the shipped entry is used.
    QTest::newRow("broken user copy") << QByteArray("<zarnik><config") << "Python" << "shipped-python" << 1;
  }

  void userCopy_winsEntryByEntry()
  {
    QFETCH(QByteArray, user);
    QFETCH(QString, key);
    writeConfig(file(entry("php", "shipped-php") + entry("Python", "shipped-python")));
    // The settings folder may not exist yet, and opening the file for writing does not create it.
    QVERIFY(QDir().mkpath(QFileInfo(UserRuntimeConfigFilePath()).absolutePath()));
    QFile out(UserRuntimeConfigFilePath());
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(user);
    // The file object lives on, so it is closed here to get the content to disk before the lookup.
    out.close();

    RunSettings settings;
    QVERIFY(CLanguageSpecificConfigManager().LoadRuntimeConfig(key, &settings));
    QTEST(settings.executable, "executable");
    QTEST(int(m_messages.size()), "messages");
    // The message must name the user's file, so it is clear which of the two files is broken.
    if (!m_messages.isEmpty())
      QVERIFY(m_messages.first().contains(UserRuntimeConfigFilePath()));
  }

  // Configure opens the user's copy, made on first use with the shipped
  // entries in a comment: no entry of its own, so every shipped one stays in
  // effect, and one copied out of the comment reads as it does in the
  // shipped file (dashes, markup and leading blanks included). The shipped
  // file is never the one edited while the copy can be made.
  void configure_opensTheUserCopy()
  {
    // The second entry holds what is hard to carry in an XML comment: runs of dashes, escaped
    // markup, and a leading blank written as a character reference.
    const QByteArray shipped =
      file(entry("php", "shipped-php")
           + "<config mode=\"node&amp;co\"><executable>/opt/node &lt;22&gt;</executable><preoptions>--no-warnings --</preoptions>"
             "<postoptions>&#32;a---b</postoptions></config>");
    writeConfig(shipped);
    CommandRegistry registry;
    QStringList opened;
    // The view callback gives null, as with no document open, and the last callback records the
    // path instead of opening an editor.
    RunCommands::install(registry, [] { return nullptr; }, [&](const QString &path) { opened << path; });

    QVERIFY(registry.run(CommandId::Configure));
    QCOMPARE(opened, QStringList{UserRuntimeConfigFilePath()});
    QFile user(UserRuntimeConfigFilePath());
    QVERIFY(user.open(QIODevice::ReadOnly));
    const QByteArray made = user.readAll();
    user.close();
    // Reads the user's file alone. Its entries are all inside the comment, so a parser sees none.
    QCOMPARE(LookupRuntimeConfig(UserRuntimeConfigFilePath(), QStringLiteral("php")).status, RuntimeConfigStatus::NoEntries);
    // The full lookup must get past the fresh copy to the shipped entry.
    RunSettings viewSettings;
    QVERIFY(CLanguageSpecificConfigManager().LoadRuntimeConfig(QStringLiteral("php"), &viewSettings));
    QCOMPARE(viewSettings.executable, QStringLiteral("shipped-php"));

    // The comment's entries, taken out and read as a file of their own.
    const qsizetype open = made.indexOf("<!--", made.indexOf("<zarnik>"));
    // The search starts at the comment's opening, and a mark that is not found gives -1, which the
    // next check catches.
    const qsizetype close = made.indexOf("-->", open);
    QVERIFY(open > 0 && close > open);
    // The 4 is the length of "<!--", so the slice begins right after it and ends before "-->".
    const QByteArray comment = made.mid(open + 4, close - open - 4);
    // XML forbids two dashes in a row inside a comment, so the dashes in the options must have
    // been written in another way.
    QVERIFY(!comment.contains("--"));
    // Drops the text ahead of the first entry and wraps the rest in a root element, as a user
    // copying entries out would have it.
    const QByteArray copied = file(comment.mid(comment.indexOf("<config mode=")));
    QTemporaryDir out;
    const QString copiedPath = ZarnikTest::writeFile(out, QStringLiteral("copied.xml"), copied);
    // Looks up each key in both files by path, without the override by the user's copy, and
    // expects equal settings.
    for (const char *key : {"php", "node&co"}) {
      const RuntimeConfigLookup fromComment = LookupRuntimeConfig(copiedPath, QString::fromUtf8(key));
      const RuntimeConfigLookup fromShipped = LookupRuntimeConfig(CLanguageSpecificConfigManager::ConfigFilePath(),
                                                                  QString::fromUtf8(key));
      QCOMPARE(fromComment.status, RuntimeConfigStatus::Found);
      QCOMPARE(fromShipped.status, RuntimeConfigStatus::Found);
      QCOMPARE(fromComment.settings.executable, fromShipped.settings.executable);
      QCOMPARE(fromComment.settings.preOptions, fromShipped.settings.preOptions);
      QCOMPARE(fromComment.settings.postOptions, fromShipped.settings.postOptions);
    }
    QCOMPARE(LookupRuntimeConfig(copiedPath, QStringLiteral("node&co")).settings.preOptions,
             QStringLiteral("--no-warnings --"));

  // An existing copy is opened as it is.
    QVERIFY(user.open(QIODevice::WriteOnly));
    // WriteOnly empties the file first, so the user's own entry is now its whole content.
    user.write(file(entry("php", "mine")));
    user.close();
    QVERIFY(registry.run(CommandId::Configure));
    // The second Configure opens the file again but must not write the template over it.
    QCOMPARE(opened.size(), 2);
    QVERIFY(user.open(QIODevice::ReadOnly));
    QCOMPARE(user.readAll(), file(entry("php", "mine")));
    QFile shippedFile(CLanguageSpecificConfigManager::ConfigFilePath());
    QVERIFY(shippedFile.open(QIODevice::ReadOnly));
    // Compared byte for byte: neither Configure may touch the shipped file.
    QCOMPARE(shippedFile.readAll(), shipped);
    QVERIFY(m_messages.isEmpty());
  }
};

ZARNIK_TEST_MAIN(TestLanguageConfigManager)
#include "tst_runtimeconfig.moc"
