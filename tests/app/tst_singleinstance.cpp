// ctest-labels: web
// The real program started twice: a later instance hands its file to the
// running one and ends; without a file it ends and only activates the first;
// the lock and socket of an instance that was killed do not block the next.

#include "common/testenv.h"

#include "app/singleinstance.h"
#include "core/appsettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
using ZarnikTest::writeFile;

QString programPath()
{
  return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../zarnik-edit"));
}

QStringList recentFiles()
{
  QSettings settings(QStringLiteral("Torvane Labs"), QStringLiteral("Zarnik"));
  settings.beginGroup(QStringLiteral("Recent File List"));
  QStringList files;
  for (int i = 1; i <= 10; ++i) {
    const QString f = settings.value(QStringLiteral("File%1").arg(i)).toString();
    if (!f.isEmpty())
      files.append(f);
  }
  return files;
}

} // namespace

class TestSingleInstance : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanup();
  void secondWithPath_handsOverAndExits();
  void secondWithoutPath_exitsWithoutOpening();
  void killedInstance_doesNotBlockTheNext();

private:
  QProcess *start(const QStringList &args);
  bool waitForRecent(const QString &path, int timeoutMs = 60000);

  QTemporaryDir m_dir;
  QList<QProcess *> m_processes;
};

void TestSingleInstance::initTestCase()
{
  QVERIFY2(QFile::exists(programPath()), qPrintable(programPath()));
  QVERIFY(m_dir.isValid());
}

void TestSingleInstance::cleanup()
{
  for (QProcess *p : std::as_const(m_processes)) {
    if (p->state() != QProcess::NotRunning) {
      p->kill();
      p->waitForFinished(10000);
    }
    delete p;
  }
  m_processes.clear();
  // Each case starts from an empty recent-file list.
  AppSettings::openProfile().remove(QStringLiteral("Recent File List"));
}

QProcess *TestSingleInstance::start(const QStringList &args)
{
  auto *process = new QProcess;
  process->setProcessEnvironment(QProcessEnvironment::systemEnvironment());
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process->start(programPath(), args);
  m_processes.append(process);
  return process;
}

bool TestSingleInstance::waitForRecent(const QString &path, int timeoutMs)
{
  // The other process writes the profile; nothing signals it here.
  return QTest::qWaitFor([&] { return recentFiles().value(0) == path; }, timeoutMs);
}

void TestSingleInstance::secondWithPath_handsOverAndExits()
{
  const QString first = writeFile(m_dir, QStringLiteral("first.txt"), "one\n");
  const QString second = writeFile(m_dir, QStringLiteral("second.py"), "print(2)\n");
  QProcess *running = start({first});
  QVERIFY(running->waitForStarted());
  QVERIFY2(waitForRecent(first), "the first instance did not open its file");

  QProcess *later = start({second});
  QVERIFY(later->waitForFinished(30000));
  QCOMPARE(later->exitStatus(), QProcess::NormalExit);
  QCOMPARE(later->exitCode(), 0);
  // The running instance opened it: it is its newest recent file now.
  QVERIFY2(waitForRecent(second), qPrintable(recentFiles().join(QLatin1Char(','))));
  QCOMPARE(recentFiles(), (QStringList{second, first}));
  QCOMPARE(running->state(), QProcess::Running);
}

void TestSingleInstance::secondWithoutPath_exitsWithoutOpening()
{
  const QString first = writeFile(m_dir, QStringLiteral("only.txt"), "x\n");
  QProcess *running = start({first});
  QVERIFY(running->waitForStarted());
  QVERIFY(waitForRecent(first));

  QProcess *later = start({});
  QVERIFY(later->waitForFinished(30000));
  QCOMPARE(later->exitCode(), 0);
  // A hand-over with a file after it: once that one shows, the empty one
  // has been taken, and it opened nothing.
  const QString fence = writeFile(m_dir, QStringLiteral("fence.txt"), "f\n");
  QProcess *fencing = start({fence});
  QVERIFY(fencing->waitForFinished(30000));
  QVERIFY(waitForRecent(fence));
  QCOMPARE(recentFiles(), (QStringList{fence, first}));
  QCOMPARE(running->state(), QProcess::Running);
}

void TestSingleInstance::killedInstance_doesNotBlockTheNext()
{
  const QString first = writeFile(m_dir, QStringLiteral("a.txt"), "a\n");
  const QString next = writeFile(m_dir, QStringLiteral("b.txt"), "b\n");
  QProcess *crashed = start({first});
  QVERIFY(crashed->waitForStarted());
  QVERIFY(waitForRecent(first));
  crashed->kill(); // leaves its lock and socket files behind
  QVERIFY(crashed->waitForFinished(10000));
  QVERIFY(QFile::exists(CSingleInstance::serverName()));

  QProcess *fresh = start({next});
  QVERIFY(fresh->waitForStarted());
  QVERIFY(waitForRecent(next));
  // It is the first instance now: a later one hands its file to it and ends.
  const QString handed = writeFile(m_dir, QStringLiteral("c.txt"), "c\n");
  QProcess *later = start({handed});
  QVERIFY(later->waitForFinished(30000));
  QVERIFY(waitForRecent(handed));
  QCOMPARE(fresh->state(), QProcess::Running);
}

ZARNIK_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
