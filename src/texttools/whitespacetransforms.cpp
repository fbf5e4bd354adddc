/*
 * Rewrites a document line by line with one of five whitespace rules. A command id is mapped to a
 * rule, the active view's editor supplies its whole text, apply() computes the new text, and the
 * editor receives it in one piece. apply() and its helpers touch no editor, so they can be used on
 * plain strings.
 */
#include "texttools/whitespacetransforms.h"

#include "core/commandids.h"
#include "core/commandregistry.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditview.h"

#include <QPointer>
#include <QRegularExpression>
#include <QStringList>

namespace WhitespaceTransforms {

namespace {

QStringList splitLines(const QString &text)
{
  if (text.isEmpty())
    return {};
  QStringList lines = text.split(QLatin1Char('\n'));
  // split() yields an extra empty piece after a final LF, which is removed once only: "a\n\n"
  // splits into "a", "", "" and ends as "a", "".
  if (text.endsWith(QLatin1Char('\n')))
    lines.removeLast();
  return lines;
}

bool isTrimmed(QChar c)
{
  switch (c.unicode()) {
  case ' ':
  case '\t':
  case '\n':
  case '\r':
  case '\f':
  case '\v':
    return true;
  default:
    return false;
  }
}

// Moves two indexes inward until each meets a character to keep: for "\t ab \r" start stops at 2
// and end at 4, giving "ab". On a blank line they meet, and the result is empty.
QString trimSet(const QString &line)
{
  qsizetype start = 0;
  qsizetype end = line.size();
  while (start < end && isTrimmed(line.at(start)))
    ++start;
  while (end > start && isTrimmed(line.at(end - 1)))
    --end;
  return line.mid(start, end - start);
}

} // namespace

QString apply(Kind kind, const QString &text)
{
  // The patterns are static so that they are built once, not on each call; they expect a single
  // line without its LF.
  static const QRegularExpression leading(QStringLiteral("^ +"));
  static const QRegularExpression trailing(QStringLiteral(" +$"));
  static const QRegularExpression runs(QStringLiteral(" +"));

  QStringList lines = splitLines(text);
  // Lines are joined with nothing between them, so "ab \n cd" becomes "abcd".
  if (kind == Kind::TransformToSingleLine) {
    QString joined;
    for (const QString &line : std::as_const(lines))
      joined += trimSet(line);
    return joined;
  }
  for (QString &line : lines) {
    switch (kind) {
    case Kind::RemoveLeadingSpaces:
      line.remove(leading);
      break;
    case Kind::RemoveTrailingSpaces:
      line.remove(trailing);
      break;
    case Kind::RemoveLeadingTrailingSpaces:
      // A line of spaces alone is emptied by this first pass, and the second then finds nothing.
      line.remove(trailing);
      line.remove(leading);
      break;
    case Kind::RemoveExtraSpaces:
      // Runs at the ends shrink too but do not vanish: "  a   b " becomes " a b ".
      line.replace(runs, QStringLiteral(" "));
      break;
    // Dealt with by the early return above; listed here so that the switch names each kind.
    case Kind::TransformToSingleLine:
      break;
    }
  }
  return lines.join(QLatin1Char('\n'));
}

std::optional<Kind> kindForCommand(int commandId)
{
  switch (commandId) {
  case CommandId::RemoveLeadingSpaces:
    return Kind::RemoveLeadingSpaces;
  case CommandId::RemoveTrailingSpaces:
    return Kind::RemoveTrailingSpaces;
  case CommandId::RemoveLeadingTrailingSpaces:
    return Kind::RemoveLeadingTrailingSpaces;
  case CommandId::RemoveExtraSpaces:
    return Kind::RemoveExtraSpaces;
  case CommandId::TransformToSingleLine:
    return Kind::TransformToSingleLine;
  default:
    return std::nullopt;
  }
}

bool applyToEditor(CCodeEditor *editor, Kind kind)
{
  if (!editor)
    return false;
  // Putting back an empty text after a failed read would wipe the document.
  QPointer<CCodeEditor> guard(editor);
  // The guard turns null if the editor is destroyed during the read, so it is checked before the
  // editor is used again.
  const std::optional<QString> text = editor->GetText();
  if (!text || !guard)
    return false;
  editor->SetText(apply(kind, *text));
  // True means that the new text was handed to the editor, even if it equals the old one.
  return true;
}

void registerCommands(CommandRegistry &registry, std::function<CZarnikEditView *()> activeView)
{
  // One handler serves the whole id range and finds its rule from the id, so the range must begin
  // and end with these two commands.
  registry.addRange(CommandId::RemoveLeadingSpaces, CommandId::TransformToSingleLine,
                    {[activeView](int id) {
                       CZarnikEditView *view = activeView();
                       const auto kind = kindForCommand(id);
                       if (view && kind)
                         applyToEditor(view->GetEditor(), *kind);
                     },
                     [activeView](int) { return activeView() != nullptr; }, {}});
}

} // namespace WhitespaceTransforms
