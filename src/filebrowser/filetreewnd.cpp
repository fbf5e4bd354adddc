// CFileTreeWnd's own: the tree widget's set-up (icons, the rename editor,
// the slice timer), and what expanding, collapsing and clicking an item do.
// The reading of folders, the paths of items, reveal and presets, and rename
// are in the other filetreewnd*.cpp files. Owned by the file browser's dock
// pane; user-interface thread only.

#include "filebrowser/filetreewnd.h"

#include "filebrowser/filetreewndinternal.h"
#include "core/commandids.h"
#include "ui/messagebox.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QLineEdit>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>

#include <cerrno>

namespace {

// Hands the edited label back to the tree instead of writing it: the label
// changes only when the rename on disk succeeded.
class RenameDelegate : public QStyledItemDelegate
{
public:
  RenameDelegate(QObject *parent, std::function<void(const QModelIndex &, const QString &)> commit)
    : QStyledItemDelegate(parent), m_commit(std::move(commit))
  {
  }

  // Leaves the model untouched, where the base class would write the new label before the disk has
  // been asked.
  void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
  {
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
      m_commit(index, edit->text());
  }

private:
  std::function<void(const QModelIndex &, const QString &)> m_commit;
};

} // namespace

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
    // Set before closeEditor arrives, so that the handler below leaves the rename's data for the
    // queued commitRename. A cancelled edit commits nothing, and there closeEditor itself ends the
    // rename.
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
  // Zero fires once pending events are handled, which gives painting and input their turn between
  // slices.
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
  // Raises the flags without waiting for the workers; they hold copies of what they use and no
  // pointer to the tree.
  for (const auto &fill : std::as_const(m_fills))
    fill->cancel->store(true);
}

void CFileTreeWnd::setHooks(FileBrowserHooks hooks)
{
  m_hooks = std::move(hooks);
}

// --- Expansion and clicks -------------------------------------------------

void CFileTreeWnd::onItemExpanded(QTreeWidgetItem *item)
{
  if (isPlaceholder(item) || !isFolderItem(item))
    return;
  // The file system's root keeps its drive icon whether open or closed.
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
  // The read has to end first, or its listing would still be added to the closed folder. The
  // placeholder then keeps the arrow, and the next opening reads the disk again.
  cancelFill(item);
  clearChildren(item);
  addPlaceholder(item);
}

void CFileTreeWnd::onItemClicked(QTreeWidgetItem *item)
{
  // ApplyFilter and ApplyPreset start from this path. Its exactness is stored with it because the
  // item may be gone by then.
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
