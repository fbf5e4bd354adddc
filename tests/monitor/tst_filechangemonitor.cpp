// The file change monitor on real folders, real inotify and a real event
// loop: changes made by other processes, our own writes, bursts, folders
// that go away and come back, folders that cannot be watched, teardown.

#include "common/testenv.h"

#include "core/appevents.h"
#include "monitor/filechangemonitor.h"
#include "ui/messagebox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

using ZarnikTest::waitFor;

// Collects the MSG_FILE_CHANGED events the monitor posts, with the time
// they arrived.
class Reports : public QObject
{
public:
  struct Report
  {
    QString path;
    // Milliseconds on the clock of the owning Reports object, so times can be compared only within
    // one Reports.
    qint64 at;
  };
  QList<Report> reports;
  QElapsedTimer clock;

  // The clock starts before a test makes its monitor, so an arrival time can be set against any
  // later reading of the same clock.
  Reports() { clock.start(); }
  // Paths are compared as exact text. The same file reached through a link counts as another path,
  // which oneWatchPerFolder_oneReportPerFile relies on.
  int count(const QString &path) const
  {
    return int(std::count_if(reports.begin(), reports.end(), [&](const Report &r) { return r.path == path; }));
  }
  bool has(const QString &path) const { return count(path) > 0; }

protected:
  // Events arrive here only while the event loop runs, so a test has to go through waitFor or
  // processEvents before it looks at the list.
  bool event(QEvent *event) override
  {
    if (int(event->type()) == MSG_FILE_CHANGED) {
      // The cast rests on the type check above: an event with this number is taken to be an
      // AppTextEvent carrying the path.
      reports.append({static_cast<AppTextEvent *>(event)->text(), clock.elapsed()});
      return true;
    }
    return QObject::event(event);
  }
};

// Runs `script` with sh in `dir`: the change comes from another process.
void runShell(const QString &dir, const QString &script)
{
  // waitForFinished blocks without running the event loop, so nothing reaches a Reports object
  // until the script has ended. A failed check here returns from this helper only; the calling
  // test is marked as failed but runs on.
  QProcess sh;
  sh.setWorkingDirectory(dir);
  sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
  QVERIFY(sh.waitForFinished(30000));
  QCOMPARE(sh.exitCode(), 0);
}

// Starts `script` with sh in `dir` and lets the event loop run while it does.
class ShellWhileRunning
{
public:
  ShellWhileRunning(const QString &dir, const QString &script)
  {
    m_sh.setWorkingDirectory(dir);
    m_sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
  }
  // A process that is still starting counts as running, so this holds right after the constructor
  // unless the start failed.
  bool running() const { return m_sh.state() != QProcess::NotRunning; }
  // The exit code is read only once the process has ended. False means either that 30 seconds
  // passed or that the script failed.
  bool finish() { return waitFor([this] { return !running(); }, 30000) && m_sh.exitCode() == 0; }

private:
  QProcess m_sh;
};

// A backend that refuses every folder the way inotify does at its limit.
class LimitReachedBackend : public FolderWatchBackend
{
public:
  AddResult addWatch(const QString &, int) override
  {
    ++attempts;
    AddResult result;
    result.error = QStringLiteral("No space left on device");
    result.limitReached = true;
    return result;
  }
  // Nothing to undo, since addWatch never hands out a watch.
  void removeWatch(int) override {}
  int activeWatchCount() const override { return 0; }
  // Static because the factory gives the backend away to the monitor and the test keeps no pointer
  // to it. The count outlives each monitor, so a test must set it to zero first.
  static inline int attempts = 0;
};

// A limit for waitFor, not a fixed delay; it only has to be well above the time a report normally
// takes.
constexpr int kReportTimeoutMs = 10000;

} // namespace

