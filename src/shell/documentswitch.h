#pragma once
// Moving between the documents of one tab group from the keyboard: Next and
// Previous Document (Ctrl+PgDn, Ctrl+PgUp) go round the group's tabs, wrapping
// at either end; Move Tab Right and Left (Ctrl+Shift+PgDn, Ctrl+Shift+PgUp)
// carry the current tab one place, stopping at the ends. Other groups are not
// touched.
//
// Used by the main frame, which hands in its active group; user-interface
// thread only.

#include <functional>

class CommandRegistry;
class QTabWidget;

namespace DocumentSwitch {

// Makes the tab `step` places from the current one current, wrapping
// around. Nothing with fewer than two tabs.
void selectNeighbour(QTabWidget *group, int step);
// Moves the current tab `step` places (clamped to the ends); it stays current.
void moveCurrent(QTabWidget *group, int step);

// Registers the four commands; `activeGroup` gives the group they act on
// (nullptr: none). Each is enabled while that group holds two tabs or more.
void registerCommands(CommandRegistry *commands, std::function<QTabWidget *()> activeGroup);

} // namespace DocumentSwitch
