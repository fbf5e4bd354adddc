#include "filebrowser/filetreewnd.h"

#include "core/commandids.h"
#include "core/wildcardmatch.h"
#include "filebrowser/folderreader.h"
#include "ui/messagebox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLineEdit>
#include <QStandardPaths>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>

namespace {

// Adding items stops after this long so that the event loop runs in
// between; the rest follows in the next slice.
constexpr int SliceMs = 25;
constexpr int ItemsPerBatch = 256;

QString withoutTrailingSlashes(QString path)
{
  while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
    path.chop(1);
  return path;
}

// Hands the edited label back to the tree instead of writing it: the label
// changes only when the rename on disk succeeded.
class RenameDelegate : public QStyledItemDelegate
{
public:
  RenameDelegate(QObject *parent, std::function<void(const QModelIndex &, const QString &)> commit)
    : QStyledItemDelegate(parent), m_commit(std::move(commit))
  {
  }

  void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
  {
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
      m_commit(index, edit->text());
  }

private:
  std::function<void(const QModelIndex &, const QString &)> m_commit;
};

} // namespace

struct CFileTreeWnd::Fill
{
  QPersistentModelIndex index;
  QString path;
  std::shared_ptr<std::atomic_bool> cancel = std::make_shared<std::atomic_bool>(false);
  QFutureWatcher<FolderListing> *watcher = nullptr;
  FolderListing listing;
  qsizetype nextFolder = 0;
  qsizetype nextFile = 0;
};

struct CFileTreeWnd::Reveal
{
  QString path;
  QStringList components;
  int next = 0;
  QPersistentModelIndex level; // invalid: the root level
  quint64 awaiting = 0;
};

CFileTreeWnd::CFileTreeWnd(QWidget *parent)
  : QTreeWidget(parent), m_filterPatterns(QStringLiteral("*.*")), m_iconProvider(new QFileIconProvider)
{
  setObjectName(QStringLiteral("FileTree%1").arg(ControlId));
  setColumnCount(1);
  setHeaderHidden(true);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setExpandsOnDoubleClick(true);
  setContextMenuPolicy(Qt::CustomContextMenu);
  // The expand arrows are drawn in the window text colour, which the dark
  // theme makes white: on the tree's white base they would vanish.
  QPalette colours = palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    colours.setColor(group, QPalette::WindowText, colours.color(group, QPalette::Text));
  setPalette(colours);

  m_folderIcon = m_iconProvider->icon(QFileIconProvider::Folder);
  m_folderOpenIcon = QIcon::fromTheme(QStringLiteral("folder-open"), style()->standardIcon(QStyle::SP_DirOpenIcon));
  if (m_folderOpenIcon.isNull())
    m_folderOpenIcon = m_folderIcon;
  m_driveIcon = m_iconProvider->icon(QFileIconProvider::Drive);

  auto *delegate = new RenameDelegate(this, [this](const QModelIndex &index, const QString &text) {
    m_renameCommitPending = true;
    // After the editor has closed: the rename may show a modal error box.
    QMetaObject::invokeMethod(
      this, [this, index = QPersistentModelIndex(index), text] { commitRename(index, text); }, Qt::QueuedConnection);
  });
  setItemDelegate(delegate);
  connect(delegate, &QAbstractItemDelegate::closeEditor, this, [this] {
    if (!m_renameCommitPending)
      endRename();
  });

  m_sliceTimer = new QTimer(this);
  m_sliceTimer->setSingleShot(true);
  m_sliceTimer->setInterval(0);
  connect(m_sliceTimer, &QTimer::timeout, this, &CFileTreeWnd::insertSlice);

  connect(this, &QTreeWidget::itemExpanded, this, &CFileTreeWnd::onItemExpanded);
  connect(this, &QTreeWidget::itemCollapsed, this, &CFileTreeWnd::onItemCollapsed);
  connect(this, &QTreeWidget::itemClicked, this, &CFileTreeWnd::onItemClicked);
  connect(this, &QTreeWidget::itemDoubleClicked, this, &CFileTreeWnd::onItemDoubleClicked);
}

CFileTreeWnd::~CFileTreeWnd()
{
  m_reveal.reset();
  for (const auto &fill : std::as_const(m_fills))
    fill->cancel->store(true);
}

void CFileTreeWnd::setHooks(FileBrowserHooks hooks)
{
  m_hooks = std::move(hooks);
}

// --- Loading -------------------------------------------------------------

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

