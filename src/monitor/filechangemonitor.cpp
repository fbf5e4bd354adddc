#include "monitor/filechangemonitor.h"

#include "core/appevents.h"
#include "ui/messagebox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <sys/stat.h>

CFileChangeMonitor::CFileChangeMonitor(QObject *eventTarget, QObject *parent, BackendFactory makeBackend)
  : QObject(parent), m_eventTarget(eventTarget)
{
  auto sink = [this](const FolderWatchBackend::Event &event) { onBackendEvent(event); };
  // An empty factory selects the real backend; a caller can pass its own to feed events by hand.
  m_backend = makeBackend ? makeBackend(sink) : CreateFolderWatchBackend(sink);
  m_burstTimer.setSingleShot(true);
  m_burstTimer.setTimerType(Qt::PreciseTimer);
  connect(&m_burstTimer, &QTimer::timeout, this, &CFileChangeMonitor::deliverDueBursts);
  m_clock.start();
}

// The backend goes first: it must not call into a half-destroyed monitor.
CFileChangeMonitor::~CFileChangeMonitor() { m_backend.reset(); }

// Size and modification time alone can be the same after a rewrite. The inode tells a file renamed
// over the old one, and the status change time moves even when a program sets the modification
// time back.
bool CFileChangeMonitor::FileStamp::operator==(const FileStamp &o) const
{
  return exists == o.exists && device == o.device && inode == o.inode && size == o.size && modified == o.modified
         && changed == o.changed;
}

CFileChangeMonitor::FileStamp CFileChangeMonitor::stampOf(const QString &path)
{
  FileStamp stamp;
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0)
    return stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  // Widened before multiplying so that the nanoseconds fit: 2 s and 5 ns give 2000000005.
  stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return stamp;
}

// One key per file however its folder is spelled; the file itself is not
// resolved, since a rename over it is a change of that name.
QString CFileChangeMonitor::seenKey(const QString &path)
{
  const QFileInfo info(path);
  // canonicalFilePath is empty for a folder that does not exist, hence the cleaned path instead.
  // If /link points to /data, /link/a.txt and /data/a.txt both give the key /data/a.txt.
  QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  if (folder.isEmpty())
    folder = QDir::cleanPath(info.absolutePath());
  return folder + QLatin1Char('/') + info.fileName();
}

void CFileChangeMonitor::WatchFolderOf(const QString &path)
{
  const QFileInfo info(path);
  const bool isFolder = info.isDir();
  const QString folder = isFolder ? path : info.absolutePath();
  if (!isFolder)
    markSeen(path);

  auto it = std::find_if(m_watches.begin(), m_watches.end(),
                         [&](const WatchRecord &r) { return r.folderPath == folder; });
  if (it == m_watches.end()) {
    m_watches.push_back(WatchRecord{folder, -1, -1, false, {}});
    it = std::prev(m_watches.end());
    if (QFileInfo(folder).isDir()) {
      watchRecord(*it);
    } else {
      it->failed = true;
      FolderWatchBackend::AddResult missing;
      missing.error = QStringLiteral("no such folder");
      reportFailure(folder, missing);
    }
  }
  if (!isFolder)
    it->fileNames.insert(info.fileName());
  // A link's file may live in another folder, where its changes happen.
  if (!isFolder && info.isSymLink()) {
    const QString target = info.canonicalFilePath();
    if (!target.isEmpty() && target != seenKey(path))
      WatchFolderOf(target);
  }
}

// Call this around a save. The stamp is taken when control is back in the event loop, so the save
// has to be finished by then; several saves before that share one queued call.
void CFileChangeMonitor::ignoreNextChange(const QString &path)
{
  m_ownWrites.insert(path);
  if (!m_settlePending) {
    m_settlePending = true;
    QMetaObject::invokeMethod(this, &CFileChangeMonitor::settleOwnWrites, Qt::QueuedConnection);
  }
}

// For a save that did not happen: the old stamp stays, so a change by another program still shows.
// It has an effect only before settleOwnWrites has run.
void CFileChangeMonitor::cancelIgnore(const QString &path) { m_ownWrites.remove(path); }

void CFileChangeMonitor::settleOwnWrites()
{
  m_settlePending = false;
  const QSet<QString> written = std::exchange(m_ownWrites, {});
  for (const QString &path : written)
    markSeen(path);
}

