/*
 * Saves bytes to a path while keeping what the old file was. WriteFile resolves links, refuses a
 * read-only target, then tries writeAtomically and falls back to writeInPlace when the kind of
 * file or a failed step rules replacement out. The helpers call the system directly and leave the
 * reason for a failure in errno, so it has to be read before a later call overwrites it.
 */
#include "core/filesave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <vector>

namespace FileSave {

namespace {

constexpr int kMaxLinkHops = 40;

QByteArray native(const QString &path) { return QFile::encodeName(path); }

QString systemError(int code) { return qt_error_string(code); }

// Loops because pwrite may write fewer bytes than asked. It works from an explicit offset and not
// the file position, so writeInPlace can use one descriptor for the save and again for the
// restore. On false, errno tells why and some bytes may already be written.
bool writeAllAt(int fd, const QByteArray &bytes, off_t offset = 0)
{
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), offset + done);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    done += n;
  }
  return true;
}

bool readAll(int fd, QByteArray *out)
{
  out->clear();
  char buffer[65536];
  off_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    if (n == 0)
      return true;
    out->append(buffer, n);
    offset += n;
  }
}

bool inGroup(gid_t gid)
{
  if (gid == ::getegid())
    return true;
  // This first call only asks for the number of supplementary groups. The effective group was
  // tested above because the list need not contain it.
  const int count = ::getgroups(0, nullptr);
  if (count <= 0)
    return false;
  std::vector<gid_t> groups(static_cast<size_t>(count), 0);
  const int n = ::getgroups(count, groups.data());
  for (int i = 0; i < n; ++i) {
    if (groups[size_t(i)] == gid)
      return true;
  }
  return false;
}

// A new file could be given this file's owner and group.
bool canKeepOwner(const struct stat &st)
{
  const uid_t euid = ::geteuid();
  // Root may give a file to anyone. Another user can only keep it as their own, and give it to a
  // group they belong to.
  return euid == 0 || (st.st_uid == euid && inGroup(st.st_gid));
}

