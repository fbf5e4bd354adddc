// The command line's open requests: plain paths, FILE:LINE[:COLUMN],
// +LINE FILE, names that only look like FILE:LINE, and what kind of entry a
// path names (a FIFO or device must never be taken for a file).

#include "common/testenv.h"
#include "core/commandline.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace QTest {
// Drives CommandLine::ParseOpenArguments and CommandLine::Probe against a scratch folder of real
// entries. initTestCase has to fill that folder first, because how the parser reads a name with a
// colon depends on what exists there. The data functions build their arguments and expected values
// from the same folder through path(), and parse() and probe() compare them with the answers. The
// toString specialisation at the top lets a failed comparison print a request as path, line and
// column.
template <>
char *toString(const OpenRequest &r)
{
  // QTest frees this text with delete[], so it has to be a qstrdup copy and not a pointer into the
  // temporary string.
  return qstrdup(qPrintable(QStringLiteral("%1 @%2:%3").arg(r.path).arg(r.line).arg(r.column)));
}
} // namespace QTest

Q_DECLARE_METATYPE(OpenRequest)

class TestCommandLine : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void parse_data();
  void parse();
  void probe_data();
  void probe();

private:
  // Joined by hand: QDir takes a name starting with ":" for a resource.
  QString path(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }
  // Shared by the rows and removed with the test object. The rows rely on "new.js" and "none"
  // staying absent, so nothing may create them here.
  QTemporaryDir m_dir;
};

void TestCommandLine::initTestCase()
{
  QVERIFY(m_dir.isValid());
  // "odd:12" exists under its whole name, which is what sets it apart from "a.js:12" in the parse
  // rows.
  for (const char *name : {"a.js", "odd:12", "b.txt", ":colon.txt"})
    QVERIFY(!ZarnikTest::writeFile(path(QString::fromLatin1(name)), "x").isEmpty());
  QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("dir")));
  // Nothing opens the other end, so a probe that opened the pipe for reading would hang instead of
  // returning a kind.
  QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0600), 0);
  QVERIFY(QFile::link(path(QStringLiteral("pipe")), path(QStringLiteral("link-to-pipe"))));
}

void TestCommandLine::parse_data()
{
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QList<OpenRequest>>("expected");
  // Zero stands for "not given", for the line as for the column.
  const auto r = [this](const char *name, int line = 0, int column = 0) {
    return OpenRequest{path(QString::fromLatin1(name)), line, column};
  };
  QTest::newRow("nothing") << QStringList{} << QList<OpenRequest>{};
  QTest::newRow("relative file") << QStringList{"a.js"} << QList<OpenRequest>{r("a.js")};
  QTest::newRow("absolute file") << QStringList{path("b.txt")} << QList<OpenRequest>{r("b.txt")};
  QTest::newRow("several, in order") << QStringList{"b.txt", "a.js", "dir"}
                                     << QList<OpenRequest>{r("b.txt"), r("a.js"), r("dir")};
  QTest::newRow("file:line") << QStringList{"a.js:12"} << QList<OpenRequest>{r("a.js", 12)};
  QTest::newRow("file:line:column") << QStringList{"a.js:12:5"} << QList<OpenRequest>{r("a.js", 12, 5)};
  QTest::newRow("+line file") << QStringList{"+7", "a.js", "b.txt"} << QList<OpenRequest>{r("a.js", 7), r("b.txt")};
  QTest::newRow("+line alone at the end") << QStringList{"a.js", "+3"} << QList<OpenRequest>{r("a.js")};
  QTest::newRow("existing name that looks like file:line") << QStringList{"odd:12"} << QList<OpenRequest>{r("odd:12")};
  // Neither "new.js:4" nor "new.js" exists, and the number is still split off.
  QTest::newRow("missing file:line splits") << QStringList{"new.js:4"} << QList<OpenRequest>{r("new.js", 4)};
  QTest::newRow("missing plain file stays") << QStringList{"new.js"} << QList<OpenRequest>{r("new.js")};
  QTest::newRow("not a number") << QStringList{"a.js:x"} << QList<OpenRequest>{r("a.js:x")};
  // The ":0" is taken off the name although it sets no line.
  QTest::newRow("line 0 is no line") << QStringList{"a.js:0"} << QList<OpenRequest>{r("a.js")};
  QTest::newRow("nor a column after it") << QStringList{"a.js:0:5"} << QList<OpenRequest>{r("a.js")};
  // 99999999999 is beyond the 2147483647 an int holds, so the line falls back to 0 and the suffix
  // still goes.
  QTest::newRow("too large a line") << QStringList{"a.js:99999999999"} << QList<OpenRequest>{r("a.js")};
  QTest::newRow("dot is the folder") << QStringList{"."} << QList<OpenRequest>{OpenRequest{m_dir.path(), 0, 0}};
  QTest::newRow("empty argument skipped") << QStringList{"", "a.js"} << QList<OpenRequest>{r("a.js")};
  // A leading ":" is a file name like any other, never one of Qt's resources.
  QTest::newRow("name starting with a colon") << QStringList{":colon.txt"} << QList<OpenRequest>{r(":colon.txt")};
  QTest::newRow("colon name with a line") << QStringList{":colon.txt:3"} << QList<OpenRequest>{r(":colon.txt", 3)};
  QTest::newRow("resource-like path is relative") << QStringList{":/qt-project.org/x"}
                                                  << QList<OpenRequest>{r(":/qt-project.org/x")};
  QTest::newRow("a name starting with plus") << QStringList{"+x"} << QList<OpenRequest>{r("+x")};
}

void TestCommandLine::parse()
{
  QFETCH(QStringList, args);
  QFETCH(QList<OpenRequest>, expected);
  // The second argument is the folder that relative names are resolved against.
  QCOMPARE(CommandLine::ParseOpenArguments(args, m_dir.path()), expected);
}

void TestCommandLine::probe_data()
{
  QTest::addColumn<QString>("path");
  // The kind travels as an int, so the enum needs no meta-type declaration.
  QTest::addColumn<int>("kind");
  using K = CommandLine::PathKind;
  QTest::newRow("file") << path("a.js") << int(K::File);
  QTest::newRow("folder") << m_dir.path() << int(K::Folder);
  QTest::newRow("missing") << path("none") << int(K::Missing);
  QTest::newRow("empty") << QString() << int(K::Missing);
  QTest::newRow("fifo") << path("pipe") << int(K::Special);
  QTest::newRow("link to a fifo") << path("link-to-pipe") << int(K::Special);
  QTest::newRow("character device") << QStringLiteral("/dev/null") << int(K::Special);
}

void TestCommandLine::probe()
{
  QFETCH(QString, path);
  QFETCH(int, kind);
  QCOMPARE(int(CommandLine::Probe(path)), kind);
}

ZARNIK_TEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
