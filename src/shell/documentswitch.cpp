/*
 * Steps through or reorders a group's tabs; the registered handlers ask for the group at each run
 * and each enabled check, so no group pointer is kept between calls.
 */
#include "shell/documentswitch.h"

#include "core/commandids.h"
#include "core/commandregistry.h"

#include <QTabBar>
#include <QTabWidget>

namespace DocumentSwitch {

void selectNeighbour(QTabWidget *group, int step)
{
  const int count = group ? group->count() : 0;
  if (count < 2)
    return;
  const int current = qMax(0, group->currentIndex());
  // The remainder keeps the sign of a negative sum, hence the added count: with 3 tabs, from 0 by
  // -1 gives (-1 + 3) % 3 = 2.
  group->setCurrentIndex(((current + step) % count + count) % count);
}

void moveCurrent(QTabWidget *group, int step)
{
  if (!group || group->count() < 2 || group->currentIndex() < 0)
    return;
  const int from = group->currentIndex();
  // On the last of 3 tabs, 2 + 1 is clamped back to 2, so nothing moves.
  const int to = qBound(0, from + step, group->count() - 1);
  if (to != from)
    group->tabBar()->moveTab(from, to);
}

void registerCommands(CommandRegistry *commands, std::function<QTabWidget *()> activeGroup)
{
  using H = CommandRegistry::Handler;
  const auto enabled = [activeGroup](int) {
    QTabWidget *group = activeGroup();
    return group && group->count() > 1;
  };
  const auto add = [&](int id, void (*action)(QTabWidget *, int), int step) {
    commands->add(id, H{[activeGroup, action, step](int) { action(activeGroup(), step); }, enabled, {}});
  };
  add(CommandId::NextDocument, selectNeighbour, 1);
  add(CommandId::PreviousDocument, selectNeighbour, -1);
  add(CommandId::MoveTabRight, moveCurrent, 1);
  add(CommandId::MoveTabLeft, moveCurrent, -1);
}

} // namespace DocumentSwitch
