/*
 * Checks how interpreter settings are looked up by key in an XML file and how an entry is written
 * back to it. The lookup tests build small documents with entry() and file(), put them into a
 * temporary directory and compare the status and the settings returned. The write tests read their
 * result back through the same lookup, so a fault there shows up in both groups. Where a write
 * must be refused, the bytes on disk are compared with those from before. One group reads the
 * project's own configuration file instead and depends on what that lists.
 */
#include "common/testenv.h"
#include "core/runtimeconfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Lets the enum be a column type: QTest::addColumn and QFETCH handle values through Qt's meta type
// system.
Q_DECLARE_METATYPE(RuntimeConfigStatus)

namespace QTest {
// With this specialisation a failed QCOMPARE prints the name of a status. It has to be declared
// before the first comparison that uses it.
template <>
char *toString(const RuntimeConfigStatus &status)
{
  // The enum value is the index, so the names must stand in the order of the enumerators, and a
  // new enumerator needs its name here at the same position.
  static const char *const names[] = {"Found",     "NoMatch",   "LoadFailed",
                                      "NoRoot",    "NoEntries", "IncompleteEntry"};
  // Qt Test releases the returned text with delete[], so it has to be a copy from qstrdup and not
  // the literal itself.
  return qstrdup(names[static_cast<int>(status)]);
}
} // namespace QTest

namespace {

// The arguments go into the XML unescaped, so a row can pass markup such as "&amp;" on purpose.
// All three child elements are written even when empty; rows that need an incomplete entry spell
// out their XML themselves.
QByteArray entry(const char *mode, const char *exe, const char *pre = "", const char *post = "")
{
  return QByteArray("<config mode=\"") + mode + "\"><executable>" + exe + "</executable><preoptions>"
         + pre + "</preoptions><postoptions>" + post + "</postoptions></config>";
}

// Puts the body under the root element the lookup expects. The body is not checked, so malformed
// content can be passed as well.
QByteArray file(const QByteArray &body)
{
  return "<?xml version=\"1.0\"?>\n<zarnik>\n" + body + "\n</zarnik>\n";
}

} // namespace

class TestRuntimeConfig : public QObject
{
  Q_OBJECT

private slots:
  void lookup_data()
  {
    QTest::addColumn<QByteArray>("content"); // "<missing>": no file at all
    QTest::addColumn<QString>("key");
    QTest::addColumn<RuntimeConfigStatus>("status");
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("preOptions");
    QTest::addColumn<QString>("postOptions");

    using S = RuntimeConfigStatus;
    // Fills the expected texts of rows that find nothing; lookup() compares those columns only
    // when the status is Found.
    const QString none;
    QTest::newRow("missing file") << QByteArray("<missing>") << "php" << S::LoadFailed << none << none << none;
    QTest::newRow("empty file") << QByteArray() << "php" << S::LoadFailed << none << none << none;
    QTest::newRow("malformed") << QByteArray("<zarnik><config mode=\"php\"></zarnik>") << "php"
                               << S::LoadFailed << none << none << none;
    // The entry inside would match the key, so only the name of the root can cause the refusal.
    QTest::newRow("other root") << QByteArray("<other>" + entry("php", "php") + "</other>") << "php"
                                << S::NoRoot << none << none << none;
    // A proper root without a single config element is told apart from one whose entries merely
    // have other keys, which is NoMatch.
    QTest::newRow("no entries") << file("<entry mode=\"php\"/>") << "php" << S::NoEntries << none << none
                                << none;
    QTest::newRow("no match") << file(entry("python", "python3")) << "php" << S::NoMatch << none << none
                              << none;
    QTest::newRow("found") << file(entry("Perl", "perl", "-w", "first second")) << "Perl" << S::Found
                           << "perl" << "-w" << "first second";
    QTest::newRow("case-sensitive key") << file(entry("Perl", "perl")) << "perl" << S::NoMatch << none
                                        << none << none;
    // With the same key twice, document order decides: A is returned and B is never seen.
    QTest::newRow("first match wins") << file(entry("php", "A") + entry("php", "B")) << "php" << S::Found
                                      << "A" << "" << "";
    QTest::newRow("mode id and display name are different keys")
        << file(entry("php", "A") + entry("PHP", "B")) << "PHP" << S::Found << "B" << "" << "";
    // The first php entry lacks its postoptions element. The search ends there with an error and
    // does not fall through to the complete entry B.
    QTest::newRow("incomplete first match hides the next")
        << file("<config mode=\"php\"><executable>A</executable><preoptions/></config>" + entry("php", "B"))
        << "php" << S::IncompleteEntry << none << none << none;
    // Completeness matters only once the key matches, so a broken entry for another key does no
    // harm.
    QTest::newRow("incomplete entry of another key is skipped")
        << file("<config mode=\"x\"><executable>A</executable></config>" + entry("php", "B")) << "php"
        << S::Found << "B" << "" << "";
    // Only direct children of the root count. The sh entry is there so that the root does have an
    // entry, which makes the result NoMatch and not NoEntries.
    QTest::newRow("nested entry is not found")
        << file("<group>" + entry("php", "A") + "</group>" + entry("sh", "sh")) << "php" << S::NoMatch
        << none << none << none;
    // An absent mode attribute reads as an empty string and therefore matches the empty key.
    QTest::newRow("missing mode is the empty key")
        << file("<config><executable>A</executable><preoptions/><postoptions/></config>") << ""
        << S::Found << "A" << "" << "";
    QTest::newRow("white space kept, entities decoded")
        << file(entry("sh", " /bin/sh ", "-c &amp;&#233;", " a b\n")) << "sh" << S::Found << " /bin/sh "
        << QString::fromUtf8("-c &\xc3\xa9") << " a b\n";
  }

