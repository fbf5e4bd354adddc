// CCrashJournal's life: its folder and the lock that holds it, the writer
// thread and the jobs posted to it, waiting for the writer, and the orderly
// end. Tracking documents and writing their entries are in
// crashjournalentries.cpp, bringing back a dead instance's in
// crashjournalrestore.cpp. Owned by the application; user-interface thread,
// except the posted jobs, which run on the writer thread.

#include "journal/crashjournalinternal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>

namespace {

// mkpath does not say why it failed: the first folder missing on the way,
// made again, does ("Read-only file system", "Permission denied").
QString whyFolderCannotBeMade(const QString &path)
{
  QString missing = QDir::cleanPath(path);
  for (QString up = QFileInfo(missing).path(); !QFileInfo::exists(up) && up != missing; up = QFileInfo(up).path())
    missing = up;
  if (::mkdir(native(missing).constData(), 0700) != 0)
    return qt_error_string(errno);
  ::rmdir(native(missing).constData());
  return QStringLiteral("the folder cannot be made");
}

} // namespace

CCrashJournal::CCrashJournal(QObject *parent, const QString &baseFolder)
  : QObject(parent), m_base(baseFolder.isEmpty() ? defaultBaseFolder() : baseFolder),
    m_shared(std::make_shared<Shared>())
{
  m_folder = m_base + QLatin1Char('/')
             + QStringLiteral("%1-%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
  m_clock.start();
  m_retry = new QTimer(this);
  m_retry->setSingleShot(true);
  m_retry->setInterval(kRetryMs);
  connect(m_retry, &QTimer::timeout, this, &CCrashJournal::retryWrites);
}

CCrashJournal::~CCrashJournal()
{
  // This has to come first: the last flush still works on the Tracked records deleted below, and
  // the dead folders' locks are released there.
  shutdown();
  qDeleteAll(m_tracked);
  qDeleteAll(m_dead);
}

QString CCrashJournal::defaultBaseFolder()
{
  return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/journal");
}

bool CCrashJournal::start()
{
  if (m_active)
    return m_folderReady;
  m_thread = new QThread(this);
  m_thread->setObjectName(QStringLiteral("JournalWriter"));
  m_writer = new QObject;
  m_writer->moveToThread(m_thread);
  m_thread->start(QThread::LowPriority);
  m_active = true;
  return ensureFolder();
}

bool CCrashJournal::ensureFolder()
{
  if (m_folderReady && QFileInfo(m_folder).isDir() && QFileInfo::exists(lockPathOf(m_folder)))
    return true;
  m_folderReady = false;
  const auto fail = [this](const QString &why) {
    m_problem = why;
    return false;
  };
  if (!QDir().mkpath(m_base))
    return fail(whyFolderCannotBeMade(m_base));
  if (!ownedByMe(m_base, true))
    return fail(QStringLiteral("it is not a folder of this user"));
  ::chmod(native(m_base).constData(), 0700);
  // The lock says the folder is a live instance's; gone (the folder was
  // removed meanwhile), it is taken again.
  if (!m_lock || !QFileInfo::exists(lockPathOf(m_folder))) {
    m_lock.reset();
    auto lock = std::make_unique<QLockFile>(lockPathOf(m_folder));
    // Only a dead process makes a lock stale, never its age.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
      return fail(lock->error() == QLockFile::PermissionError ? qt_error_string(EACCES)
                                                               : QStringLiteral("its lock cannot be taken"));
    m_lock = std::move(lock);
  }
  if (::mkdir(native(m_folder).constData(), 0700) != 0 && errno != EEXIST)
    return fail(qt_error_string(errno));
  if (!ownedByMe(m_folder, true))
    return fail(QStringLiteral("it is not a folder of this user"));
  m_folderReady = true;
  return true;
}

void CCrashJournal::post(std::function<void()> job)
{
  // Before start() and after shutdown() jobs are dropped without being counted, so waitForWriter()
  // does not wait for them.
  if (!m_writer)
    return;
  // Counted before posting, while done is raised after the job has run, so equal counts mean that
  // no job is waiting or running.
  ++m_shared->queued;
  std::shared_ptr<Shared> shared = m_shared;
  QMetaObject::invokeMethod(
    m_writer,
    [shared, job = std::move(job)] {
      job();
      ++shared->done;
    },
    Qt::QueuedConnection);
}

void CCrashJournal::flushNow()
{
  for (Tracked *t : std::as_const(m_tracked)) {
    // Writes at once, past the quiet time and the minimum gap. It only posts the jobs; a caller
    // that needs the files on disk calls waitForWriter() next.
    if (t->dirty) {
      t->timer->stop();
      writeNow(*t);
    }
  }
}

bool CCrashJournal::waitForWriter(int timeoutMs)
{
  QElapsedTimer timer;
  timer.start();
  // Polls the counters in steps of 1 ms, blocking this thread. False means that the time ran out
  // with jobs still queued or running.
  while (m_shared->done.load() < m_shared->queued.load()) {
    if (timer.elapsed() > timeoutMs)
      return false;
    QThread::msleep(1);
  }
  // What the writer sent back.
  QCoreApplication::sendPostedEvents(this);
  // The writer's replies have been delivered by now, so entryWritten and entryRemoved were emitted
  // and m_dead is up to date.
  return true;
}

qint64 CCrashJournal::lastWriterMicros() const
{
  return m_shared->lastWriterMicros.load();
}

QStringList CCrashJournal::entryFiles() const
{
  if (m_folder.isEmpty())
    return {};
  const QStringList names = QDir(m_folder).entryList({QStringLiteral("*") + JournalEntrySuffix()}, QDir::Files, QDir::Name);
  QStringList files;
  for (const QString &name : names)
    files << m_folder + QLatin1Char('/') + name;
  return files;
}

void CCrashJournal::shutdown()
{
  if (!m_active)
    return;
  flushNow();
  waitForWriter(60000);
  m_active = false;
  m_thread->quit();
  m_thread->wait();
  delete m_writer;
  m_writer = nullptr;
  for (Tracked *t : std::as_const(m_tracked))
    t->timer->stop();
  m_retry->stop();
  // Entries of documents still open stay for the next start.
  if (QDir(m_folder).entryList(QDir::Files | QDir::Hidden).isEmpty())
    QDir().rmdir(m_folder);
  if (m_lock)
    m_lock->unlock();
  for (DeadFolder *d : std::as_const(m_dead))
    d->lock->unlock();
}