// Each test gets a fresh folder and an empty error list from init. Tests declare Reports before
// the monitor that posts to it, so at the end of the test the monitor is destroyed first and its
// receiver is still there.
class TestFileChangeMonitor : public QObject
{
  Q_OBJECT

private slots:
  void init();
  void cleanup();
  void externalChange_reportedOnceAfterBurst_data();
  void externalChange_reportedOnceAfterBurst();
  void ownWrite_swallowedWithItsBurst_data();
  void ownWrite_swallowedWithItsBurst();
  void notReported_data();
  void notReported();
  void oneWatchPerFolder_oneReportPerFile();
  void openedFiles_reportedTogether();
  void busyFileNotOpened_holdsNoReport();
  void folderGoneAndBack_watchedAgain_data();
  void folderGoneAndBack_watchedAgain();
  void unwatchableFolder_oneErrorNeverRetried();
  void watchLimit_oneErrorForAllFolders();
  void teardown_withPendingReports_postsNothing();

private:
  // Writes a file in the watched folder and waits for its report: every
  // report due earlier has arrived by then.
  void waitForSentinel(CFileChangeMonitor &monitor, Reports &reports, const QString &dir);

  std::unique_ptr<QTemporaryDir> m_dir;
  // Texts of the application messages raised during the current test, in order.
  QStringList m_errors;
};

void TestFileChangeMonitor::init()
{
  m_dir = std::make_unique<QTemporaryDir>();
  QVERIFY(m_dir->isValid());
  m_errors.clear();
  // Messages are collected instead of being shown, and answered with OK at once, so no test stops
  // at a dialog. The responder captures this object, which is why cleanup takes it out again.
  SetAppMessageResponder([this](const QString &text) {
    m_errors.append(text);
    return int(AppMessageOk);
  });
}

void TestFileChangeMonitor::cleanup()
{
  SetAppMessageResponder({});
  // Deletes the folder from disk. The test function has returned by now, so its local monitors are
  // already gone and do not see the removal.
  m_dir.reset();
}

void TestFileChangeMonitor::waitForSentinel(CFileChangeMonitor &, Reports &reports, const QString &dir)
{
  // Static, so every call uses a new name. With a repeated name, has() could be satisfied by the
  // report of an earlier sentinel.
  static int serial = 0;
  const QString sentinel = dir + QStringLiteral("/sentinel%1.txt").arg(++serial);
  // An empty result from writeFile means that the file could not be written.
  QVERIFY(!ZarnikTest::writeFile(sentinel, "s").isEmpty());
  QVERIFY(waitFor([&] { return reports.has(sentinel); }, kReportTimeoutMs));
}

void TestFileChangeMonitor::externalChange_reportedOnceAfterBurst_data()
{
  QTest::addColumn<QString>("script");
  QTest::newRow("append a line") << QStringLiteral("echo more >> f.txt");
  QTest::newRow("written in 200 chunks") << QStringLiteral("for i in $(seq 200); do echo $i >> f.txt; done");
  QTest::newRow("burst of 1000 changes") << QStringLiteral("for i in $(seq 1000); do echo $i >> f.txt; done");
  // Read only after the writer ended: more events than the system queues,
  // so the one about f.txt is lost.
  QTest::newRow("queue overflow")
    << QStringLiteral("for i in $(seq 20000); do echo $i >> other.txt; done; echo more >> f.txt");
  QTest::newRow("rewritten in place") << QStringLiteral("printf 'new\\n' > f.txt");
  // The rename puts a different file under the old name. A watch on the file itself would stay
  // with the replaced one; a watch on the folder sees the new one arrive.
  QTest::newRow("renamed over (atomic save)") << QStringLiteral("printf 'new\\n' > .f.txt.tmp && mv .f.txt.tmp f.txt");
  // The content stays the same, yet one report is expected.
  QTest::newRow("attributes only") << QStringLiteral("chmod 600 f.txt");
  // The file exists again when the burst ends, so it is reported, unlike the plain deletion in
  // notReported_data.
  QTest::newRow("deleted and written again") << QStringLiteral("rm f.txt && printf 'again\\n' > f.txt");
}