  void lookup()
  {
    QFETCH(QByteArray, content);
    QFETCH(QString, key);
    QFETCH(RuntimeConfigStatus, status);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = RuntimeConfigFilePath(dir.path());
    // For the missing row not even the directory is made. In the other rows the QFile closes at
    // the end of this block, which flushes the content before the lookup opens the file.
    if (content != "<missing>") {
      QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("xmlconfig")));
      QFile out(path);
      QVERIFY(out.open(QIODevice::WriteOnly));
      out.write(content);
    }

    const RuntimeConfigLookup result = LookupRuntimeConfig(path, key);
    QCOMPARE(result.status, status);
    // A key that is not listed is an ordinary answer and carries no reason; the other failures
    // must explain themselves.
    QCOMPARE(result.reason.isEmpty(), status == RuntimeConfigStatus::Found || status == RuntimeConfigStatus::NoMatch);
    if (status == RuntimeConfigStatus::Found) {
      QTEST(result.settings.executable, "executable");
      QTEST(result.settings.preOptions, "preOptions");
      QTEST(result.settings.postOptions, "postOptions");
    }
  }

  void filePath()
  {
    // An empty base directory gives an empty path, not one that starts at the root of the file
    // system.
    QCOMPARE(RuntimeConfigFilePath(QString()), QString());
    QCOMPARE(RuntimeConfigFilePath(QStringLiteral("/opt/zarnik")),
             QStringLiteral("/opt/zarnik/xmlconfig/runtime_config.xml"));
  }

  // The file shipped beside the executable names a working interpreter for
  // each language it lists, keyed by mode id.
  void defaultFile_data()
  {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("executable");
    QTest::newRow("python") << "python" << "python3";
    QTest::newRow("php") << "php" << "php";
    QTest::newRow("perl") << "perl" << "perl";
    QTest::newRow("ruby") << "ruby" << "ruby";
    QTest::newRow("javascript") << "javascript" << "node";
    QTest::newRow("sh") << "sh" << "sh";
    QTest::newRow("lua") << "lua" << "lua";
    QTest::newRow("tcl") << "tcl" << "tclsh";
  }

  void defaultFile()
  {
    QFETCH(QString, mode);
    // The path goes up two levels from the test data directory, so this test breaks if either
    // directory is moved.
    const QString path = ZarnikTest::dataDir() + QStringLiteral("/../../xmlconfig/runtime_config.xml");
    const RuntimeConfigLookup result = LookupRuntimeConfig(path, mode);
    QCOMPARE(result.status, RuntimeConfigStatus::Found);
    QTEST(result.settings.executable, "executable");
  }

  void writeEntry_data()
  {
    QTest::addColumn<QByteArray>("before"); // empty: no file yet
    QTest::addColumn<QString>("key");
    QTest::newRow("new file") << QByteArray() << QStringLiteral("Python");
    QTest::newRow("added beside others") << file(entry("php", "php", "-f")) << QStringLiteral("Python");
    QTest::newRow("same key replaced") << file(entry("Python", "old-python") + entry("php", "php", "-f"))
                                       << QStringLiteral("Python");
    QTest::newRow("key with markup characters") << file(entry("php", "php", "-f")) << QStringLiteral("C & <C++>");
  }

  void writeEntry()
  {
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings/runtime_config.xml"));
    // In the row without earlier content the settings directory is not created here, so the write
    // has to create it along with the file.
    if (!before.isEmpty()) {
      QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("settings"))));
      QVERIFY(!ZarnikTest::writeFile(path, before).isEmpty());
    }
    const RunSettings settings{QStringLiteral("/opt/my python/bin/python3"), QStringLiteral("-u"), QStringLiteral("a \"b\"")};
    // An empty string means success; otherwise the returned text says what went wrong.
    QCOMPARE(WriteRuntimeConfigEntry(path, key, settings), QString());

    const RuntimeConfigLookup written = LookupRuntimeConfig(path, key);
    QCOMPARE(written.status, RuntimeConfigStatus::Found);
    QCOMPARE(written.settings.executable, settings.executable);
    QCOMPARE(written.settings.preOptions, settings.preOptions);
    QCOMPARE(written.settings.postOptions, settings.postOptions);
    // Other entries are kept.
    if (before.contains("php"))
      QCOMPARE(LookupRuntimeConfig(path, QStringLiteral("php")).settings.preOptions, QStringLiteral("-f"));
    // The lookup returns the first match only and would not notice an old entry left behind a new
    // one. The raw bytes are searched to show that the entry was replaced and not doubled.
    QFile result(path);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QVERIFY(!result.readAll().contains("old-python"));
  }

  // What is written is what is read back: white space alone, line ends of
  // every kind, control characters, in texts and in the key.
  void writeEntry_keepsTextWhole_data()
  {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("a tab alone") << "sh" << "\t";
    QTest::newRow("two blanks") << "sh" << "  ";
    QTest::newRow("a line break alone") << "sh" << "\n";
    // An XML parser turns a literal CR LF, or a CR alone, into LF. A carriage return therefore
    // survives only if it is written in some escaped form.
    QTest::newRow("crlf kept") << "sh" << "a\r\nb";
    QTest::newRow("lone cr kept") << "sh" << "a\rb\r";
    QTest::newRow("leading and trailing blanks") << "sh" << " -x  ";
    // XML 1.0 does not allow these control characters, not even as character references, so they
    // need a notation that the lookup undoes. The literal is split so that the b is not read as
    // part of the hex escape.
    QTest::newRow("control character") << "sh" << "a\x01" "b\x1f";
    QTest::newRow("markup") << "sh" << "<a href=\"x\">&amp;</a> ]]>";
    // The key is stored in an attribute, where a parser turns literal tabs and line breaks into
    // blanks. Keys therefore need rows of their own beside those for element text.
    QTest::newRow("key with cr") << "a\rb" << "x";
    QTest::newRow("key with tab and line break") << "\ta\n" << "x";
    QTest::newRow("key of blanks") << "  " << "x";
    // U+FEFF at the start of a text can be taken for a byte order mark and dropped.
    QTest::newRow("starting with U+FEFF") << "\ufeffkey" << "\ufeff-x";
    QTest::newRow("beyond the basic plane") << "\U0001F600" << "\u00e9\U0001F600";
  }
  void writeEntry_keepsTextWhole()
  {
    QFETCH(QString, key);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runtime_config.xml"));
    // The three fields differ on purpose, so that a mix-up between them is noticed: for a tab they
    // are one tab, two tabs, and a p followed by a tab.
    const RunSettings settings{text, text + text, QStringLiteral("p") + text};
    QCOMPARE(WriteRuntimeConfigEntry(path, key, settings), QString());
    // Written again over itself: the file read back and printed keeps it too.
    QCOMPARE(WriteRuntimeConfigEntry(path, QStringLiteral("other"), RunSettings{QStringLiteral("o"), {}, {}}), QString());
    const RuntimeConfigLookup back = LookupRuntimeConfig(path, key);
    QCOMPARE(back.status, RuntimeConfigStatus::Found);
    QCOMPARE(back.settings.executable, settings.executable);
    QCOMPARE(back.settings.preOptions, settings.preOptions);
    QCOMPARE(back.settings.postOptions, settings.postOptions);
  }

  // A file the parser takes but would print in a form it then refuses (here
  // text and a stray end tag after the root) is left as it is, not broken.
  void writeEntry_fileThatWouldChange_leftAsItIs()
  {
    QTemporaryDir dir;
    // The stray text comes after the closing tag of the root that file() writes, so the entry
    // itself stays intact and can still be looked up.
    const QByteArray before = file(entry("a", "x")) + "></k>";
    const QString path = ZarnikTest::writeFile(dir, QStringLiteral("runtime_config.xml"), before);
    QCOMPARE(LookupRuntimeConfig(path, QStringLiteral("a")).status, RuntimeConfigStatus::Found);
    const QString failure = WriteRuntimeConfigEntry(path, QStringLiteral("k"), RunSettings{QStringLiteral("x"), {}, {}});
    QVERIFY2(failure.contains(QStringLiteral("would change")), qPrintable(failure));
    QFile result(path);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), before);
    QCOMPARE(LookupRuntimeConfig(path, QStringLiteral("a")).status, RuntimeConfigStatus::Found);
  }

  // XML cannot hold a NUL or half a surrogate pair, and no command line can
  // take a NUL: refused, the file left as it was.
  void writeEntry_unstorableText_refused_data()
  {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    // The length is given because the string would otherwise end at the NUL, and the row would
    // test nothing but "a".
    QTest::newRow("nul in a text") << "sh" << QString::fromUtf16(u"a\u0000b", 3);
    QTest::newRow("nul in the key") << QString::fromUtf16(u"s\u0000h", 3) << "x";
    QTest::newRow("lone surrogate") << "sh" << QString(QChar(0xD800));
  }
  void writeEntry_unstorableText_refused()
  {
    QFETCH(QString, key);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QByteArray before = file(entry("php", "php", "-f"));
    const QString path = ZarnikTest::writeFile(dir, QStringLiteral("runtime_config.xml"), before);
    // Any failure text will do; what counts is that the bytes on disk are unchanged afterwards.
    QVERIFY(!WriteRuntimeConfigEntry(path, key, RunSettings{text, {}, {}}).isEmpty());
    QFile result(path);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), before);
  }

  void writeEntry_unreadableFile_leftAsItIs()
  {
    QTemporaryDir dir;
    // The content stops inside a start tag, so it cannot be parsed. Starting afresh with a new
    // document would destroy whatever else the file holds.
    const QString path = ZarnikTest::writeFile(dir, QStringLiteral("runtime_config.xml"), "<zarnik><config");
    const QString failure = WriteRuntimeConfigEntry(path, QStringLiteral("Python"), RunSettings{QStringLiteral("x"), {}, {}});
    // The message has to name the file, so that the user knows which one to repair.
    QVERIFY(failure.contains(path));
    QFile result(path);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), QByteArray("<zarnik><config"));
  }
};

ZARNIK_TEST_MAIN(TestRuntimeConfig)
#include "tst_runtimeconfig.moc"