// A file that was never stamped counts as changed.
bool CFileChangeMonitor::isAsLastSeen(const QString &path) const
{
  const auto it = m_seen.constFind(seenKey(path));
  return it != m_seen.constEnd() && *it == stampOf(path);
}

void CFileChangeMonitor::markSeen(const QString &path)
{
  const FileStamp stamp = stampOf(path);
  const QString key = seenKey(path);
  m_seen.insert(key, stamp);
  // Through a symbolic link, what changes is the file it points to: a save
  // through the link is reported under that file's name.
  const QString target = QFileInfo(path).canonicalFilePath();
  if (!target.isEmpty() && target != key)
    m_seen.insert(target, stamp);
}

// Failed records and those waiting on an ancestor are listed too, so a folder in this list need
// not have a live watch.
QStringList CFileChangeMonitor::watchedFolders() const
{
  QStringList folders;
  for (const WatchRecord &record : m_watches)
    folders.append(record.folderPath);
  return folders;
}

// Watches the record's folder, or, while it does not exist, its nearest
// existing ancestor until it appears.
void CFileChangeMonitor::watchRecord(WatchRecord &record)
{
  if (record.failed || record.watchId >= 0)
    return;
  QString waitingOn;
  for (;;) {
    if (QFileInfo(record.folderPath).isDir()) {
      const FolderWatchBackend::AddResult result = m_backend->addWatch(record.folderPath, FolderWatchBackend::FileChanges);
      // The ancestor's watch is dropped only after the new one has been asked for, so the record
      // is not left without a watch in between.
      dropAncestor(record);
      if (result.id < 0) {
        record.failed = true;
        reportFailure(record.folderPath, result);
        return;
      }
      record.watchId = result.id;
      // What changed while nobody watched.
      checkKnownFiles(record);
      return;
    }
    QString ancestor = record.folderPath;
    // Climbs to the first folder that exists, stopping at the root, which is its own parent. With
    // /a/b/c gone and only /a left, /a is watched; if /a/b appears meanwhile, the next round moves
    // on to /a/b.
    do {
      const QString parent = QFileInfo(ancestor).absolutePath();
      if (parent == ancestor)
        break;
      ancestor = parent;
    } while (!QFileInfo(ancestor).isDir());
    // A subfolder made between the look and the watch raised no event:
    // look again until the ancestor stays the same.
    if (ancestor == waitingOn)
      return;
    waitingOn = ancestor;
    const FolderWatchBackend::AddResult result = m_backend->addWatch(ancestor, FolderWatchBackend::EntriesAppearing);
    dropAncestor(record);
    record.ancestorId = result.id; // -1 when even that fails: it stays unwatched
    if (result.id < 0)
      return;
  }
}

void CFileChangeMonitor::dropAncestor(WatchRecord &record)
{
  if (record.ancestorId >= 0)
    m_backend->removeWatch(std::exchange(record.ancestorId, -1));
}

void CFileChangeMonitor::checkKnownFiles(const WatchRecord &record)
{
  for (const QString &name : record.fileNames) {
    const QString path = record.folderPath + QLatin1Char('/') + name;
    if (!isAsLastSeen(path))
      noteChange(record, name);
  }
}

void CFileChangeMonitor::onBackendEvent(const FolderWatchBackend::Event &event)
{
  using Kind = FolderWatchBackend::EventKind;
  switch (event.kind) {
  case Kind::FileChanged:
    // Several spellings of one folder share the id: one report, under the
    // first spelling.
    for (const WatchRecord &record : m_watches) {
      if (record.watchId == event.watchId) {
        noteChange(record, event.name);
        break;
      }
    }
    break;
  case Kind::EntryAppeared:
    for (WatchRecord &record : m_watches) {
      if (record.ancestorId == event.watchId)
        watchRecord(record);
    }
    break;
  case Kind::FolderGone:
    for (WatchRecord &record : m_watches) {
      if (record.watchId == event.watchId) {
        record.watchId = -1;
        watchRecord(record);
      } else if (record.ancestorId == event.watchId) {
        m_backend->removeWatch(std::exchange(record.ancestorId, -1));
        watchRecord(record);
      }
    }
    break;
  case Kind::Overflow:
    // Which files changed is lost: compare every opened file with what we saw.
    for (const WatchRecord &record : m_watches) {
      if (record.watchId >= 0)
        checkKnownFiles(record);
    }
    break;
  }
}

