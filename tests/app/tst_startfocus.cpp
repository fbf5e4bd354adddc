// ctest-labels: web x11
// The real program started with a file on a bare X server (no window
// manager), as a user starts it: without a single mouse click, keys typed
// with the X server's own key events land in the file's page, and Ctrl+S
// writes them to the file.

#include "common/testenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QString programPath()
{
  return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../zarnik-edit"));
}

// Runs xdotool with `args`; its standard output.
QString xdotool(const QStringList &args)
{
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForFinished(20000))
    return QString();
  return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

QByteArray contentOf(const QString &path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestStartFocus : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanup();
  void startWithFile_typedKeysAreSaved();

private:
  QTemporaryDir m_dir;
  QProcess m_program;
};

void TestStartFocus::initTestCase()
{
  if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
    QSKIP("xdotool is not installed (tools/install-deps installs it)");
  QVERIFY2(QFile::exists(programPath()), qPrintable(programPath()));
  QVERIFY(m_dir.isValid());
}

void TestStartFocus::cleanup()
{
  if (m_program.state() != QProcess::NotRunning) {
    m_program.kill();
    m_program.waitForFinished(10000);
  }
}

void TestStartFocus::startWithFile_typedKeysAreSaved()
{
  const QString path = ZarnikTest::writeFile(m_dir, QStringLiteral("typed.txt"), "first line\n");
  m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  m_program.start(programPath(), {path});
  QVERIFY(m_program.waitForStarted());
  QVERIFY(QTest::qWaitFor([] { return !xdotool({QStringLiteral("search"), QStringLiteral("--name"),
                                                QStringLiteral("typed.txt - Zarnik")}).isEmpty(); },
                          60000));

  // Keys typed before the page has loaded have nowhere to go; each round
  // types the marker and saves until the file has it. No round clicks.
  const QByteArray marker = "keys_from_x11";
  bool saved = false;
  for (int round = 0; round < 30 && !saved; ++round) {
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QString::fromLatin1(marker)});
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")});
    saved = QTest::qWaitFor([&] { return contentOf(path).contains(marker); }, 2000);
  }
  QVERIFY2(saved, contentOf(path).constData());
  QVERIFY(contentOf(path).contains("first line"));
  QCOMPARE(m_program.state(), QProcess::Running);
}

ZARNIK_TEST_MAIN(TestStartFocus)
#include "tst_startfocus.moc"
