/*
 * Lists folders through the system's own directory calls and answers small questions about paths.
 * Read makes two passes: it first divides the entries into folders and matching files, then opens
 * each folder found to see whether it has something to show. Names stay bytes wherever the system
 * is asked and become text for matching, sorting and display. No state is kept between calls; a
 * read shares only the cancel flag with its caller.
 */
#include "filebrowser/folderreader.h"

#include "core/rawfilename.h"
#include "core/sortstringarray.h"
#include "core/wildcardmatch.h"

#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace FolderReader {

namespace {

bool isDots(const char *name)
{
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

QByteArray childPath(const QByteArray &folder, const char *name)
{
  QByteArray path = folder;
  if (!path.endsWith('/'))
    path += '/';
  return path + name;
}

// Whether the entry is a folder; links are followed, and one that leads
// nowhere (broken, or a loop) is not a folder.
bool entryIsFolder(const QByteArray &folder, const dirent *entry)
{
  if (entry->d_type == DT_DIR)
    return true;
  // Some file systems report no type, so DT_UNKNOWN needs the same stat call as a link.
  if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
    return false;
  struct stat info;
  return ::stat(childPath(folder, entry->d_name).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool cancelled(const std::atomic_bool *cancel)
{
  // Relaxed order is enough, since the flag guards no other data.
  return cancel && cancel->load(std::memory_order_relaxed);
}

bool hasEntriesNative(const QByteArray &folder)
{
  DIR *dir = ::opendir(folder.constData());
  if (!dir)
    return false;
  bool found = false;
  while (const dirent *entry = ::readdir(dir)) {
    if (isDots(entry->d_name))
      continue;
    // A name without a leading dot settles it unseen; only hidden entries need their type looked
    // up.
    if (entry->d_name[0] != '.' || entryIsFolder(folder, entry)) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

void sortEntries(QList<FolderEntry> *entries)
{
  std::stable_sort(entries->begin(), entries->end(), [](const FolderEntry &a, const FolderEntry &b) {
    return CompareNoCase(a.name, b.name) < 0;
  });
}

} // namespace

bool IsExactName(const QByteArray &name)
{
  return RawFileName::isExact(name);
}

bool HasEntries(const QString &path)
{
  return hasEntriesNative(QFile::encodeName(path));
}

FolderListing Read(const QString &path, const QStringList &patterns, const std::atomic_bool *cancel)
{
  FolderListing listing;
  const QByteArray folder = QFile::encodeName(path);
  DIR *dir = ::opendir(folder.constData());
  if (!dir)
    return listing;
  QList<QByteArray> folderNames;
  int count = 0;
  while (const dirent *entry = ::readdir(dir)) {
    // True at every 512th entry, so the flag costs little in a large folder.
    if ((++count & 511) == 0 && cancelled(cancel))
      break;
    if (isDots(entry->d_name))
      continue;
    const QByteArray raw(entry->d_name);
    FolderEntry item;
    item.exact = IsExactName(raw);
    item.name = item.exact ? QFile::decodeName(raw) : RawFileName::shown(raw);
    if (!item.exact)
      item.raw = raw;
    if (entryIsFolder(folder, entry)) {
      listing.folders.append(item);
      // Kept in step with listing.folders: the same index means the same folder in the second
      // pass.
      folderNames.append(raw);
    } else if (MatchesAnyPattern(patterns, item.name)) {
      listing.files.append(item);
    }
  }
  ::closedir(dir);

  // A folder whose name is inexact cannot be opened by its text later, so
  // it offers nothing to open.
  for (qsizetype i = 0; i < listing.folders.size() && !cancelled(cancel); ++i) {
    FolderEntry &item = listing.folders[i];
    item.hasEntries = item.exact && hasEntriesNative(childPath(folder, folderNames.at(i).constData()));
  }
  // Sorting has to come last, as it breaks the pairing with folderNames. After a cancel, folders
  // not yet looked into keep hasEntries false.
  sortEntries(&listing.folders);
  sortEntries(&listing.files);
  return listing;
}

QString JoinPath(const QString &folder, const QString &name)
{
  if (folder.endsWith(QLatin1Char('/')))
    return folder + name;
  return folder + QLatin1Char('/') + name;
}

QString ParentFolder(const QString &path)
{
  QString trimmed = path;
  // One character is always left, so "//" becomes "/" and has no parent.
  while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
    trimmed.chop(1);
  const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
  if (slash < 0 || trimmed == QLatin1String("/"))
    return QString();
  // For "/usr" the slash is at 0 and left(0) would be empty, hence the fixed "/". For "/usr/share"
  // it is at 4, giving "/usr".
  return slash == 0 ? QStringLiteral("/") : trimmed.left(slash);
}

bool IsValidEntryName(const QString &name)
{
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
         && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// Gives nothing for an empty path or when stat fails, as it does for a broken link.
std::optional<FileIdentity> IdentityOf(const QString &path)
{
  struct stat info;
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
    return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino};
}

} // namespace FolderReader
