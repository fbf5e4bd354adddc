// CFileTreeWnd's loading: the roots, and a folder's entries read on a worker
// thread and added in slices so that the event loop runs in between; the
// reads under way, their cancelling, the icons and the busy cursor.
// Part of CFileTreeWnd (see filetreewnd.h); user-interface thread only,
// except the folder read itself (FolderReader::Read on the thread pool).

#include "filebrowser/filetreewndinternal.h"
#include "core/wildcardmatch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Adding items stops after this long so that the event loop runs in
// between; the rest follows in the next slice.
constexpr int SliceMs = 25;
// The clock is read only between batches, so a slice can run past SliceMs by the time one batch
// takes.
constexpr int ItemsPerBatch = 256;

} // namespace

// Replaces the whole tree by one item for root, or by the drives when root is empty. m_rootPath
// ends with "/" in the first case and is empty in the second. True means the reading has been
// started, not that the entries are there.
bool CFileTreeWnd::LoadTree(const QString &root)
{
  if (isRenaming())
    endRename();
  if (root.isEmpty()) {
    if (!LoadDriveRoots())
      return false;
    m_rootPath.clear();
    return true;
  }
  cancelAllFills();
  clear();
  m_rootPath = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
  QTreeWidgetItem *item = InsertPathItem(nullptr, root);
  // A root taken from an item whose name is not exact cannot be read by its text.
  if (root == m_currentPath && !m_currentPathExact)
    item->setData(0, InexactNameRole, true);
  FillFolderItem(item, root);
  return true;
}

bool CFileTreeWnd::LoadDriveRoots()
{
  cancelAllFills();
  clear();
  const QFileInfoList drives = QDir::drives();
  if (drives.isEmpty()) {
    m_errorText = QStringLiteral("Error Getting Logical DriveStrings!");
    return false;
  }
  for (const QFileInfo &drive : drives) {
    const QString path = drive.absoluteFilePath();
    if (QTreeWidgetItem *item = InsertPathItem(nullptr, path)) {
      if (FolderHasEntries(path))
        addPlaceholder(item);
    }
  }
  return true;
}

// Below a parent the label is the last part of the path: "/usr/share" becomes "share". A top-level
// item keeps its whole path, because PathOfItem builds a path by joining the labels from the top
// down.
QTreeWidgetItem *CFileTreeWnd::InsertPathItem(QTreeWidgetItem *parent, const QString &path)
{
  QString label = withoutTrailingSlashes(path);
  if (parent)
    label = label.mid(label.lastIndexOf(QLatin1Char('/')) + 1);
  const QFileInfo info(path);
  QTreeWidgetItem *item = makeItem(label, info.isDir(), QByteArray(), false);
  if (!parent && info.isRoot())
    item->setIcon(0, m_driveIcon);
  else if (!info.isDir())
    item->setIcon(0, fileIcon(path));
  if (parent)
    parent->addChild(item);
  else
    addTopLevelItem(item);
  return item;
}

bool CFileTreeWnd::FolderHasEntries(const QString &path)
{
  return FolderReader::HasEntries(path);
}

// Starts a read and returns; onListingReady and insertSlice do the rest later and emit
// folderFilled at the end. Until the listing is there the item keeps its old children.
void CFileTreeWnd::FillFolderItem(QTreeWidgetItem *item, const QString &path)
{
  if (!item)
    return;
  // An item has at most one read: a new one replaces the old, and a reveal waiting for the old one
  // ends as not found.
  cancelFill(item);
  if (!ItemPathIsExact(item)) {
    // Its text names another entry or none: show nothing rather than guess.
    clearChildren(item);
    emit folderFilled(item);
    return;
  }
  const quint64 id = ++m_nextRequest;
  auto fill = std::make_shared<Fill>();
  fill->index = persistentIndexOf(item);
  fill->path = path;
  // The id is kept both here and as the key in m_fills. Later steps go on only while the two
  // agree; 0 stands for no read.
  item->setData(0, RequestRole, id);

  fill->watcher = new QFutureWatcher<FolderListing>(this);
  connect(fill->watcher, &QFutureWatcherBase::finished, this, [this, id] { onListingReady(id); });
  const QStringList patterns = SplitFilterPatterns(m_filterPatterns);
  // The worker gets its own copies of the path and patterns and shares the cancel flag, so it
  // touches neither the widget nor the Fill, and the flag outlives a Fill dropped early.
  fill->watcher->setFuture(QtConcurrent::run([path, patterns, cancel = fill->cancel] {
    return FolderReader::Read(path, patterns, cancel.get());
  }));
  // Adding the fill after setFuture is early enough: the watcher reports through the event loop,
  // so onListingReady cannot run before this method returns.
  m_fills.insert(id, fill);
  updateBusyCursor();
}

