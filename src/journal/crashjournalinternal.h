#pragma once
// What the parts of CCrashJournal share (crashjournal.cpp,
// crashjournalentries.cpp, crashjournalrestore.cpp): the counters the writer
// thread and the user-interface thread both touch, and the checks on who
// owns a file or folder. Included by those files only; Shared is read and
// written from both threads (atomics), the rest is plain functions.

#include "journal/crashjournal.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

struct CCrashJournal::Shared
{
  std::atomic<qint64> queued{0};
  std::atomic<qint64> done{0};
  std::atomic<qint64> lastWriterMicros{0};
};

namespace {

// Inline: not every part uses each of them.
inline QByteArray native(const QString &path) { return QFile::encodeName(path); }

// Only what this user owns is ever read or removed; links are not followed.
inline bool ownedByMe(const QString &path, bool folder)
{
  struct stat st {};
  if (::lstat(native(path).constData(), &st) != 0 || st.st_uid != ::geteuid())
    return false;
  return folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

inline QString lockPathOf(const QString &folder) { return folder + QStringLiteral(".lock"); }

} // namespace
