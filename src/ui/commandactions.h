#pragma once
// Widgets for the command table: one QAction per command with the table's
// text, keys, check mark and picture, and menus laid out from the table's
// menu layouts. Whoever makes the actions decides what triggering does.
// User-interface thread only.

#include "core/commandtable.h"

#include <QIcon>
#include <QKeySequence>
#include <QList>

#include <functional>

class QAction;
class QMenu;
class QObject;
class QWidget;

namespace CommandActions {

// The keys of `entry` as key sequences.
QList<QKeySequence> keysOf(const CommandTable::Entry &entry);

// A new action for `entry` owned by `parent`: text, keys (window-wide),
// checkable state and the command id in data().
QAction *makeAction(const CommandTable::Entry &entry, QObject *parent);

// The picture of `entry` for the toolbar and menus: the desktop theme's
// icon when it has one, else the bundled one; null when neither exists.
QIcon toolbarIcon(const CommandTable::Entry &entry);
// The bundled picture `name` (<resources>/icons/<name>.svg) drawn for the
// dark theme in every icon mode; null when the file is missing or invalid.
QIcon bundledIcon(const QString &name);
QString bundledIconPath(const QString &name);

// Fills `menu` with `items`; `actionFor` gives the action of a command id
// (nullptr skips the item). Submenus are made as children of `menu`.
// Placeholders become disabled actions with objectName "Placeholder<id>".
void fillMenu(QMenu *menu, const QList<CommandTable::MenuItem> &items,
              const std::function<QAction *(int id)> &actionFor);

// `menu` and every submenu below it, `menu` first.
QList<QMenu *> menuLevels(QMenu *menu);

} // namespace CommandActions