void CFileTreeWnd::onListingReady(quint64 id)
{
  const std::shared_ptr<Fill> fill = m_fills.value(id);
  if (!fill)
    return;
  QTreeWidgetItem *item = itemOf(fill->index);
  // The item was removed, or a newer read has put its own id there; this listing is dropped.
  if (!item || item->data(0, RequestRole).toULongLong() != id) {
    finishFill(id);
    return;
  }
  fill->listing = fill->watcher->result();
  // The watcher is the sender of the signal being handled, so it must not be deleted on the spot.
  // The null tells finishFill that it is dealt with.
  fill->watcher->deleteLater();
  fill->watcher = nullptr;
  clearChildren(item);
  m_ready.append(id);
  insertSlice();
}

// Serves m_ready in order, finishing one folder before the next. nextFolder and nextFile remember
// where the last batch ended; folders come first and files fill up the batch. With 300 folders and
// 10 files, the first batch holds 256 folders and the second 44 folders and the 10 files.
void CFileTreeWnd::insertSlice()
{
  QElapsedTimer clock;
  clock.start();
  while (!m_ready.isEmpty() && clock.elapsed() < SliceMs) {
    const quint64 id = m_ready.first();
    const std::shared_ptr<Fill> fill = m_fills.value(id);
    QTreeWidgetItem *item = fill ? itemOf(fill->index) : nullptr;
    if (!item || item->data(0, RequestRole).toULongLong() != id) {
      // finishFill also takes the id out of m_ready; otherwise the loop would meet the same id
      // again.
      finishFill(id);
      continue;
    }
    QList<QTreeWidgetItem *> batch;
    batch.reserve(ItemsPerBatch);
    const FolderListing &listing = fill->listing;
    while (batch.size() < ItemsPerBatch && fill->nextFolder < listing.folders.size()) {
      const FolderEntry &entry = listing.folders.at(fill->nextFolder++);
      batch.append(makeItem(entry.name, true, entry.raw, entry.hasEntries));
    }
    while (batch.size() < ItemsPerBatch && fill->nextFile < listing.files.size()) {
      const FolderEntry &entry = listing.files.at(fill->nextFile++);
      QTreeWidgetItem *child = makeItem(entry.name, false, entry.raw, false);
      child->setIcon(0, fileIcon(FolderReader::JoinPath(fill->path, entry.name)));
      batch.append(child);
    }
    item->addChildren(batch);
    // An empty listing gets here on its first pass, so folderFilled is emitted for it too.
    if (fill->nextFolder == listing.folders.size() && fill->nextFile == listing.files.size()) {
      // The read is closed before the signal, so a slot finds the item idle and may fill it again.
      // After the signal only the id is used, as a slot may have removed the item.
      item->setData(0, RequestRole, 0);
      finishFill(id);
      emit folderFilled(item);
      if (m_reveal && m_reveal->awaiting == id)
        stepReveal();
    }
  }
  if (!m_ready.isEmpty())
    m_sliceTimer->start();
  updateBusyCursor();
}

