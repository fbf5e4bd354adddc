// ctest-labels: web
// The real program started twice: a later instance hands its files to the
// running one, all of them and in order, and ends; without a file it ends and
// only activates the first; the lock and socket of an instance that was
// killed do not block the next. --help and --version answer without a window.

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
  void secondWithSeveralFiles_handsAllOverInOrder();
  void helpAndVersion_printWithoutWindow();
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

void TestSingleInstance::secondWithSeveralFiles_handsAllOverInOrder()
{
  const QString first = writeFile(m_dir, QStringLiteral("one.txt"), "1\n");
  QProcess *running = start({first});
  QVERIFY(running->waitForStarted());
  QVERIFY(waitForRecent(first));

  // Relative names are the later instance's own: it runs in the folder.
  const QString b = writeFile(m_dir, QStringLiteral("b.txt"), "b\n");
  const QString c = writeFile(m_dir, QStringLiteral("c.txt"), "c\nc\n");
  const QString d = writeFile(m_dir, QStringLiteral("d.txt"), "d\n");
  auto *later = new QProcess;
  m_processes.append(later);
  later->setWorkingDirectory(m_dir.path());
  later->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  later->start(programPath(), {QStringLiteral("b.txt"), QStringLiteral("c.txt:2"), QStringLiteral("+1"), d});
  QVERIFY(later->waitForFinished(30000));
  QCOMPARE(later->exitCode(), 0);
  // Opened one after the other: the last one is the newest recent file.
  QVERIFY2(waitForRecent(d), qPrintable(recentFiles().join(QLatin1Char(','))));
  QCOMPARE(recentFiles(), (QStringList{d, c, b, first}));
}

void TestSingleInstance::helpAndVersion_printWithoutWindow()
{
  for (const QString &option : {QStringLiteral("--help"), QStringLiteral("--version")}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY")); // no window system is needed
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(programPath(), {option});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    if (option == QLatin1String("--help")) {
      QVERIFY2(out.contains(QStringLiteral("--version")) && out.contains(QStringLiteral("FILE[:LINE[:COLUMN]]")),
               qPrintable(out));
    } else {
      QCOMPARE(out.trimmed(), QStringLiteral("Zarnik 1.1.0"));
    }
  }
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