void CFileTreeWnd::FillFolderItem(QTreeWidgetItem *item, const QString &path)
{
  if (!item)
    return;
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
  item->setData(0, RequestRole, id);

  fill->watcher = new QFutureWatcher<FolderListing>(this);
  connect(fill->watcher, &QFutureWatcherBase::finished, this, [this, id] { onListingReady(id); });
  const QStringList patterns = SplitFilterPatterns(m_filterPatterns);
  fill->watcher->setFuture(QtConcurrent::run([path, patterns, cancel = fill->cancel] {
    return FolderReader::Read(path, patterns, cancel.get());
  }));
  m_fills.insert(id, fill);
  updateBusyCursor();
}

void CFileTreeWnd::onListingReady(quint64 id)
{
  const std::shared_ptr<Fill> fill = m_fills.value(id);
  if (!fill)
    return;
  QTreeWidgetItem *item = itemOf(fill->index);
  if (!item || item->data(0, RequestRole).toULongLong() != id) {
    finishFill(id);
    return;
  }
  fill->listing = fill->watcher->result();
  fill->watcher->deleteLater();
  fill->watcher = nullptr;
  clearChildren(item);
  m_ready.append(id);
  insertSlice();
}

void CFileTreeWnd::insertSlice()
{
  QElapsedTimer clock;
  clock.start();
  while (!m_ready.isEmpty() && clock.elapsed() < SliceMs) {
    const quint64 id = m_ready.first();
    const std::shared_ptr<Fill> fill = m_fills.value(id);
    QTreeWidgetItem *item = fill ? itemOf(fill->index) : nullptr;
    if (!item || item->data(0, RequestRole).toULongLong() != id) {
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
    if (fill->nextFolder == listing.folders.size() && fill->nextFile == listing.files.size()) {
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

void CFileTreeWnd::finishFill(quint64 id)
{
  const std::shared_ptr<Fill> fill = m_fills.take(id);
  m_ready.removeAll(id);
  if (fill) {
    fill->cancel->store(true);
    if (fill->watcher) {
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
  const QList<quint64> ids = m_fills.keys();
  for (quint64 id : ids)
    finishFill(id);
  if (m_reveal)
    finishReveal(false);
}

void CFileTreeWnd::clearChildren(QTreeWidgetItem *item)
{
  const QList<QTreeWidgetItem *> children = item->takeChildren();
  qDeleteAll(children);
  // Reads under way for anything that went with them end here.
  const QList<quint64> ids = m_fills.keys();
  for (quint64 id : ids) {
    if (!m_fills.value(id)->index.isValid()) {
      finishFill(id);
      if (m_reveal && m_reveal->awaiting == id)
        finishReveal(false);
    }
  }
}

void CFileTreeWnd::addPlaceholder(QTreeWidgetItem *item)
{
  auto *placeholder = new QTreeWidgetItem;
  placeholder->setData(0, PlaceholderRole, true);
  placeholder->setFlags(Qt::ItemIsEnabled);
  item->addChild(placeholder);
}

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

// --- Expansion and clicks -------------------------------------------------

void CFileTreeWnd::onItemExpanded(QTreeWidgetItem *item)
{
  if (isPlaceholder(item) || !isFolderItem(item))
    return;
  if (item->parent() || !QFileInfo(PathOfItem(item)).isRoot())
    item->setIcon(0, m_folderOpenIcon);
  // A read already under way (a root just loaded) is fresh enough.
  if (m_fills.contains(item->data(0, RequestRole).toULongLong()))
    return;
  FillFolderItem(item, PathOfItem(item));
}

void CFileTreeWnd::onItemCollapsed(QTreeWidgetItem *item)
{
  if (isPlaceholder(item) || !isFolderItem(item))
    return;
  if (item->parent() || !QFileInfo(PathOfItem(item)).isRoot())
    item->setIcon(0, m_folderIcon);
  cancelFill(item);
  clearChildren(item);
  addPlaceholder(item);
}

void CFileTreeWnd::onItemClicked(QTreeWidgetItem *item)
{
  m_currentPath = PathOfItem(item);
  m_currentPathExact = ItemPathIsExact(item);
}

void CFileTreeWnd::onItemDoubleClicked(QTreeWidgetItem *item)
{
  if (isPlaceholder(item))
    return;
  const QString path = PathOfItem(item);
  // A folder only opens or closes, as the double click does anyway.
  if (QFileInfo(path).isDir())
    return;
  if (!ItemPathIsExact(item)) {
    OpenInexactItem(item);
    return;
  }
  if (m_hooks.openInEditor)
    m_hooks.openInEditor(path);
}

void CFileTreeWnd::OpenInexactItem(QTreeWidgetItem *item)
{
  // Its name is not UTF-8: no text reaches it, but a rename can.
  const QByteArray native = NativePathOfInexactItem(item);
  if (native.isEmpty() || isFolderItem(item)) {
    ShowSystemError(QString(), EILSEQ);
    return;
  }
  const QPersistentModelIndex guard = persistentIndexOf(item);
  const QString renamed = FileOperations::OfferRenameOfInexactName(native);
  if (renamed.isEmpty())
    return;
  if (QTreeWidgetItem *still = itemOf(guard))
    setRenamedLabel(still, renamed.mid(renamed.lastIndexOf(QLatin1Char('/')) + 1), renamed);
  if (m_hooks.openInEditor)
    m_hooks.openInEditor(renamed);
}

// --- Paths ------------------------------------------------------------------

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
  const QList<quint64> ids = m_fills.keys();
  for (quint64 id : ids) {
    if (!m_fills.value(id)->index.isValid()) {
      finishFill(id);
      if (m_reveal && m_reveal->awaiting == id)
        finishReveal(false);
    }
  }
}

QPersistentModelIndex CFileTreeWnd::persistentIndexOf(QTreeWidgetItem *item) const
{
  return item ? QPersistentModelIndex(indexFromItem(item)) : QPersistentModelIndex();
}

QTreeWidgetItem *CFileTreeWnd::itemOf(const QPersistentModelIndex &index) const
{
  return index.isValid() ? itemFromIndex(index) : nullptr;
}

// --- Reveal, filter, presets -----------------------------------------------

bool CFileTreeWnd::RevealPath(const QString &path)
{
  if (!IsUnderRoot(path))
    return false;
  if (m_reveal)
    finishReveal(false);
  m_reveal = std::make_unique<Reveal>();
  m_reveal->path = path;
  if (path.startsWith(QLatin1Char('/')))
    m_reveal->components.append(QStringLiteral("/"));
  m_reveal->components += path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  stepReveal();
  return true;
}

void CFileTreeWnd::stepReveal()
{
  while (m_reveal) {
    Reveal &reveal = *m_reveal;
    QTreeWidgetItem *level = itemOf(reveal.level);
    if (reveal.next > 0 && !level) {
      finishReveal(false);
      return;
    }
    if (reveal.next == reveal.components.size()) {
      setCurrentItem(level);
      scrollToItem(level);
      finishReveal(true);
      return;
    }
    QTreeWidgetItem *child = childNamed(level, reveal.components.at(reveal.next));
    if (!child) {
      finishReveal(false);
      return;
    }
    ++reveal.next;
    reveal.level = persistentIndexOf(child);
    reveal.awaiting = 0;
    if (!isFolderItem(child))
      continue;
    // Read afresh, even when it is open already.
    if (child->isExpanded())
      child->setExpanded(false);
    child->setExpanded(true);
    const quint64 id = child->data(0, RequestRole).toULongLong();
    if (m_fills.contains(id)) {
      reveal.awaiting = id;
      return;
    }
  }
}

void CFileTreeWnd::finishReveal(bool found)
{
  const std::unique_ptr<Reveal> reveal = std::move(m_reveal);
  if (!reveal)
    return;
  QTreeWidgetItem *first = itemAt(viewport()->rect().topLeft());
  if (!first)
    first = topLevelItem(0);
  if (first && !first->isExpanded() && isFolderItem(first))
    first->setExpanded(true);
  emit revealFinished(reveal->path, found);
}

bool CFileTreeWnd::ApplyFilter(const QString &text)
{
  m_filterPatterns = text;
  LoadTree(m_currentPath);
  return RevealPath(m_currentPath);
}

QString CFileTreeWnd::PresetFolder(int commandId) const
{
  using namespace CommandId;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  switch (commandId) {
  case PresetDesktop: return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  case PresetDocument: return documents;
  case PresetProgramFiles: return QStringLiteral("/usr");
  case PresetProgramFilesX86: return QStringLiteral("/opt");
  case PresetZarnikProjects:
    return documents.isEmpty() ? QString() : FolderReader::JoinPath(documents, QStringLiteral("Zarnik Projects"));
  default: return m_currentPath;
  }
}

bool CFileTreeWnd::ApplyPreset(int commandId)
{
  if (commandId == CommandId::PresetNoFilter)
    return LoadDriveRoots();
  if (commandId != CommandId::PresetCurrentSelection) {
    const QString folder = PresetFolder(commandId);
    if (!folder.isEmpty()) {
      m_currentPath = folder;
      m_currentPathExact = true;
    }
  }
  if (!m_currentPathExact || !QFileInfo(m_currentPath).isDir())
    return false;
  LoadTree(m_currentPath);
  RevealPath(m_currentPath);
  return true;
}

// --- Rename -------------------------------------------------------------------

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