void CFileChangeMonitor::noteChange(const WatchRecord &record, const QString &name)
{
  const QString key = QString::number(record.watchId) + QLatin1Char('/') + name;
  const qint64 now = m_clock.elapsed();
  auto it = m_bursts.find(key);
  if (it == m_bursts.end())
    m_bursts.insert(key, Burst{record.folderPath + QLatin1Char('/') + name, now, now, record.fileNames.contains(name)});
  else
    it->last = now;
  // Every pending report is due no later than now + kQuietMs, so a running
  // timer already fires early enough.
  if (!m_burstTimer.isActive())
    m_burstTimer.start(kQuietMs);
}

qint64 CFileChangeMonitor::Burst::dueAt() const { return std::min(last + kQuietMs, first + kLongestBurstMs); }

// The bursts of opened files go together: due once every one of them is,
// or once the first has waited kLongestBurstMs. -1 when there are none.
qint64 CFileChangeMonitor::openedBurstsDueAt() const
{
  qint64 latest = -1;
  qint64 firstStart = std::numeric_limits<qint64>::max();
  for (const Burst &burst : m_bursts) {
    if (!burst.opened)
      continue;
    latest = std::max(latest, burst.dueAt());
    firstStart = std::min(firstStart, burst.first);
  }
  return latest < 0 ? -1 : std::min(latest, firstStart + kLongestBurstMs);
}

void CFileChangeMonitor::deliverDueBursts()
{
  const qint64 now = m_clock.elapsed();
  const qint64 openedDue = openedBurstsDueAt();
  const bool openedAreDue = openedDue >= 0 && openedDue <= now;
  QList<Burst> due;
  for (auto it = m_bursts.begin(); it != m_bursts.end();) {
    if (it->opened ? openedAreDue : it->dueAt() <= now) {
      due.append(*it);
      it = m_bursts.erase(it);
    } else {
      ++it;
    }
  }
  std::sort(due.begin(), due.end(), [](const Burst &a, const Burst &b) { return a.first < b.first; });
  scheduleBursts();
  // Posted one after another, the reports of a group reach the event
  // target together.
  for (const Burst &burst : std::as_const(due)) {
    // Gone again (a temporary file), or nothing new to us (our own save).
    if (!QFileInfo::exists(burst.path) || isAsLastSeen(burst.path))
      continue;
    QCoreApplication::postEvent(m_eventTarget, new AppTextEvent(MSG_FILE_CHANGED, burst.path));
    emit changeReported(burst.path);
  }
}

void CFileChangeMonitor::scheduleBursts()
{
  if (m_bursts.isEmpty())
    return;
  const qint64 now = m_clock.elapsed();
  qint64 next = openedBurstsDueAt();
  if (next < 0)
    next = std::numeric_limits<qint64>::max();
  for (const Burst &burst : std::as_const(m_bursts)) {
    if (!burst.opened)
      next = std::min(next, burst.dueAt());
  }
  m_burstTimer.start(int(std::max<qint64>(0, next - now)));
}

void CFileChangeMonitor::reportFailure(const QString &folder, const FolderWatchBackend::AddResult &result)
{
  if (result.limitReached) {
    // Every later folder would fail the same way: say it once.
    if (m_limitReported)
      return;
    m_limitReported = true;
    m_errors.append(QStringLiteral("The system's limit of watched folders has been reached (") + result.error
                    + QStringLiteral("). Changes made by other programs to files in ") + folder
                    + QStringLiteral(" and in folders opened later will not be noticed."));
  } else {
    m_errors.append(QStringLiteral("The folder ") + folder
                    + QStringLiteral(" cannot be watched for changes made by other programs (") + result.error
                    + QStringLiteral(")."));
  }
  // Not from inside the document's opening: a box runs its own event loop.
  if (!m_showingError)
    QMetaObject::invokeMethod(this, &CFileChangeMonitor::showNextError, Qt::QueuedConnection);
}

// While a box is open its event loop may run this again; the flag makes that call return, and the
// outer loop picks up messages added meanwhile, so boxes come one after another.
void CFileChangeMonitor::showNextError()
{
  if (m_showingError)
    return;
  m_showingError = true;
  while (!m_errors.isEmpty())
    ShowAppMessage(m_errors.takeFirst());
  m_showingError = false;
}
