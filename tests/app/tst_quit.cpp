// ctest-labels: web slow
// Quitting the real program while a CGI script runs for ever: the process
// ends within 3 s, ends the script, and frees the instance lock, so that the
// next start is a first instance again. A preloaded driver plays the user.

#include "common/testenv.h"

#include "core/appsettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Starts from the folder of the test executable, not the working directory: a test in /build/tests
// yields /build/tests/../zarnik-edit.
QString programPath()
{
  return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../zarnik-edit"));
}

// Builds a new QSettings on each call, so that polling sees what the other process has stored.
// Empty when there is no entry.
QString recentFile()
{
  QSettings settings(QStringLiteral("Torvane Labs"), QStringLiteral("Zarnik"));
  return settings.value(QStringLiteral("Recent File List/File1")).toString();
}

} // namespace

class TestQuit : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void quitDuringEndlessCgi_exitsAndNextStartIsFirst_data();
  void quitDuringEndlessCgi_exitsAndNextStartIsFirst();
};

void TestQuit::initTestCase()
{
  QVERIFY2(QFile::exists(programPath()), qPrintable(programPath()));
  QVERIFY(QFile::exists(QStringLiteral(ZARNIK_QUIT_DRIVER)));
  // A missing program or driver fails the run, but a missing php-cgi only skips it; a skip here
  // skips all tests of the class.
  if (QStandardPaths::findExecutable(QStringLiteral("php-cgi")).isEmpty())
    QSKIP("php-cgi is not installed (tools/install-deps installs it)");
}

void TestQuit::quitDuringEndlessCgi_exitsAndNextStartIsFirst_data()
{
  // Chooses the driver's ending, whether the test sends SIGKILL, and the exit status expected.
  QTest::addColumn<bool>("killed");
  QTest::newRow("Exit") << false;
  // Killed outright (as when the session ends): the script must not outlive it.
  QTest::newRow("killed") << true;
}

void TestQuit::quitDuringEndlessCgi_exitsAndNextStartIsFirst()
{
  QFETCH(bool, killed);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  // The script leaves its process id in "started" beside itself, then loops without end, so it can
  // stop only from outside.
  const QString page = ZarnikTest::writeFile(
    dir, QStringLiteral("forever.php"),
    "<?php file_put_contents(__DIR__ . '/started', getmypid()); while (true) sleep(1);\n");
  const int port = ZarnikTest::freeFourDigitPort();
  QVERIFY(port != 0);
  {
    // Stored before the start, since the program is a separate process. The driver gets the same
    // port through the environment.
    AppSettings settings;
    settings.setCgiBinPath(QStandardPaths::findExecutable(QStringLiteral("php-cgi")));
    settings.setRootDirectory(QString());
    settings.setListeningPort(port);
  }

  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Makes the dynamic loader load the driver into the program. Only this child's copy of the
  // environment is changed, so the second start below runs without it.
  environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZARNIK_QUIT_DRIVER));
  environment.insert(QStringLiteral("ZARNIK_QUIT_DRIVER_DIR"), dir.path());
  environment.insert(QStringLiteral("ZARNIK_QUIT_DRIVER_PORT"), QString::number(port));
  if (killed)
    environment.insert(QStringLiteral("ZARNIK_QUIT_DRIVER_END"), QStringLiteral("kill"));
  program.setProcessEnvironment(environment);
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  program.start(programPath(), {page});
  QVERIFY(program.waitForStarted());

  const QString quitting = dir.filePath(QStringLiteral("quitting"));
  // Also stops waiting when the program ends early, instead of using up the 90 s; the state check
  // after it tells the two cases apart.
  QVERIFY2(ZarnikTest::waitFor([&] { return QFile::exists(quitting) || program.state() == QProcess::NotRunning; }, 90000),
           "the script never started");
  QVERIFY(program.state() == QProcess::Running);
  QElapsedTimer clock;
  clock.start();
  QFile started(dir.filePath(QStringLiteral("started")));
  QVERIFY(started.open(QIODevice::ReadOnly));
  const pid_t script = pid_t(started.readAll().trimmed().toLongLong());
  // Unreadable text converts to 0, and kill() with 0 addresses the caller's own process group, so
  // the later check would never see the script gone.
  QVERIFY(script > 0);

  if (killed)
    ::kill(pid_t(program.processId()), SIGKILL);
  // The result is kept, not checked at once, so that a program still running is killed and reaped
  // before a failed check leaves the function.
  const bool ended = program.waitForFinished(3000);
  const qint64 took = clock.elapsed();
  if (!ended) {
    program.kill();
    program.waitForFinished(10000);
  }
  QVERIFY2(ended, qPrintable(QStringLiteral("still running after %1 ms").arg(took)));
  // QProcess reports death by SIGKILL as CrashExit. The fallback kill above would look the same,
  // hence the check of ended first.
  QCOMPARE(program.exitStatus(), killed ? QProcess::CrashExit : QProcess::NormalExit);
  // The script went with it.
  QVERIFY(ZarnikTest::waitFor([&] { return ::kill(script, 0) != 0; }, 3000));

  // The next start is a first instance: it opens its file itself.
  const QString next = ZarnikTest::writeFile(dir, QStringLiteral("next.txt"), "next\n");
  QProcess again;
  again.setProcessChannelMode(QProcess::ForwardedChannels);
  again.start(programPath(), {next});
  QVERIFY(again.waitForStarted());
  // The path lies in this run's temporary folder, so an older recent entry cannot match. An early
  // end also stops the wait, so running is read separately, before the kill changes it.
  const bool opened = ZarnikTest::waitFor([&] { return recentFile() == next || again.state() == QProcess::NotRunning; }, 60000);
  const bool running = again.state() == QProcess::Running;
  again.kill();
  again.waitForFinished(10000);
  QVERIFY(opened);
  QVERIFY2(running, "the new start handed over to a previous instance");
}

ZARNIK_TEST_MAIN(TestQuit)
#include "tst_quit.moc"
