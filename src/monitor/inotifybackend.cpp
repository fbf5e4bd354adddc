#include "monitor/inotifybackend.h"

#include <QFile>
#include <QList>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// The folder itself going away, whatever else is watched.
constexpr uint32_t kSelfMask = IN_DELETE_SELF | IN_MOVE_SELF;
// Written in place (modify, close after writing), attributes or times
// changed, or replaced by a file renamed over it (atomic saves).
constexpr uint32_t kFileMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_TO;
constexpr uint32_t kEntryMask = IN_CREATE | IN_MOVED_TO;

QString errorText(int error)
{
  return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

std::unique_ptr<FolderWatchBackend> CreateFolderWatchBackend(FolderWatchBackend::EventSink sink)
{
  return std::make_unique<CInotifyBackend>(std::move(sink));
}

CInotifyBackend::CInotifyBackend(EventSink sink)
  : m_sink(std::move(sink))
{
  m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (m_fd < 0) {
    const int error = errno;
    m_initError = errorText(error);
    m_initLimit = error == EMFILE || error == ENFILE;
    return;
  }
  m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read);
  QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { readEvents(); });
}

CInotifyBackend::~CInotifyBackend()
{
  delete m_notifier;
  if (m_fd >= 0)
    ::close(m_fd);
}

FolderWatchBackend::AddResult CInotifyBackend::addWatch(const QString &folder, int interests)
{
  AddResult result;
  if (m_fd < 0) {
    result.error = m_initError;
    result.limitReached = m_initLimit;
    return result;
  }
  uint32_t mask = kSelfMask | IN_ONLYDIR | IN_MASK_ADD;
  if (interests & FileChanges)
    mask |= kFileMask;
  if (interests & EntriesAppearing)
    mask |= kEntryMask;
  const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), mask);
  if (wd < 0) {
    const int error = errno;
    result.error = errorText(error);
    result.limitReached = error == ENOSPC;
    return result;
  }
  ++m_refs[wd];
  result.id = wd;
  return result;
}

void CInotifyBackend::removeWatch(int id)
{
  const auto it = m_refs.find(id);
  if (it == m_refs.end())
    return;
  if (--it.value() > 0)
    return;
  m_refs.erase(it);
  ::inotify_rm_watch(m_fd, id);
}

void CInotifyBackend::readEvents()
{
  // Everything queued now, then the sink: it may add or remove watches.
  QList<Event> events;
  alignas(struct inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
    if (length <= 0) {
      if (length < 0 && errno == EINTR)
        continue;
      break; // EAGAIN: drained
    }
    for (ssize_t offset = 0; offset < length;) {
      const auto *raw = reinterpret_cast<const struct inotify_event *>(buffer + offset);
      offset += ssize_t(sizeof(struct inotify_event)) + raw->len;
      // The name is padded with NULs to its length.
      const QString name = raw->len ? QFile::decodeName(QByteArray(raw->name, int(::strnlen(raw->name, raw->len))))
                                    : QString();
      if (raw->mask & IN_Q_OVERFLOW) {
        events.append({EventKind::Overflow, -1, QString()});
        continue;
      }
      if (raw->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
        // A moved folder would go on reporting under its old name; end it.
        if (m_refs.remove(raw->wd)) {
          if (!(raw->mask & IN_IGNORED))
            ::inotify_rm_watch(m_fd, raw->wd);
          events.append({EventKind::FolderGone, raw->wd, QString()});
        }
        continue;
      }
      if (name.isEmpty())
        continue; // the folder's own attributes
      if (raw->mask & IN_ISDIR) {
        if (raw->mask & kEntryMask)
          events.append({EventKind::EntryAppeared, raw->wd, name});
      } else if (raw->mask & kFileMask) {
        events.append({EventKind::FileChanged, raw->wd, name});
      }
    }
  }
  for (const Event &event : std::as_const(events))
    m_sink(event);
}
