#pragma once
// CFileBrowserDockPane: the "File Browser" pane docked at the left of the
// main frame. Stacks the filter bar (CFileBrowserOptionWnd, 40 pixels high)
// over the file tree (CFileTreeWnd), which starts at the drive roots. A
// right click on an item records it as the context item and its path as the
// context path, on which every command of the context menu (463) works, and
// shows that menu; a right click on empty space does nothing. Creating the
// pane also makes sure "Zarnik Projects" exists in the Documents folder.
//
// The menus' commands run through a command runner that the file browser's
// install function sets (filebrowsercommands.h).
//
// Owned by the main frame; user-interface thread only.

#include <QDockWidget>
#include <QHash>
#include <QPersistentModelIndex>

#include <functional>

class CFileBrowserOptionWnd;
class CFileTreeWnd;
class QAction;
class QMenu;
class QTreeWidgetItem;

class CFileBrowserDockPane : public QDockWidget
{
  Q_OBJECT

public:
  static constexpr int PaneId = 453;

  explicit CFileBrowserDockPane(QWidget *parent = nullptr);
  ~CFileBrowserDockPane() override;

  CFileTreeWnd *tree() const { return m_tree; }
  // Null when the Documents folder is unknown.
  CFileBrowserOptionWnd *filterBar() const { return m_filterBar; }
  // Menu 463 and the filter bar's menu 462.
  QMenu *contextMenu() const { return m_contextMenu; }
  QMenu *presetMenu() const { return m_presetMenu; }
  QAction *commandAction(int id) const { return m_actions.value(id); }

  // How the menus run their commands (the command registry).
  void setCommandRunner(std::function<void(int id)> run);

  // The right click at `pos` (tree viewport coordinates): records the
  // context item and path and shows menu 463. False when no item is there.
  bool ShowContextMenu(const QPoint &pos);

  // The item and path of the last context menu; the item goes null when it
  // leaves the tree, the path stays.
  QTreeWidgetItem *contextItem() const;
  QString contextPath() const { return m_contextPath; }
  // Whether contextPath is the file system's exact name for the item.
  bool contextPathIsExact() const { return m_contextPathExact; }

  // Starts the in-place edit of the context item's label; the end of the
  // edit renames the entry at contextPath.
  void BeginRenameContextItem();
  // Shows a new entry at `path`: the folder holding it (the context item
  // when that is a folder, else its parent) is opened afresh.
  void AddCreatedEntry(const QString &path);

  // "Zarnik Projects" in the Documents folder.
  static QString projectsFolder();

private:
  QMenu *buildMenu(int menuId);

  CFileTreeWnd *m_tree = nullptr;
  CFileBrowserOptionWnd *m_filterBar = nullptr;
  QMenu *m_contextMenu = nullptr;
  QMenu *m_presetMenu = nullptr;
  QHash<int, QAction *> m_actions;
  std::function<void(int)> m_run;
  QPersistentModelIndex m_contextItem;
  QString m_contextPath;
  bool m_contextPathExact = true;
};
