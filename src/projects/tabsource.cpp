/*
 * Hosts the project tree and builds its context menu anew for each request. The menu's entries
 * come from the command table, while the registry decides whether each is enabled and runs the
 * chosen one.
 */
#include "projects/tabsource.h"

#include "core/commandids.h"
#include "core/commandregistry.h"
#include "core/commandtable.h"
#include "projects/projecttree.h"
#include "ui/commandactions.h"
#include "ui/zarnikdialog.h"

#include <QAction>
#include <QMenu>
#include <QResizeEvent>

CTabSource::CTabSource(CommandRegistry *commands, QWidget *parent)
  : QWidget(parent), m_tree(new CProjectTree(this)), m_commands(commands)
{
  setObjectName(QStringLiteral("TabSource514"));
  CZarnikDialog::applyControlColors(this);
  setAutoFillBackground(true);
  // Without this policy the tree would not emit customContextMenuRequested. The position it gives
  // is in viewport coordinates, hence the mapping through the viewport.
  m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
    showContextMenu(pos, m_tree->viewport()->mapToGlobal(pos));
  });
}

void CTabSource::resizeEvent(QResizeEvent *event)
{
  QWidget::resizeEvent(event);
  m_tree->setGeometry(0, 0, 400, event->size().height());
}

QMenu *CTabSource::showContextMenu(const QPoint &pos, const QPoint &globalPos)
{
  QTreeWidgetItem *item = m_tree->itemAt(pos);
  if (!item)
    return nullptr;
  // An earlier menu deletes itself on closing, and the QPointer then turns null by itself.
  if (m_menu)
    m_menu->close();
  const CommandTable::MenuItem popup = CommandTable::menu(MenuId::ProjectSourceContext).value(0);
  auto *menu = new QMenu(popup.text, this);
  menu->setObjectName(QStringLiteral("Menu%1").arg(int(MenuId::ProjectSourceContext)));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  CommandRegistry *registry = m_commands;
  CommandActions::fillMenu(menu, popup.items, [menu, registry](int id) -> QAction * {
    const CommandTable::Entry *entry = CommandTable::find(id);
    if (!entry)
      return nullptr;
    // The action and its connection hang on the menu, so both go when it does. The enabled state
    // is read once, as the menu is built.
    QAction *action = CommandActions::makeAction(*entry, menu);
    // A command nobody serves shows disabled.
    action->setEnabled(registry && registry->isEnabled(id));
    QObject::connect(action, &QAction::triggered, menu, [registry, id] {
      if (registry)
        registry->run(id);
    });
    return action;
  });
  m_menu = menu;
  // popup() returns at once, unlike exec(), so the item is selected while the menu is open.
  menu->popup(globalPos);
  m_tree->setCurrentItem(item);
  return menu;
}
