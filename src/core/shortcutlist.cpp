/*
 * Turns the command table's entries into help-page rows in two steps: rows() cleans each menu text
 * with commandName and picks a key with keysText, then htmlRows renders the result. Escaping
 * happens only in that last step, so a Row holds plain text.
 */
#include "core/shortcutlist.h"

#include "core/commandtable.h"

namespace ShortcutList {

QString commandName(const QString &menuText)
{
  const QString shown = menuText.section(QLatin1Char('\t'), 0, 0);
  QString name;
  name.reserve(shown.size());
  // The extra ++i steps over the mark, so the character after it is copied unexamined: "A&&B"
  // gives "A&B", and a lone "&" at the end is dropped.
  for (qsizetype i = 0; i < shown.size(); ++i) {
    // A single "&" marks the mnemonic; "&&" is a literal "&".
    if (shown.at(i) == QLatin1Char('&') && ++i >= shown.size())
      break;
    name += shown.at(i);
  }
  return name;
}

QString keysText(const QStringList &keys)
{
  if (keys.isEmpty())
    return QString();
  QStringList parts = keys.first().split(QLatin1Char('+'));
  for (QString &part : parts) {
    if (part == QLatin1String("Backtab"))
      part = QStringLiteral("Tab");
    else if (part == QLatin1String("PgDown"))
      part = QStringLiteral("PgDn");
  }
  return parts.join(QLatin1Char('+'));
}

QList<Row> rows()
{
  QList<Row> list;
  for (const CommandTable::Entry &entry : CommandTable::entries()) {
    if (!entry.keys.isEmpty())
      list.append(Row{commandName(entry.text), keysText(entry.keys)});
  }
  return list;
}

QString htmlRows(const QList<Row> &rows)
{
  QString html;
  for (const Row &row : rows) {
    QStringList keys;
    for (const QString &key : row.keys.split(QLatin1Char('+')))
      keys.append(QStringLiteral("<kbd>") + key.toHtmlEscaped() + QStringLiteral("</kbd>"));
    html += QStringLiteral("<tr><td>") + row.command.toHtmlEscaped() + QStringLiteral("</td><td>")
            + keys.join(QLatin1Char('+')) + QStringLiteral("</td></tr>\n");
  }
  return html;
}

} // namespace ShortcutList
