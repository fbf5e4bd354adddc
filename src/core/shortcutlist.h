#pragma once
// ShortcutList: the keyboard shortcuts of the command table as the help
// pages show them: every command that has keys, in the table's order, by
// its menu name and the first of its keys.
//
// Pure functions over the command table; any thread.

#include <QList>
#include <QString>
#include <QStringList>

namespace ShortcutList {

struct Row
{
  QString command; // "Save As...", "Next Document"
  QString keys;    // "Ctrl+Alt+S", "Ctrl+PgDn"
};

// The menu text without its mnemonics and without the keys printed after
// a tab: "Save &As...\tCtrl+Alt+S" gives "Save As..."; "&&" stays one "&".
QString commandName(const QString &menuText);

// The first of `keys` (QKeySequence's portable form) as people read it:
// "Shift+Backtab" is "Shift+Tab", "PgDown" is "PgDn". Empty for no keys.
QString keysText(const QStringList &keys);

// One row per command of the table that has keys.
QList<Row> rows();

// `rows` as the rows of an HTML table ("<tr><td>...</td><td><kbd>..."),
// every text escaped.
QString htmlRows(const QList<Row> &rows);

} // namespace ShortcutList
