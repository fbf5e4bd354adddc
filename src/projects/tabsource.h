#pragma once
// CTabSource: the "Source" page of the project window: the project tree, and
// its context menu (menu 521, "Project Source Files": "Add Item"), shown
// over an item only and selecting that item. Enter and Escape do nothing
// here. Dark like the skinned dialogs.
//
// Owned by the view's tab strip; user-interface thread only.

#include <QMenu>
#include <QPointer>
#include <QWidget>

class CProjectTree;
class CommandRegistry;

class CTabSource : public QWidget
{
  Q_OBJECT

public:
  // The context menu's commands run through `commands` (nullptr: shown disabled).
  explicit CTabSource(CommandRegistry *commands, QWidget *parent = nullptr);

  CProjectTree *tree() const { return m_tree; }
  // The context menu last shown (it deletes itself once closed).
  QMenu *contextMenu() const { return m_menu; }

  // Shows the context menu for `pos` in the tree's viewport, at the global
  // point `globalPos`: over an item the menu, then the item selected; over
  // empty space nothing. Returns the menu shown or nullptr.
  QMenu *showContextMenu(const QPoint &pos, const QPoint &globalPos);

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  CProjectTree *m_tree;
  CommandRegistry *m_commands;
  QPointer<QMenu> m_menu;
};