void TestFileChangeMonitor::externalChange_reportedOnceAfterBurst()
{
  QFETCH(QString, script);
  const QString path = ZarnikTest::writeFile(*m_dir, QStringLiteral("f.txt"), "one\n");
  Reports reports;
  CFileChangeMonitor monitor(&reports);
  monitor.WatchFolderOf(path);

  runShell(m_dir->path(), script);
  // Taken before the event loop runs again, so no report can be stamped earlier. If the script
  // ends at 500 and the report arrives at 1600, the latency is 1100 ms.
  const qint64 written = reports.clock.elapsed();
  QVERIFY(waitFor([&] { return reports.has(path); }, kReportTimeoutMs));
  const qint64 latency = reports.reports.first().at - written;
  // About a second after the burst, not before it ended; one held back to
  // the longest burst would come after kLongestBurstMs.
  QVERIFY2(latency < CFileChangeMonitor::kLongestBurstMs - CFileChangeMonitor::kQuietMs,
           qPrintable(QStringLiteral("reported after %1 ms").arg(latency)));

  // Gives a wrongly repeated report time to arrive; without this wait the count below could be 1
  // merely because it was read too early.
  waitForSentinel(monitor, reports, m_dir->path());
  QCOMPARE(reports.count(path), 1);
  QVERIFY(m_errors.isEmpty());
}

void TestFileChangeMonitor::ownWrite_swallowedWithItsBurst_data()
{
  QTest::addColumn<QString>("ownWrite");
  QTest::addColumn<bool>("cancelled");
  QTest::addColumn<bool>("externalAfter");
  QTest::addColumn<int>("reportsExpected");
  // Saves replace the file through a temporary one, or write it in place.
  QTest::newRow("own save") << QStringLiteral("replace") << false << false << 0;
  // The file is never replaced here, so the one announced write shows up as many separate changes
  // to the same file.
  QTest::newRow("own write in place, in chunks") << QStringLiteral("in place") << false << false << 0;
  // The foreign change follows so closely that it can fall into the burst of our own save, and it
  // must still be reported.
  QTest::newRow("other program right after own save") << QStringLiteral("replace") << false << true << 1;
  // Nothing of ours is written, so the announced change never comes. Cancelling must withdraw the
  // announcement, or it could swallow the other program's change.
  QTest::newRow("failed save, then other program") << QStringLiteral("none") << true << true << 1;
}

void TestFileChangeMonitor::ownWrite_swallowedWithItsBurst()
{
  QFETCH(QString, ownWrite);
  QFETCH(bool, cancelled);
  QFETCH(bool, externalAfter);
  QFETCH(int, reportsExpected);
  const QString path = ZarnikTest::writeFile(*m_dir, QStringLiteral("f.txt"), "one\n");
  Reports reports;
  CFileChangeMonitor monitor(&reports);
  monitor.WatchFolderOf(path);

  // Announced before the write, so that the monitor knows of it before the first event can exist.
  monitor.ignoreNextChange(path);
  if (ownWrite == QLatin1String("replace")) {
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // QSaveFile writes to a temporary file; the change to f.txt itself happens at commit, by
    // renaming.
    file.write("ours\n");
    QVERIFY(file.commit());
  } else if (ownWrite == QLatin1String("in place")) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (int i = 0; i < 50; ++i) {
      file.write("chunk\n");
      // Without the flush QFile would gather these small chunks in its buffer and write them out
      // together, and there would be no burst to swallow.
      file.flush();
    }
  }
  if (cancelled)
    monitor.cancelIgnore(path);
  // Back in the event loop, as after a save.
  QCoreApplication::processEvents();
  if (externalAfter)
    runShell(m_dir->path(), QStringLiteral("echo theirs >> f.txt"));

  waitForSentinel(monitor, reports, m_dir->path());
  QCOMPARE(reports.count(path), reportsExpected);
  // Where a report came, the file on disk must also differ from the state the monitor last saw.
  // For the rows expecting no report the first half already holds.
  QVERIFY(!reports.has(path) || !monitor.isAsLastSeen(path));
}

