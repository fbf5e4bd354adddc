// CFileTreeWnd's items and paths: the path an item's labels make, whether a
// name is exact or only its bytes are known, a renamed item's new label, and
// finding, removing and guarding items across changes to the tree.
// Part of CFileTreeWnd (see filetreewnd.h); user-interface thread only.

#include "filebrowser/filetreewndinternal.h"

#include <QFile>
#include <QFileInfo>

QString CFileTreeWnd::PathOfItem(const QTreeWidgetItem *item) const
{
  if (!item)
    return QString();
  QStringList labels;
  for (const QTreeWidgetItem *level = item; level; level = level->parent())
    labels.prepend(level->text(0));
  QString path = labels.takeFirst();
  for (const QString &label : std::as_const(labels))
    path = FolderReader::JoinPath(path, label);
  return withoutTrailingSlashes(path);
}

bool CFileTreeWnd::IsUnderRoot(const QString &path) const
{
  const QString target = withoutTrailingSlashes(path);
  for (int i = 0; i < topLevelItemCount(); ++i) {
    const QString label = topLevelItem(i)->text(0);
    if (!label.isEmpty() && target.startsWith(label))
      return QFileInfo(target).isDir();
  }
  return false;
}

bool CFileTreeWnd::ItemPathIsExact(const QTreeWidgetItem *item) const
{
  for (const QTreeWidgetItem *level = item; level; level = level->parent()) {
    if (level->data(0, InexactNameRole).toBool())
      return false;
  }
  return true;
}

QByteArray CFileTreeWnd::NativePathOfInexactItem(const QTreeWidgetItem *item) const
{
  if (!item || !item->parent() || !ItemPathIsExact(item->parent()))
    return QByteArray();
  const QByteArray name = item->data(0, NativeNameRole).toByteArray();
  if (name.isEmpty())
    return QByteArray();
  QByteArray folder = QFile::encodeName(PathOfItem(item->parent()));
  if (!folder.endsWith('/'))
    folder += '/';
  return folder + name;
}

void CFileTreeWnd::setRenamedLabel(QTreeWidgetItem *item, const QString &name, const QString &newPath)
{
  // A root item's label is its whole path.
  item->setText(0, item->parent() ? name : newPath);
  item->setData(0, InexactNameRole, QVariant());
  item->setData(0, NativeNameRole, QVariant());
  if (!item->parent() && !m_rootPath.isEmpty())
    m_rootPath = newPath + QLatin1Char('/');
  // A folder whose name was not exact showed nothing; now it can.
  if (isFolderItem(item) && item->childCount() == 0) {
    if (item->isExpanded())
      FillFolderItem(item, newPath);
    else if (FolderHasEntries(newPath))
      addPlaceholder(item);
  }
}

bool CFileTreeWnd::isPlaceholder(const QTreeWidgetItem *item)
{
  return item && item->data(0, PlaceholderRole).toBool();
}

bool CFileTreeWnd::isFolderItem(const QTreeWidgetItem *item)
{
  return item && item->data(0, FolderRole).toBool();
}

QTreeWidgetItem *CFileTreeWnd::childNamed(QTreeWidgetItem *parent, const QString &name) const
{
  const int count = parent ? parent->childCount() : topLevelItemCount();
  for (int i = 0; i < count; ++i) {
    QTreeWidgetItem *child = parent ? parent->child(i) : topLevelItem(i);
    if (!isPlaceholder(child) && child->text(0) == name)
      return child;
  }
  return nullptr;
}

void CFileTreeWnd::RemoveItem(QTreeWidgetItem *item)
{
  if (!item)
    return;
  QTreeWidgetItem *parent = item->parent();
  if (parent) {
    parent->removeChild(item);
  } else {
    takeTopLevelItem(indexOfTopLevelItem(item));
  }
  delete item;
  endReadsOfRemovedItems();
}

QPersistentModelIndex CFileTreeWnd::persistentIndexOf(QTreeWidgetItem *item) const
{
  return item ? QPersistentModelIndex(indexFromItem(item)) : QPersistentModelIndex();
}

QTreeWidgetItem *CFileTreeWnd::itemOf(const QPersistentModelIndex &index) const
{
  return index.isValid() ? itemFromIndex(index) : nullptr;
}
