/*
 * Carries out the file browser's work on disk through Linux system calls, plus Qt for the
 * desktop's default application and the print command. Paths arrive as text and are turned into
 * the file system's bytes by QFile::encodeName before a system call. Existence tests share
 * entryExists, and both renames go through renameNoReplace, so neither of them knowingly replaces
 * another entry. Failures come back as a shell-style code, as false or an empty string, and some
 * also raise a message box first. Printing outlasts its call: its outcome is handled later, when
 * the process signals that it has finished.
 */
#include "filebrowser/fileoperations.h"

#include "core/rawfilename.h"
#include "filebrowser/folderreader.h"
#include "ui/messagebox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileOperations {

namespace {

// lstat looks at the link itself, so a broken link counts as existing and its name as taken. A
// failed lstat for whatever reason, such as a folder that may not be searched, counts as absent.
bool entryExists(const QByteArray &path)
{
  struct stat info;
  return ::lstat(path.constData(), &info) == 0;
}

// rename() that never replaces what is at the target; errno as rename sets it.
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
  // With the flag the kernel tests the target and renames in one step, so no other program can
  // create the target in between.
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
    return 0;
  // Only these two errors lead to the fallback. Others, such as EEXIST or EACCES, are final and
  // stay in errno for the caller.
  if (errno != EINVAL && errno != ENOSYS)
    return -1;
  // File systems without the flag: check first (a small race is left).
  if (entryExists(to)) {
    // A successful lstat reports no error, so errno is set by hand to match what the kernel gives
    // when the flag works.
    errno = EEXIST;
    return -1;
  }
  return ::rename(from.constData(), to.constData());
}

// Called by nftw for each entry. remove() deletes a folder only when it is empty, which is why
// DeletePath asks for the contents before their folder.
int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
  // Keep going after a failure, like a recursive remove does; the caller
  // learns of it by the entry still being there.
  ::remove(path);
  return 0;
}

} // namespace

QString ShellExecuteErrorText(int result)
{
  switch (result) {
  case 0: return QStringLiteral("The operating system is out of memory or resources");
  case 2: return QStringLiteral("The specified file was not found");
  case 3: return QStringLiteral("The specified path was not found");
  case 5: return QStringLiteral("The operating system denied access to the specified file");
  case 8: return QStringLiteral("There was not enough memory to complete the operation");
  case 11: return QStringLiteral("The .exe file is invalid (non-Win32 .exe or error in .exe image)");
  case 26: return QStringLiteral("A sharing violation occurred");
  case 27: return QStringLiteral("The file name association is incomplete or invalid");
  case 28: return QStringLiteral("The DDE transaction could not be completed because the request timed out");
  case 29: return QStringLiteral("The DDE transaction failed");
  case 30:
    return QStringLiteral(
      "The DDE transaction could not be completed because other DDE transactions were being processed");
  case 31:
    return QStringLiteral("There is no application associated with the given file name extension. This error will "
                          "also be returned if you attempt to print a file that is not printable");
  case 32: return QStringLiteral("The specified DLL was not found");
  default: return QString();
  }
}

// For example, 2 shows "The specified file was not found", while ShellOk (42) has no text and
// shows nothing.
void ShowShellExecuteError(int result)
{
  const QString text = ShellExecuteErrorText(result);
  if (!text.isEmpty())
    ShowAppMessage(text);
}

int OpenWithDefaultApplication(const QString &path)
{
  // openUrl only answers true or false, so a missing file is told apart beforehand.
  if (!entryExists(QFile::encodeName(path)))
    return ShellFileNotFound;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path)) ? ShellOk : ShellNoAssociation;
}

int PrintFile(const QString &path, QObject *context)
{
  if (!entryExists(QFile::encodeName(path)))
    return ShellFileNotFound;
  const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
  if (lp.isEmpty())
    return ShellNoAssociation;
  // The job belongs to the application, not to the pane: closing the pane
  // must neither kill a print job under way nor raise its error box while
  // widgets are being torn down.
  auto *process = new QProcess(QCoreApplication::instance());
  process->setProgram(lp);
  // "--" so that a file name beginning with "-" is never taken for an option.
  process->setArguments({QStringLiteral("--"), path});
  // Error output joins normal output, so the one readAll below also picks up what lp writes about
  // a failure.
  process->setProcessChannelMode(QProcess::MergedChannels);
  const QPointer<QObject> asker(context);
  QObject::connect(process, &QProcess::finished, process, [process, asker](int exitCode, QProcess::ExitStatus status) {
    const QString output = QString::fromLocal8Bit(process->readAll()).trimmed();
    // The process is still emitting its signal here, so it may only be deleted once control is
    // back in the event loop.
    process->deleteLater();
    if (!asker || QCoreApplication::closingDown())
      return;
    if (status != QProcess::NormalExit || exitCode != 0)
      ShowAppMessage(output.isEmpty() ? ShellExecuteErrorText(ShellNoAssociation) : output);
  });
  process->start();
  // Blocks for up to five seconds. A command that cannot start never emits finished, so the lambda
  // would not free the process.
  if (!process->waitForStarted(5000)) {
    delete process;
    return ShellNoAssociation;
  }
  return ShellOk;
}