void TestFileChangeMonitor::notReported_data()
{
  QTest::addColumn<QString>("script");
  QTest::addColumn<QString>("unexpected"); // relative to the folder
  // Only the folder itself is watched, not the folders below it.
  QTest::newRow("file in a subfolder") << QStringLiteral("mkdir sub && echo x > sub/g.txt") << QStringLiteral("sub/g.txt");
  QTest::newRow("file made and removed in one burst") << QStringLiteral("echo x > tmp.txt && rm tmp.txt")
                                                      << QStringLiteral("tmp.txt");
  QTest::newRow("file deleted") << QStringLiteral("rm f.txt") << QStringLiteral("f.txt");
  // Only the old name is checked; whether g.txt is reported is left open here.
  QTest::newRow("file renamed away") << QStringLiteral("mv f.txt g.txt") << QStringLiteral("f.txt");
}

void TestFileChangeMonitor::notReported()
{
  QFETCH(QString, script);
  QFETCH(QString, unexpected);
  const QString path = ZarnikTest::writeFile(*m_dir, QStringLiteral("f.txt"), "one\n");
  Reports reports;
  CFileChangeMonitor monitor(&reports);
  monitor.WatchFolderOf(path);

  runShell(m_dir->path(), script);
  // Absence cannot be waited for directly. Once the later sentinel has been reported, a report for
  // the script's changes would have come too.
  waitForSentinel(monitor, reports, m_dir->path());
  QVERIFY(!reports.has(m_dir->filePath(unexpected)));
}

// Opened files changed one after another within a second each (a branch
// checked out, slowly) are reported together once all are quiet.
void TestFileChangeMonitor::openedFiles_reportedTogether()
{
  Reports reports;
  CFileChangeMonitor monitor(&reports);
  QStringList paths;
  for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
    paths << ZarnikTest::writeFile(*m_dir, QString::fromLatin1(name), "old\n");
    monitor.WatchFolderOf(paths.last());
  }
  // The writes fall at about 0, 0.4 and 0.8 seconds. If each file waited out its own quiet second,
  // a.txt would come at about 1.0 and c.txt at about 1.8, some 800 ms apart, and fail the 200 ms
  // check below.
  ShellWhileRunning sh(m_dir->path(), QStringLiteral("echo 1 >> a.txt; sleep 0.4; echo 2 >> b.txt; sleep 0.4; echo 3 >> c.txt"));
  QVERIFY(sh.finish());
  // Waits for at least three so that a surplus report ends the wait as well and is then caught by
  // the exact comparison.
  QVERIFY(waitFor([&] { return reports.reports.size() >= 3; }, kReportTimeoutMs));
  QCOMPARE(reports.reports.size(), 3);
  for (const QString &path : std::as_const(paths))
    QCOMPARE(reports.count(path), 1);
  const auto [first, last] = std::minmax_element(reports.reports.begin(), reports.reports.end(),
                                                 [](const Reports::Report &a, const Reports::Report &b) { return a.at < b.at; });
  QVERIFY2(last->at - first->at < 200, qPrintable(QStringLiteral("%1 ms apart").arg(last->at - first->at)));
}

// A file nobody opened that keeps changing (a log) delays no report of an
// opened one.
void TestFileChangeMonitor::busyFileNotOpened_holdsNoReport()
{
  const QString path = ZarnikTest::writeFile(*m_dir, QStringLiteral("f.txt"), "one\n");
  Reports reports;
  CFileChangeMonitor monitor(&reports);
  monitor.WatchFolderOf(path);
  // The log is written every 0.1 seconds for about 4 seconds, so the folder as a whole is never
  // quiet for long while f.txt is due.
  ShellWhileRunning sh(m_dir->path(),
                       QStringLiteral("echo more >> f.txt; for i in $(seq 40); do echo $i >> log.txt; sleep 0.1; done"));
  QVERIFY(waitFor([&] { return reports.has(path); }, kReportTimeoutMs));
  // This must come before finish(): the script still running proves that the report did not wait
  // for the log to fall silent.
  QVERIFY(sh.running());
  QVERIFY(sh.finish());
}

