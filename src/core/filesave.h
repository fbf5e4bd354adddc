#pragma once
// Writing a file so that it stays the file it was.
//
// A file is replaced atomically (a temporary file in its folder, given the
// old file's mode, owner, group and extended attributes, ACLs included, then
// renamed over it) when that keeps everything. It is written in place
// instead when replacing would change what the file is: it has more than one
// hard link, its folder is not writable, its owner or group could not be
// kept, an attribute could not be copied, or it is not a regular file. An
// in-place write first copies the old bytes to a private backup file, and
// puts them back when the write fails, so that a failure leaves the file as
// it was.
//
// A symbolic link stays a link: the file it points to is written. A file
// that this user may not write (permission bits for others; a read-only file
// system for everyone), or that has no write permission bit at all (0444,
// for root too), is refused as read-only and never made writable.
//
// Blocking; any thread (nothing here touches Qt objects shared with others).

#include <QByteArray>
#include <QString>

namespace FileSave {

enum class Method {
  Created,  // the file did not exist: made atomically
  Replaced, // atomic replacement keeping the old file's attributes
  InPlace,  // written over the old bytes (backup first)
};

enum class Failure {
  None,
  ReadOnly, // the file exists and this user may not write it: nothing done
  Error,    // the write failed; the old file is as it was
};

struct Result
{
  Failure failure = Failure::None;
  Method method = Method::Created;
  // The file really written (a link's target).
  QString target;
  // Why it failed, for the user (the system's text).
  QString error;
  bool ok() const { return failure == Failure::None; }
};

// Writes `bytes` to `path` as described above.
Result WriteFile(const QString &path, const QByteArray &bytes);

// The file a link at `path` finally points to (`path` itself when it is not
// a link); a dangling link gives the missing file it names. Relative targets
// are resolved against the link's folder.
QString ResolveLinks(const QString &path);

// True when `path` exists and this user may not write it, or it has no
// write permission bit (whoever asks).
bool IsReadOnly(const QString &path);

} // namespace FileSave
