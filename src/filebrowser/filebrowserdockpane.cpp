/*
 * Builds the dockable pane that stacks a filter bar over the file tree and connects both to their
 * menus. A right click passes through ShowContextMenu, which stores the item, its path and whether
 * that path is exact; commands started from the menu later work on these stored values. Menu
 * actions do no work themselves but pass their id to the runner in m_run. The rename and new-entry
 * methods look the item up again and do nothing if it has left the tree.
 */
#include "filebrowser/filebrowserdockpane.h"

#include "core/commandids.h"
#include "core/commandtable.h"
#include "filebrowser/filebrowseroptionwnd.h"
#include "filebrowser/filetreewnd.h"
#include "filebrowser/folderreader.h"
#include "ui/commandactions.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <QVBoxLayout>

CFileBrowserDockPane::CFileBrowserDockPane(QWidget *parent)
  : QDockWidget(QStringLiteral("File Browser"), parent)
{
  // QMainWindow's saveState and restoreState tell docks apart by this name, so it has to stay the
  // same.
  setObjectName(QStringLiteral("FileBrowserPane%1").arg(PaneId));

  auto *body = new QWidget(this);
  auto *layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  m_tree = new CFileTreeWnd(body);
  m_tree->LoadTree(QString());
  connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) { ShowContextMenu(pos); });

  m_contextMenu = buildMenu(MenuId::FileBrowserContext);
  m_presetMenu = buildMenu(MenuId::FileBrowserFilter);

  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // With no Documents folder projectsFolder() is empty too, so mkpath is skipped and m_filterBar
  // stays null.
  if (!documents.isEmpty()) {
    // An existing folder, or one that cannot be made, is no reason to stop.
    QDir().mkpath(projectsFolder());
    m_filterBar = new CFileBrowserOptionWnd(body);
    m_filterBar->setPresetMenu(m_presetMenu);
    connect(m_filterBar, &CFileBrowserOptionWnd::filterEntered, m_tree, &CFileTreeWnd::ApplyFilter);
    layout->addWidget(m_filterBar);
  }
  layout->addWidget(m_tree, 1);
  setWidget(body);
}

CFileBrowserDockPane::~CFileBrowserDockPane() = default;

QString CFileBrowserDockPane::projectsFolder()
{
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return documents.isEmpty() ? QString() : FolderReader::JoinPath(documents, QStringLiteral("Zarnik Projects"));
}

QMenu *CFileBrowserDockPane::buildMenu(int menuId)
{
  const CommandTable::MenuItem popup = CommandTable::menu(menuId).value(0);
  auto *menu = new QMenu(popup.text, this);
  menu->setObjectName(QStringLiteral("Menu%1").arg(menuId));
  CommandActions::fillMenu(menu, popup.items, [this](int id) -> QAction * {
    // Actions are kept by id, so an id used in both menus shares one QAction.
    QAction *action = m_actions.value(id);
    if (!action) {
      const CommandTable::Entry *entry = CommandTable::find(id);
      if (!entry)
        return nullptr;
      action = CommandActions::makeAction(*entry, this);
      // m_run is read at the click, so the runner may be set after the menus are built.
      connect(action, &QAction::triggered, this, [this, id] {
        if (m_run)
          m_run(id);
      });
      m_actions.insert(id, action);
    }
    return action;
  });
  return menu;
}

void CFileBrowserDockPane::setCommandRunner(std::function<void(int)> run)
{
  m_run = std::move(run);
}

bool CFileBrowserDockPane::ShowContextMenu(const QPoint &pos)
{
  QTreeWidgetItem *item = m_tree->itemAt(pos);
  // The empty child of a folder being read is not an entry.
  if (!item || CFileTreeWnd::isPlaceholder(item))
    return false;
  // A pointer would dangle once the folder is read again and its items deleted; the index just
  // turns invalid.
  m_contextItem = m_tree->persistentIndexOf(item);
  m_contextPath = m_tree->PathOfItem(item);
  m_contextPathExact = m_tree->ItemPathIsExact(item);
  // popup() returns at once, so the context values are set before it and the item is selected
  // while the menu is open.
  m_contextMenu->popup(m_tree->viewport()->mapToGlobal(pos));
  m_tree->setCurrentItem(item);
  return true;
}

QTreeWidgetItem *CFileBrowserDockPane::contextItem() const
{
  return m_tree->itemOf(m_contextItem);
}

void CFileBrowserDockPane::BeginRenameContextItem()
{
  if (QTreeWidgetItem *item = contextItem())
    m_tree->BeginRename(item, m_contextPath);
}

void CFileBrowserDockPane::AddCreatedEntry(const QString &path)
{
  QTreeWidgetItem *item = contextItem();
  if (!item)
    return;
  // With folder "/a/b" as context that folder is opened; with file "/a/b/c.txt" its parent item
  // is.
  QTreeWidgetItem *holder = CFileTreeWnd::isFolderItem(item) && QFileInfo(m_contextPath).isDir() ? item : item->parent();
  if (!holder) {
    // A file shown as the only root: the new entry goes beside it.
    m_tree->InsertPathItem(nullptr, path);
    return;
  }
  // Opening the folder afresh reads the new entry in its place.
  if (holder->isExpanded())
    holder->setExpanded(false);
  // The tree reads a folder on the change from closed to open, hence the collapse first.
  holder->setExpanded(true);
}