void TestFileChangeMonitor::oneWatchPerFolder_oneReportPerFile()
{
  QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("a")));
  QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("b")));
  const QString a = m_dir->filePath(QStringLiteral("a"));
  const QString linkToA = m_dir->filePath(QStringLiteral("link-to-a"));
  QVERIFY(QFile::link(a, linkToA));
  const QString one = ZarnikTest::writeFile(a + QStringLiteral("/one.txt"), "1");
  const QString two = ZarnikTest::writeFile(a + QStringLiteral("/two.txt"), "2");
  const QString three = ZarnikTest::writeFile(m_dir->filePath(QStringLiteral("b/three.txt")), "3");

  Reports reports;
  CFileChangeMonitor monitor(&reports);
  monitor.WatchFolderOf(one);
  monitor.WatchFolderOf(two);
  monitor.WatchFolderOf(three);
  monitor.WatchFolderOf(linkToA + QStringLiteral("/one.txt"));
  // Folders are told apart by their text; the folder behind them by the system.
  QCOMPARE(monitor.watchedFolders(), (QStringList{a, m_dir->filePath(QStringLiteral("b")), linkToA}));
  // Three folder names but two watches: inotify gives the same watch for the same directory, so a
  // and link-to-a share one.
  QCOMPARE(monitor.activeWatchCount(), 2);

  runShell(a, QStringLiteral("echo more >> one.txt"));
  QVERIFY(waitFor([&] { return reports.has(one); }, kReportTimeoutMs));
  waitForSentinel(monitor, reports, a);
  // Two spellings of the folder, one report.
  QCOMPARE(reports.count(one), 1);
  // The report carries the spelling under which the file was first handed to the monitor, not the
  // one through the link.
  QVERIFY(!reports.has(linkToA + QStringLiteral("/one.txt")));
}

void TestFileChangeMonitor::folderGoneAndBack_watchedAgain_data()
{
  QTest::addColumn<QString>("script");
  // The new folder has the same path but is a different directory to the system. The old watch
  // ended with the old one, so a new watch has to be set.
  QTest::newRow("folder deleted and made again")
    << QStringLiteral("rm -rf top/dir && mkdir top/dir && echo back > top/dir/f.txt");
  // With the parent gone too, waiting there is not enough; the monitor has to wait at an ancestor
  // that still exists.
  QTest::newRow("its parent too") << QStringLiteral("rm -rf top && mkdir -p top/dir && echo back > top/dir/f.txt");
  // The moved directory lives on, and an inotify watch stays with the directory, not with its
  // name. Left alone, it would go on following top/old.
  QTest::newRow("folder moved away, a new one in its place")
    << QStringLiteral("mv top/dir top/old && mkdir top/dir && echo back > top/dir/f.txt");
}

void TestFileChangeMonitor::folderGoneAndBack_watchedAgain()
{
  QFETCH(QString, script);
  QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("top/dir")));
  const QString dir = m_dir->filePath(QStringLiteral("top/dir"));
  const QString path = ZarnikTest::writeFile(dir + QStringLiteral("/f.txt"), "one\n");
  Reports reports;
  CFileChangeMonitor monitor(&reports);
  monitor.WatchFolderOf(path);

  runShell(m_dir->path(), script);
  QVERIFY(waitFor([&] { return reports.has(path); }, kReportTimeoutMs));

  // And it goes on being watched.
  runShell(dir, QStringLiteral("echo more >> f.txt"));
  // The second report shows that the new folder has a working watch, and that the first did not
  // come merely from finding the file there again.
  QVERIFY(waitFor([&] { return reports.count(path) == 2; }, kReportTimeoutMs));
  waitForSentinel(monitor, reports, dir);
  QCOMPARE(reports.count(path), 2);
  QCOMPARE(monitor.activeWatchCount(), 1); // the waiting watch on the ancestor is gone
  QVERIFY(m_errors.isEmpty());
}

