#pragma once
// The file browser's operations on the file system: open with the desktop's
// default application, print, create a folder or an empty file, delete for
// good, rename (open documents following their file). Each reports its own
// failures the way the program does: the error box with the system's text,
// a message, or silence where the design says so.
//
// Paths are absolute texts whose names are exact (see folderreader.h); the
// callers refuse inexact ones before coming here. User-interface thread.

#include <QList>
#include <QString>

#include <functional>

class QObject;

// An open source document, as the file browser sees it: its path and how to
// make it follow its file to a new name.
struct OpenDocumentRef
{
  QString path;
  // The document's path and title become the new path's; the path joins the
  // recent-file list.
  std::function<void(const QString &newPath)> followRename;
};

// What the file browser needs from the rest of the program.
struct FileBrowserHooks
{
  // Opens a file as a document (an open one is activated); folders ignored.
  std::function<void(const QString &path)> openInEditor;
  // The open source documents, in document-manager order.
  std::function<QList<OpenDocumentRef>()> openDocuments;
};

namespace FileOperations {

// The shell's result codes for what can go wrong when a file is handed to
// another program; above 32 is success.
enum ShellResult : int {
  ShellOk = 42,
  ShellFileNotFound = 2,
  ShellNoAssociation = 31,
};

// The text for a result from 0 to 32, empty for success and for codes
// without a text.
QString ShellExecuteErrorText(int result);
// Shows that text with ShowAppMessage; nothing when it is empty.
void ShowShellExecuteError(int result);

// Hands `path` (file or folder) to the desktop's default application.
// ShellOk, ShellFileNotFound when nothing is there, else ShellNoAssociation.
int OpenWithDefaultApplication(const QString &path);

// Prints the file with the desktop's print command (`lp`, found on PATH),
// started in the background. ShellNoAssociation when there is none or it
// cannot start. When it ends in failure, its own error text is shown.
// The message is only shown while `context` lives; the command itself runs
// on when `context` goes.
int PrintFile(const QString &path, QObject *context);

// The first "New File<n>.txt" (n = 1, 2, ...) that names nothing in `folder`
// (broken links count as something); gaps are reused.
QString FreeNewFileName(const QString &folder);

// Creates the folder; on failure shows the error box (empty caption).
bool CreateFolder(const QString &path);
// Creates an empty file that must not exist yet; on failure the error box.
bool CreateEmptyFile(const QString &path);

// Deletes `path` for good: a file or link by itself (a link's target is
// left alone), a folder with everything in it, links inside not followed.
// The root folder "/" and relative paths are refused. False when nothing
// was there, it was refused or anything failed; reports nothing.
bool DeletePath(const QString &path);

// Renames `oldPath` to `newPath`, refusing to replace an existing entry.
// Every open document whose file is the same file as `oldPath` (device and
// inode, taken before the rename) follows it. A failure shows the error
// box "Unable to rename the file" once; when nothing is at `oldPath` it
// reports nothing. True when the rename was done.
bool RenameFile(const QString &oldPath, const QString &newPath, const FileBrowserHooks &hooks);

// The caption of the rename failure.
QString renameErrorCaption();

// Renames the entry whose name is not valid UTF-8 at the native path `from`
// (its folder's part is exact) to `newPath`, refusing to replace an existing
// entry; a failure shows the error box "Unable to rename the file". True
// when the rename was done.
bool RenameNativeEntry(const QByteArray &from, const QString &newPath);

// Opening a file at the native path `path` whose name is not valid UTF-8
// (so that no text can name it): says so, naming it with its odd bytes
// escaped, and offers to rename it to a UTF-8 name (RawFileName::proposed).
// The new path when the user agreed and the rename was done; empty when the
// user declined or the rename failed (told). Shows a message box.
QString OfferRenameOfInexactName(const QByteArray &path);

} // namespace FileOperations
