#pragma once
// The command table: for every command the program shows, its menu text, its
// accelerator keys, its toolbar picture, its owner and whether it needs the
// active editor's page. Menus 128, 130 and 511, the tab menu 423, the
// colour menu 422, the file browser's menus 462 and 463, the project tree's
// menu 521, the editor's context menu 32950 and toolbar 336 are laid out
// here from the same ids, so a text or a key is written once. Handlers are
// not here: each subsystem registers its own with a CommandRegistry, and a
// command nobody serves shows disabled.
//
// Pure data, built once on first use and never changed; any thread may read it.

#include <QList>
#include <QString>
#include <QStringList>

namespace CommandTable {

// Who serves a command. Informative: routing goes by the registry alone.
enum class Owner {
  View,        // the active editor view (editing, format, print)
  Document,    // the active document (save)
  Frame,       // the main frame (panes, tabs, windows, zoom)
  Application, // the application object (new, open, about, exit, recent files)
  Run,         // the process runner and its configuration
  Server,      // the preview server
  TextTools,   // whitespace transforms, insertion, go to line, colours
  FileBrowser, // the file browser pane
  Projects,    // the project window
  Recorder,    // the screen recorder
  Online,      // help and tutorials
  Search,      // find in folder
};

struct Entry
{
  int id = 0;
  // The menu text exactly as shown: mnemonic "&" and, after a tab, the keys
  // as the menu prints them (which may differ from the keys that work).
  QString text;
  // The keys that run the command, in QKeySequence's portable form
  // ("Ctrl+Shift+/"); empty when it has none.
  QStringList keys;
  // Freedesktop icon name for menus and the toolbar, looked up in the
  // desktop's icon theme; empty for none.
  QString icon;
  // The picture from the icon set shipped with the program
  // (<resources>/icons/<name>.svg), used when the theme has none.
  QString bundledIcon;
  Owner owner = Owner::Frame;
  // Disabled unless the active editor's page can take commands.
  bool needsPage = false;
  bool checkable = false;
};

// Every command, in a fixed order. Ids are unique.
const QList<Entry> &entries();
// The entry for `id`, or nullptr.
const Entry *find(int id);

// One item of a menu layout.
struct MenuItem
{
  enum class Kind { Command, Separator, Submenu, Placeholder };
  Kind kind = Kind::Command;
  int id = 0;           // Command and Placeholder: the command id
  QString text;         // Submenu: its title; Placeholder: the text shown
  QList<MenuItem> items; // Submenu: its items
};

// A menu's popups in order (menus 128, 130 and 511: the bar's popups; 422,
// 423, 462, 463, 521, 32950: one popup). Empty for an unknown id.
QList<MenuItem> menu(int menuId);
// Toolbar 336: command ids in order, 0 for a separator.
QList<int> toolbar();
// Every command id that appears in `menuId` (submenus included).
QList<int> commandsIn(int menuId);

} // namespace CommandTable
