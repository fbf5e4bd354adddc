#pragma once
// Reading folders for the file tree: what a folder holds (its folders, and
// its files that match a filter) and whether it has anything to show.
//
// Names come from the file system as bytes. A name that is not valid UTF-8
// is shown with its odd bytes escaped (RawFileName::shown) and marked
// inexact: its text does not name the file, so nothing may be done to it
// through that text; its bytes are kept for what can (a rename).
//
// Pure functions on the file system, safe on any thread (the tree reads in
// a worker). A folder that cannot be read simply has nothing in it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <sys/types.h>

struct FolderEntry
{
  QString name;
  // False when `name` is not the file system's name (it is not valid UTF-8);
  // `raw` then holds the name's bytes.
  bool exact = true;
  QByteArray raw;
  // Folders only: whether it has something to show (see HasEntries).
  bool hasEntries = false;
};

struct FolderListing
{
  QList<FolderEntry> folders; // every folder, hidden ones included
  QList<FolderEntry> files;   // the files that match a pattern
};

namespace FolderReader {

// Whether the folder at `path` has something to show: a folder other than
// "." and ".." (hidden ones count, so do links to folders) or a file whose
// name does not begin with "." (such a file is hidden and does not count).
// Stops at the first such entry. False when the folder cannot be read.
bool HasEntries(const QString &path);

// Reads the folder at `path`: all its folders (a symbolic link to a folder
// counts as one; a broken link or a link loop is a file) and the files whose
// name matches at least one of `patterns` (WildcardMatch; hidden files
// included when they match; no pattern lists no file). Each group is sorted
// by CompareNoCase, keeping the order read for names equal but for case.
// When `cancel` becomes true the read stops early and returns what it has.
FolderListing Read(const QString &path, const QStringList &patterns, const std::atomic_bool *cancel = nullptr);

// Whether `name` survives decoding to text and encoding back unchanged.
bool IsExactName(const QByteArray &name);

// `folder` and `name` joined by one "/" ("/" + "usr" is "/usr").
QString JoinPath(const QString &folder, const QString &name);

// The folder holding `path` ("/usr" for "/usr/share", "/" for "/usr"), or
// an empty text when there is none ("/" itself, or a path without "/").
QString ParentFolder(const QString &path);

// Whether `name` can be one entry's name in a folder: not empty, not "." or
// "..", and without "/" or a NUL character.
bool IsValidEntryName(const QString &name);

// The identity of the file `path` names (links followed): device and inode.
struct FileIdentity
{
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity &other) const { return device == other.device && inode == other.inode; }
};
std::optional<FileIdentity> IdentityOf(const QString &path);

} // namespace FolderReader