// Ends a read, whether completed or given up. A second call for the same id finds nothing to take
// and is harmless. The item's RequestRole is left alone; a caller that keeps the item resets it.
void CFileTreeWnd::finishFill(quint64 id)
{
  const std::shared_ptr<Fill> fill = m_fills.take(id);
  m_ready.removeAll(id);
  if (fill) {
    fill->cancel->store(true);
    if (fill->watcher) {
      // Setting the flag only asks the worker to stop. Disconnecting keeps its late result from
      // reaching onListingReady.
      fill->watcher->disconnect(this);
      fill->watcher->deleteLater();
      fill->watcher = nullptr;
    }
  }
  updateBusyCursor();
}

void CFileTreeWnd::cancelFill(QTreeWidgetItem *item)
{
  const quint64 id = item->data(0, RequestRole).toULongLong();
  if (id == 0)
    return;
  item->setData(0, RequestRole, 0);
  finishFill(id);
  if (m_reveal && m_reveal->awaiting == id)
    finishReveal(false);
}

void CFileTreeWnd::cancelAllFills()
{
  // A copy of the keys, because finishFill removes from m_fills during the loop.
  const QList<quint64> ids = m_fills.keys();
  for (quint64 id : ids)
    finishFill(id);
  if (m_reveal)
    finishReveal(false);
}

// The order matters: the persistent indexes of reads further down become invalid only when the
// items have left the tree, and endReadsOfRemovedItems goes by that.
void CFileTreeWnd::clearChildren(QTreeWidgetItem *item)
{
  const QList<QTreeWidgetItem *> children = item->takeChildren();
  qDeleteAll(children);
  endReadsOfRemovedItems();
}

// Reads under way for items that are gone end here.
void CFileTreeWnd::endReadsOfRemovedItems()
{
  const QList<quint64> ids = m_fills.keys();
  for (quint64 id : ids) {
    if (!m_fills.value(id)->index.isValid()) {
      finishFill(id);
      if (m_reveal && m_reveal->awaiting == id)
        finishReveal(false);
    }
  }
}

// An empty child makes the folder expandable before its contents are known. onListingReady clears
// it away with the other children, and childNamed passes over it.
void CFileTreeWnd::addPlaceholder(QTreeWidgetItem *item)
{
  auto *placeholder = new QTreeWidgetItem;
  placeholder->setData(0, PlaceholderRole, true);
  placeholder->setFlags(Qt::ItemIsEnabled);
  item->addChild(placeholder);
}

// The item has no parent yet; the caller must add it to the tree. A non-empty nativeName marks the
// name as inexact.
QTreeWidgetItem *CFileTreeWnd::makeItem(const QString &label, bool folder, const QByteArray &nativeName, bool hasEntries)
{
  auto *item = new QTreeWidgetItem;
  item->setText(0, label);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  if (folder) {
    item->setData(0, FolderRole, true);
    item->setIcon(0, m_folderIcon);
  }
  if (!nativeName.isEmpty()) {
    item->setData(0, InexactNameRole, true);
    item->setData(0, NativeNameRole, nativeName);
  }
  if (folder && hasEntries)
    addPlaceholder(item);
  return item;
}

// The key is the suffix with its case, so "TXT" and "txt" are looked up separately. Files without
// a suffix share the icon of the first one met.
QIcon CFileTreeWnd::fileIcon(const QString &path)
{
  // One lookup per kind of name: the provider may look into the file.
  const QString suffix = QFileInfo(path).suffix();
  auto it = m_fileIcons.constFind(suffix);
  if (it == m_fileIcons.constEnd()) {
    QIcon icon = m_iconProvider->icon(QFileInfo(path));
    if (icon.isNull())
      icon = m_iconProvider->icon(QFileIconProvider::File);
    it = m_fileIcons.insert(suffix, icon);
  }
  return *it;
}

void CFileTreeWnd::updateBusyCursor()
{
  if (m_fills.isEmpty())
    viewport()->unsetCursor();
  else
    viewport()->setCursor(Qt::BusyCursor);
}

bool CFileTreeWnd::isBusy() const
{
  return !m_fills.isEmpty() || m_reveal != nullptr;
}
