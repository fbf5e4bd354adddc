// The main frame's actions, menus 128, 130 and 511, the tab menu 423, the toolbar
// 336 and the editor's context menu 32950, all built from the command table.

#include "shell/mainframe.h"

#include "core/commandids.h"
#include "core/commandtable.h"
#include "shell/docmanager.h"
#include "texttools/colormenubutton.h"
#include "ui/commandactions.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

void CMainFrame::createActions()
{
  for (const CommandTable::Entry &entry : CommandTable::entries()) {
    QAction *action = CommandActions::makeAction(entry, this);
    // Menus and the toolbar show the same picture.
    action->setIcon(CommandActions::toolbarIcon(entry));
    const int id = entry.id;
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    // Window actions are what the editor page's key filter looks for.
    addAction(action);
    m_actions.insert(id, action);
  }
  // The server's Stop shares its text with the runner's; keep them apart for
  // tests and tools that look actions up by text.
  m_actions.value(CommandId::ServerStop)->setObjectName(QStringLiteral("ServerStop"));

  for (int i = 0; i < 10; ++i) {
    auto *action = new QAction(this);
    const int id = CommandId::RecentFileFirst + i;
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, i] { onRecentFile(i); });
    m_recentActions.append(action);
  }
}

QMenu *CMainFrame::buildPopup(const CommandTable::MenuItem &item)
{
  auto *popup = new QMenu(item.text, this);
  CommandActions::fillMenu(popup, item.items, [this](int id) { return m_actions.value(id); });
  // States are refreshed for every menu level as it opens.
  for (QMenu *level : CommandActions::menuLevels(popup))
    connect(level, &QMenu::aboutToShow, this, [this, level] { UpdateCommandStates(level->actions()); });
  return popup;
}

void CMainFrame::createMenus()
{
  for (int menuId : {int(MenuId::MainNoDocument), int(MenuId::MainDocument), int(MenuId::Projects)}) {
    QList<QMenu *> popups;
    for (const CommandTable::MenuItem &item : CommandTable::menu(menuId)) {
      QMenu *popup = buildPopup(item);
      // The place of the recent-file list; filled each time the menu opens.
      if (recentPlaceholder(popup))
        connect(popup, &QMenu::aboutToShow, this, [this, popup] { populateRecentFiles(popup); });
      popups.append(popup);
    }
    m_menus.insert(menuId, popups);
  }
  m_tabMenu = buildPopup(CommandTable::menu(MenuId::TabContext).value(0));
}

QMenu *CMainFrame::createEditorContextMenu(QWidget *parent)
{
  auto *menu = new QMenu(parent);
  const CommandTable::MenuItem popup = CommandTable::menu(MenuId::EditorContext).value(0);
  menu->setTitle(popup.text);
  CommandActions::fillMenu(menu, popup.items, [this](int id) { return m_actions.value(id); });
  for (QMenu *level : CommandActions::menuLevels(menu))
    UpdateCommandStates(level->actions());
  return menu;
}

void CMainFrame::createToolBar()
{
  m_toolBar = new QToolBar(QStringLiteral("Standard"), this);
  m_toolBar->setObjectName(QStringLiteral("Toolbar128"));
  m_toolBar->setIconSize(QSize(26, 26));
  m_toolBar->setMovable(false); // locked: not customisable
  for (int id : CommandTable::toolbar()) {
    if (id == 0) {
      m_toolBar->addSeparator();
      continue;
    }
    QAction *action = m_actions.value(id);
    if (id == CommandId::ColorPicker) {
      // The colour palette button takes this command's place; a pick runs
      // the command through its action.
      m_toolBar->addWidget(new CColorMenuButton(action, m_toolBar));
      continue;
    }
    m_toolBar->addAction(action);
  }
  addToolBar(Qt::TopToolBarArea, m_toolBar);
}

QAction *CMainFrame::recentPlaceholder(QMenu *fileMenu) const
{
  for (QAction *item : fileMenu->actions()) {
    if (item->data().toInt() == CommandId::RecentFileFirst && !m_recentActions.contains(item))
      return item;
  }
  return nullptr;
}

void CMainFrame::populateRecentFiles(QMenu *fileMenu)
{
  QAction *placeholder = recentPlaceholder(fileMenu);
  for (QAction *item : std::as_const(m_recentActions))
    fileMenu->removeAction(item);
  if (!placeholder)
    return;
  const CRecentFileList &recent = m_docManager->recentFiles();
  placeholder->setVisible(recent.files().isEmpty());
  for (int i = 0; i < recent.files().size() && i < m_recentActions.size(); ++i) {
    QAction *item = m_recentActions.at(i);
    item->setText(recent.menuText(i));
    fileMenu->insertAction(placeholder, item);
  }
}