// With "New File1.txt" and "New File3.txt" present, the result is "New File2.txt". The name is not
// reserved, only free at the time of the check.
QString FreeNewFileName(const QString &folder)
{
  for (int n = 1;; ++n) {
    const QString candidate = FolderReader::JoinPath(folder, QStringLiteral("New File%1.txt").arg(n));
    if (!entryExists(QFile::encodeName(candidate)))
      return candidate;
  }
}

bool CreateFolder(const QString &path)
{
  if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0) {
    ShowLastError(QString());
    return false;
  }
  return true;
}

bool CreateEmptyFile(const QString &path)
{
  // O_EXCL makes the call fail on an existing entry, even a broken link, instead of opening it.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    ShowLastError(QString());
    return false;
  }
  ::close(fd);
  return true;
}

bool DeletePath(const QString &path)
{
  // The root of the file system (nothing above it) is never deleted, nor
  // is a path that is not absolute.
  if (FolderReader::ParentFolder(path).isEmpty() || !path.startsWith(QLatin1Char('/')))
    return false;
  const QByteArray native = QFile::encodeName(path);
  struct stat info;
  if (::lstat(native.constData(), &info) != 0)
    return false;
  // A link to a folder is not a directory to lstat, so it takes the unlink branch and its target
  // stays.
  if (S_ISDIR(info.st_mode)) {
    // Depth first, links removed as links and never followed.
    ::nftw(native.constData(), removeEntry, 32, FTW_DEPTH | FTW_PHYS);
  } else {
    ::unlink(native.constData());
  }
  // An entry that could not be removed keeps its parent folders non-empty, so the top folder
  // survives and the result is false.
  return !entryExists(native);
}

QString renameErrorCaption()
{
  return QStringLiteral("Unable to rename the file");
}

bool RenameNativeEntry(const QByteArray &from, const QString &newPath)
{
  if (renameNoReplace(from, QFile::encodeName(newPath)) != 0) {
    ShowLastError(renameErrorCaption());
    return false;
  }
  return true;
}

QString OfferRenameOfInexactName(const QByteArray &path)
{
  const qsizetype slash = path.lastIndexOf('/');
  const QByteArray name = path.mid(slash + 1);
  // For "/a/b" the slash is at 2 and the folder is "/a". For "/b" it is at 0, and the minimum of 1
  // keeps "/" as the folder.
  const QString folder = QFile::decodeName(path.left(qMax<qsizetype>(slash, 1)));
  const QString shown = FolderReader::JoinPath(folder, RawFileName::shown(name));
  const QString proposal = FolderReader::JoinPath(folder, RawFileName::proposed(name));
  const int answer = ShowAppMessage(QStringLiteral("The name of the file ") + shown
                                    + QStringLiteral(" is not valid UTF-8, so the file cannot be opened under that "
                                                     "name.\nRename it to ")
                                    + proposal + QStringLiteral(" and open it?"));
  if (answer != AppMessageOk || !RenameNativeEntry(path, proposal))
    return QString();
  return proposal;
}

bool RenameFile(const QString &oldPath, const QString &newPath, const FileBrowserHooks &hooks)
{
  // Documents are matched before the rename: afterwards the old path names nothing.
  QList<OpenDocumentRef> following;
  if (const auto identity = FolderReader::IdentityOf(oldPath); identity && hooks.openDocuments) {
    for (const OpenDocumentRef &document : hooks.openDocuments()) {
      if (FolderReader::IdentityOf(document.path) == identity)
        following.append(document);
    }
  }
  const QByteArray from = QFile::encodeName(oldPath);
  // Silent only when no open document matched. With a match, a file that has vanished since goes
  // on to the rename, whose failure is shown.
  if (following.isEmpty() && !entryExists(from))
    return false;
  if (renameNoReplace(from, QFile::encodeName(newPath)) != 0) {
    ShowLastError(renameErrorCaption());
    return false;
  }
  for (const OpenDocumentRef &document : std::as_const(following)) {
    if (document.followRename)
      document.followRename(newPath);
  }
  return true;
}

} // namespace FileOperations
