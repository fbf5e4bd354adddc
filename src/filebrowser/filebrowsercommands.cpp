/*
 * Carries out the file browser's commands on the entry at the pane's context path. install puts
 * the handlers in the registry and points the pane's own menus at that registry, so a menu choice
 * goes from pane to registry to one of the functions here. These read the context path, check that
 * it names the entry exactly, call FileOperations, and update the tree after a success. Those that
 * open a dialog watch the pane with a QPointer, since it may be gone when the dialog returns.
 */
#include "filebrowser/filebrowsercommands.h"

#include "core/commandids.h"
#include "core/commandregistry.h"
#include "filebrowser/filebrowserdockpane.h"
#include "filebrowser/filetreewnd.h"
#include "filebrowser/folderreader.h"
#include "filebrowser/newfoldernamedlg.h"
#include "ui/messagebox.h"

#include <QFileInfo>
#include <QPointer>

#include <cerrno>

namespace FileBrowserCommands {

namespace {

using H = CommandRegistry::Handler;

// QFileInfo follows symbolic links, so a link to a folder counts as a folder here, though
// deleteQuestion words it as a file.
bool isFolder(const QString &path)
{
  return !path.isEmpty() && QFileInfo(path).isDir();
}

// A path whose text is not the entry's own name would reach another entry,
// or none: refuse it with the system's word for it.
bool refusedAsInexact(const CFileBrowserDockPane *pane, const QString &caption = QString())
{
  if (pane->contextPathIsExact())
    return false;
  ShowSystemError(caption, EILSEQ);
  return true;
}

void openEntry(CFileBrowserDockPane *pane)
{
  const QString path = pane->contextPath();
  if (!pane->contextPathIsExact()) {
    // An inexact entry is left to the tree, which works from the item, not the path text. With no
    // item there is nothing else to go by, so the error is shown.
    if (QTreeWidgetItem *item = pane->contextItem())
      pane->tree()->OpenInexactItem(item);
    else
      refusedAsInexact(pane);
    return;
  }
  // Folders go to the default application and files to the editor hook; if that hook was not set,
  // opening a file does nothing.
  if (isFolder(path))
    FileOperations::ShowShellExecuteError(FileOperations::OpenWithDefaultApplication(path));
  else if (pane->tree()->hooks().openInEditor)
    pane->tree()->hooks().openInEditor(path);
}

void openWithDefaultApplication(CFileBrowserDockPane *pane)
{
  if (refusedAsInexact(pane))
    return;
  FileOperations::ShowShellExecuteError(FileOperations::OpenWithDefaultApplication(pane->contextPath()));
}

void newFolder(CFileBrowserDockPane *pane)
{
  const QString folder = pane->contextPath();
  if (!isFolder(folder)) {
    ShowAppMessage(QStringLiteral("Invalid Operation!"));
    return;
  }
  if (refusedAsInexact(pane))
    return;
  QPointer<CFileBrowserDockPane> guard(pane);
  CNewFolderNameDlg dialog(pane->window());
  // `guard` is tested after the dialog and again after the folder is made, because the pane is
  // touched once more below.
  if (dialog.exec() != QDialog::Accepted || !guard)
    return;
  const QString name = dialog.folderName();
  // A name with "/" would make the folder somewhere else.
  if (!FolderReader::IsValidEntryName(name)) {
    // "." and ".." already exist in every folder, hence EEXIST; other unusable names, such as
    // "a/b", give EINVAL.
    ShowSystemError(QString(), name == QLatin1String(".") || name == QLatin1String("..") ? EEXIST : EINVAL);
    return;
  }
  const QString path = FolderReader::JoinPath(folder, name);
  if (FileOperations::CreateFolder(path) && guard)
    pane->AddCreatedEntry(path);
}

// On a folder the file is made inside it, on a file beside it. An empty parent means there is no
// place to create it.
void newFile(CFileBrowserDockPane *pane)
{
  const QString context = pane->contextPath();
  const QString folder = isFolder(context) ? context : FolderReader::ParentFolder(context);
  if (folder.isEmpty()) {
    ShowAppMessage(QStringLiteral("File creation error!"));
    return;
  }
  // Beside a file only the folder's name has to be exact.
  QTreeWidgetItem *item = pane->contextItem();
  // If the context is the folder itself, or has no item, the context path is what must be exact;
  // otherwise the parent item is checked. A file with an inexact name can therefore still get a
  // new neighbour.
  const bool folderExact = folder == context || !item ? pane->contextPathIsExact()
                                                       : pane->tree()->ItemPathIsExact(item->parent());
  if (!folderExact) {
    ShowSystemError(QString(), EILSEQ);
    return;
  }
  const QString path = FileOperations::FreeNewFileName(folder);
  if (FileOperations::CreateEmptyFile(path))
    pane->AddCreatedEntry(path);
}

void deleteEntry(CFileBrowserDockPane *pane)
{
  const QString path = pane->contextPath();
  QPointer<CFileBrowserDockPane> guard(pane);
  if (ShowAppMessage(deleteQuestion(path)) == AppMessageCancel || !guard)
    return;
  if (refusedAsInexact(pane))
    return;
  // The item leaves the tree only after the deletion succeeded, so a failed one stays visible.
  if (FileOperations::DeletePath(path))
    pane->tree()->RemoveItem(pane->contextItem());
}

void print(CFileBrowserDockPane *pane)
{
  const QString path = pane->contextPath();
  if (isFolder(path))
    return;
  if (refusedAsInexact(pane))
    return;
  FileOperations::ShowShellExecuteError(FileOperations::PrintFile(path, pane));
}

} // namespace

// A link to a folder gets the file wording, because the question then concerns the link and not a
// folder with contents.
QString deleteQuestion(const QString &path)
{
  const QFileInfo info(path);
  if (info.isDir() && !info.isSymLink())
    return QStringLiteral("Do you really need to delete the folder, %1, and it's contents?").arg(path);
  return QStringLiteral("Do you really need to delete the file, %1?").arg(path);
}

void install(CommandRegistry &registry, CFileBrowserDockPane *pane, FileBrowserHooks hooks)
{
  if (!pane)
    return;
  pane->tree()->setHooks(std::move(hooks));
  pane->setCommandRunner([&registry](int id) { registry.run(id); });

  // The handlers can stay in the registry after the pane is destroyed; the QPointer then reads
  // null and they do nothing.
  const QPointer<CFileBrowserDockPane> target(pane);
  // Wraps a plain function as a handler that ignores the command id. It takes a function pointer,
  // so a lambda passed to it, like the one for Rename, must capture nothing.
  const auto on = [target](void (*action)(CFileBrowserDockPane *)) {
    return H{[target, action](int) {
               if (target)
                 action(target);
             },
             {}, {}};
  };
  // One handler serves the whole preset range, so it passes the id on for the tree to tell which
  // preset was chosen.
  registry.addRange(CommandId::FilterPresetFirst, CommandId::FilterPresetLast, H{[target](int id) {
                                                                                   if (target)
                                                                                     target->tree()->ApplyPreset(id);
                                                                                 },
                                                                                 {}, {}});
  registry.add(CommandId::FileBrowserOpen, on(openEntry));
  registry.add(CommandId::FileBrowserOpenWithDefault, on(openWithDefaultApplication));
  registry.add(CommandId::FileBrowserNewFolder, on(newFolder));
  registry.add(CommandId::FileBrowserNewFile, on(newFile));
  registry.add(CommandId::FileBrowserRename, on([](CFileBrowserDockPane *p) { p->BeginRenameContextItem(); }));
  registry.add(CommandId::FileBrowserDelete, on(deleteEntry));
  registry.add(CommandId::FileBrowserPrint, on(print));
}

} // namespace FileBrowserCommands