// Making and renaming a file needs write and search permission on the folder. AT_EACCESS tests the
// effective ids, the ones the later calls run with.
bool folderWritable(const QString &file)
{
  const QByteArray folder = native(QFileInfo(file).absolutePath());
  return ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Makes the rename durable, since syncing the file does not cover its folder entry. Errors are
// ignored: the new file is already in place.
void syncFolderOf(const QString &file)
{
  const int dir = ::open(native(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// Gives `fd` the extended attributes of `source` (ACLs are among them).
bool copyAttributes(const QByteArray &source, int fd)
{
  ssize_t size = ::listxattr(source.constData(), nullptr, 0);
  if (size < 0)
    return errno == ENOTSUP;
  if (size == 0)
    return true;
  QByteArray names(size, '\0');
  size = ::listxattr(source.constData(), names.data(), size_t(names.size()));
  if (size < 0)
    return false;
  // The names come in one block, each ended by a zero byte, so two names split into three parts,
  // the last one empty.
  for (const QByteArray &name : names.left(size).split('\0')) {
    if (name.isEmpty())
      continue;
    const ssize_t valueSize = ::getxattr(source.constData(), name.constData(), nullptr, 0);
    if (valueSize < 0)
      return false;
    QByteArray value(valueSize, '\0');
    const ssize_t got = ::getxattr(source.constData(), name.constData(), value.data(), size_t(value.size()));
    if (got < 0 || ::fsetxattr(fd, name.constData(), value.constData(), size_t(got), 0) != 0)
      return false;
  }
  return true;
}

// UseInPlace means the target is untouched and writing over it may still work; Failed ends the
// save with the error text set.
enum class Atomic { Done, Failed, UseInPlace };

// Writes a temporary file beside `target` and renames it over it. With
// `old`, the temporary file first takes the old file's owner, group,
// attributes and mode; when any cannot be kept, the caller writes in place.
Atomic writeAtomically(const QString &target, const QByteArray &bytes, const struct stat *old, QString *error)
{
  const QFileInfo info(target);
  // The temporary file sits in the target's folder because rename works only within one file
  // system. mkostemp fills in the XXXXXX, so temp then holds the real name.
  QByteArray temp = native(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".zarnik-XXXXXX"));
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    if (old && (code == EACCES || code == EPERM || code == EROFS))
      return Atomic::UseInPlace;
    *error = systemError(code);
    return Atomic::Failed;
  }
  // Cleans up while fd is still open. Callers pass errno as an argument, so it is read before
  // close and unlink can change it. Only Failed sets the error text; a fallback in place starts
  // without one.
  const auto discard = [&](Atomic how, int code) {
    ::close(fd);
    ::unlink(temp.constData());
    if (how == Atomic::Failed)
      *error = systemError(code);
    return how;
  };
  if (!writeAllAt(fd, bytes))
    return discard(Atomic::Failed, errno);

  if (old) {
    if ((old->st_uid != ::geteuid() || old->st_gid != ::getegid()) && ::fchown(fd, old->st_uid, old->st_gid) != 0)
      return discard(Atomic::UseInPlace, errno);
    if (!copyAttributes(native(target), fd))
      return discard(Atomic::UseInPlace, errno);
    // After the owner: a change of owner clears the set-id bits.
    if (::fchmod(fd, old->st_mode & 07777) != 0)
      return discard(Atomic::UseInPlace, errno);
  } else {
    // A new file gets what any new file gets: 0666 less the umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0)
      return discard(Atomic::Failed, errno);
  }
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (::fsync(fd) != 0)
    return discard(Atomic::Failed, errno);
  // From here on discard cannot be used, as it would close fd a second time.
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(temp.constData());
    *error = systemError(code);
    return Atomic::Failed;
  }
  if (::rename(temp.constData(), native(target).constData()) != 0) {
    const int code = errno;
    ::unlink(temp.constData());
    if (old)
      return Atomic::UseInPlace;
    *error = systemError(code);
    return Atomic::Failed;
  }
  syncFolderOf(target);
  return Atomic::Done;
}

// Writes over the file's own bytes. The old bytes go to a private backup file
// first and are put back when the write fails.
bool writeInPlace(const QString &target, const QByteArray &bytes, QString *error)
{
  const int fd = ::open(native(target).constData(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    *error = systemError(errno);
    return false;
  }
  QByteArray old;
  if (!readAll(fd, &old)) {
    *error = systemError(errno);
    ::close(fd);
    return false;
  }
  QByteArray backup = native(QDir::tempPath() + QStringLiteral("/zarnik-save-backup-XXXXXX"));
  const int backupFd = ::mkostemp(backup.data(), O_CLOEXEC);
  if (backupFd < 0 || !writeAllAt(backupFd, old) || ::fsync(backupFd) != 0) {
    *error = QStringLiteral("No backup copy could be made before writing in place (") + systemError(errno)
             + QStringLiteral(").");
    if (backupFd >= 0) {
      ::close(backupFd);
      ::unlink(backup.constData());
    }
    ::close(fd);
    return false;
  }
  ::close(backupFd);

  // Without truncating first: a write that runs out of space fails while the
  // old bytes are still there to be put back.
  const bool written = writeAllAt(fd, bytes) && ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0;
  if (written) {
    ::close(fd);
    ::unlink(backup.constData());
    return true;
  }
  *error = systemError(errno);
  // The old bytes go back first, then the length: with 100 old bytes and a write that stopped at
  // 150, ftruncate cuts the file back to 100.
  const bool restored = writeAllAt(fd, old) && ::ftruncate(fd, off_t(old.size())) == 0 && ::fsync(fd) == 0;
  ::close(fd);
  if (restored)
    ::unlink(backup.constData());
  else
    *error += QStringLiteral(" The file could not be put back as it was; its old content is in ")
              + QFile::decodeName(backup) + QStringLiteral(".");
  return false;
}

} // namespace

// Follows one link per round and stops at the first path that is no link or cannot be examined,
// which is how a missing file's name comes back. The hop limit ends a circle of links.
QString ResolveLinks(const QString &path)
{
  QString current = QFileInfo(path).absoluteFilePath();
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(native(current).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
      return current;
    QByteArray target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(native(current).constData(), target.data(), size_t(target.size()));
    if (n < 0)
      return current;
    target.truncate(n);
    const QString next = QFile::decodeName(target);
    current = QDir::cleanPath(QDir::isAbsolutePath(next) ? next : QFileInfo(current).absolutePath() + QLatin1Char('/') + next);
  }
  return current;
}

bool IsReadOnly(const QString &path)
{
  const QByteArray p = native(path);
  struct stat st {};
  if (::stat(p.constData(), &st) != 0)
    return false;
  // No write bit at all says "do not change me" to everyone: root could
  // write it anyway, but that is not what the file's owner asked for.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    // WriteFile makes its message from errno, and the successful stat above has left no reason
    // there.
    errno = EACCES;
    return true;
  }
  return ::faccessat(AT_FDCWD, p.constData(), W_OK, AT_EACCESS) != 0;
}

Result WriteFile(const QString &path, const QByteArray &bytes)
{
  Result r;
  r.target = ResolveLinks(path);
  struct stat st {};
  if (::stat(native(r.target).constData(), &st) != 0) {
    // Only a missing file leads to creation. Other errors, such as a circle of links, are
    // reported.
    if (errno != ENOENT) {
      r.failure = Failure::Error;
      r.error = systemError(errno);
      return r;
    }
    r.method = Method::Created;
    if (writeAtomically(r.target, bytes, nullptr, &r.error) != Atomic::Done)
      r.failure = Failure::Error;
    return r;
  }
  if (IsReadOnly(r.target)) {
    r.failure = Failure::ReadOnly;
    r.error = systemError(errno);
    return r;
  }

  // With st_nlink at 2, a rename would give this name the new content and leave the other name
  // with the old.
  const bool inPlace = !S_ISREG(st.st_mode) || st.st_nlink > 1 || !folderWritable(r.target) || !canKeepOwner(st);
  if (!inPlace) {
    r.method = Method::Replaced;
    switch (writeAtomically(r.target, bytes, &st, &r.error)) {
    case Atomic::Done:
      return r;
    case Atomic::Failed:
      r.failure = Failure::Error;
      return r;
    // The old file is unchanged and r.error still empty, so the save goes on below.
    case Atomic::UseInPlace:
      break;
    }
  }
  r.method = Method::InPlace;
  if (!writeInPlace(r.target, bytes, &r.error))
    r.failure = Failure::Error;
  return r;
}

} // namespace FileSave