void TestFileChangeMonitor::unwatchableFolder_oneErrorNeverRetried()
{
  const QString missing = m_dir->filePath(QStringLiteral("missing"));
  Reports reports;
  CFileChangeMonitor monitor(&reports);
  monitor.WatchFolderOf(missing + QStringLiteral("/f.txt"));
  // Second file in the same missing folder; it must not add a second message.
  monitor.WatchFolderOf(missing + QStringLiteral("/g.txt"));
  // Shown from the event loop, not inside the caller.
  QVERIFY(m_errors.isEmpty());
  QVERIFY(waitFor([&] { return !m_errors.isEmpty(); }, kReportTimeoutMs));

  // Made later, it stays unwatched for this run.
  QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("missing")));
  monitor.WatchFolderOf(missing + QStringLiteral("/h.txt"));
  // Lets a second message come out, if one was queued, before the count is checked.
  QCoreApplication::processEvents();
  QCOMPARE(m_errors.size(), 1);
  QVERIFY2(m_errors.first().contains(missing), qPrintable(m_errors.first()));
  // The folder stays in the list although it has no watch, so being listed does not mean being
  // watched.
  QCOMPARE(monitor.watchedFolders(), QStringList{missing});
  QCOMPARE(monitor.activeWatchCount(), 0);
}

void TestFileChangeMonitor::watchLimit_oneErrorForAllFolders()
{
  Reports reports;
  LimitReachedBackend::attempts = 0;
  // The third argument makes the backend. The event sink is ignored because this backend never has
  // an event to deliver.
  CFileChangeMonitor monitor(&reports, nullptr, [](FolderWatchBackend::EventSink) {
    return std::make_unique<LimitReachedBackend>();
  });
  for (const char *name : {"a", "b", "c"}) {
    QVERIFY(QDir(m_dir->path()).mkpath(QLatin1String(name)));
    monitor.WatchFolderOf(m_dir->filePath(QLatin1String(name) + QStringLiteral("/f.txt")));
  }
  // A fourth call, but for folder a, which was already refused. The attempts counted below must
  // therefore stay at 3.
  monitor.WatchFolderOf(m_dir->filePath(QStringLiteral("a/g.txt")));
  QVERIFY(waitFor([&] { return !m_errors.isEmpty(); }, kReportTimeoutMs));
  QCoreApplication::processEvents();
  QCOMPARE(m_errors.size(), 1);
  QVERIFY2(m_errors.first().contains(QStringLiteral("limit")), qPrintable(m_errors.first()));
  QCOMPARE(LimitReachedBackend::attempts, 3); // each folder tried once
  QCOMPARE(monitor.watchedFolders().size(), 3);
}

void TestFileChangeMonitor::teardown_withPendingReports_postsNothing()
{
  const QString path = ZarnikTest::writeFile(*m_dir, QStringLiteral("f.txt"), "one\n");
  Reports doomedReports;
  Reports reports;
  // Held by pointer so that it can be destroyed in the middle of the test, while its receiver
  // lives on.
  auto doomed = std::make_unique<CFileChangeMonitor>(&doomedReports);
  doomed->WatchFolderOf(path);
  // The second monitor sees the same change and serves as the clock: when its report arrives, the
  // one from the destroyed monitor would have been due as well.
  CFileChangeMonitor monitor(&reports);
  monitor.WatchFolderOf(path);

  runShell(m_dir->path(), QStringLiteral("echo more >> f.txt"));
  // Both have the change pending; one ends before it is due.
  QVERIFY(waitFor([&] { return doomed->pendingReportCount() == 1; }, kReportTimeoutMs));
  doomed.reset();
  QVERIFY(waitFor([&] { return reports.has(path); }, kReportTimeoutMs));
  // Delivers anything still queued for doomedReports, so the empty list below is not just a matter
  // of timing.
  QCoreApplication::processEvents();
  QVERIFY(doomedReports.reports.isEmpty());
}

ZARNIK_TEST_MAIN(TestFileChangeMonitor)
#include "tst_filechangemonitor.moc"
