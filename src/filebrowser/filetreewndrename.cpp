// CFileTreeWnd's rename: the label edited in place, and the rename on disk
// it asks for when the edit ends (by the name's text, or by its bytes when
// the name is not UTF-8); the label changes only when that succeeded.
// Part of CFileTreeWnd (see filetreewnd.h); user-interface thread only.

#include "filebrowser/filetreewndinternal.h"
#include "ui/messagebox.h"

#include <cerrno>

void CFileTreeWnd::BeginRename(QTreeWidgetItem *item, const QString &oldPath)
{
  if (!item || isPlaceholder(item))
    return;
  if (isRenaming())
    endRename();
  m_renameItem = persistentIndexOf(item);
  m_renamePath = oldPath;
  m_renameCommitPending = false;
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  setCurrentItem(item);
  setFocus();
  editItem(item, 0);
}

void CFileTreeWnd::endRename()
{
  if (QTreeWidgetItem *item = itemOf(m_renameItem))
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  m_renameItem = QPersistentModelIndex();
  m_renamePath.clear();
  m_renameCommitPending = false;
}

void CFileTreeWnd::commitRename(const QPersistentModelIndex &index, const QString &text)
{
  if (!m_renameItem.isValid() || index != m_renameItem)
    return;
  QTreeWidgetItem *item = itemOf(index);
  const QString oldPath = m_renamePath;
  endRename();
  if (!item || text.isEmpty())
    return;
  const QString caption = FileOperations::renameErrorCaption();
  const QString folder = FolderReader::ParentFolder(oldPath);
  if (folder.isEmpty()) {
    // The root of the file system cannot be renamed.
    ShowSystemError(caption, EBUSY);
    return;
  }
  // A name that is not UTF-8 is renamed by its bytes.
  const QByteArray native = NativePathOfInexactItem(item);
  if (!ItemPathIsExact(item) && native.isEmpty()) {
    ShowSystemError(caption, EILSEQ);
    return;
  }
  const QString oldName = oldPath.mid(oldPath.lastIndexOf(QLatin1Char('/')) + 1);
  QString name = text;
  // A root item is edited as its whole path; a path in the same folder
  // names the new name.
  if (!item->parent() && name.contains(QLatin1Char('/')) && FolderReader::ParentFolder(name) == folder) {
    name = withoutTrailingSlashes(name);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
  }
  if (name == oldName)
    return;
  if (!FolderReader::IsValidEntryName(name)) {
    // A name with "/" would move the entry elsewhere; refuse it.
    ShowSystemError(caption, EINVAL);
    return;
  }
  const QString newPath = FolderReader::JoinPath(folder, name);
  // The item may go while the error box is open; look it up again after.
  const QPersistentModelIndex guard = index;
  const bool renamedOnDisk = native.isEmpty() ? FileOperations::RenameFile(oldPath, newPath, m_hooks)
                                              : FileOperations::RenameNativeEntry(native, newPath);
  if (!renamedOnDisk)
    return;
  if (QTreeWidgetItem *renamed = itemOf(guard))
    setRenamedLabel(renamed, name, newPath);
}
