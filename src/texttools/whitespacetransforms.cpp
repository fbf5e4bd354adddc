/*
 * Rewrites a text line by line, as a plain function and as a job on an editor's document. apply()
 * splits the text, changes each line and joins the lines again. transformOnce() asks the editor
 * for a snapshot, runs apply() on a worker thread and hands the result back with the snapshot's
 * revision. A refused replacement calls transformOnce() again with one attempt fewer, so each try
 * starts from newly read text. Commands come in through registerCommands(), where kindForCommand()
 * turns the id into a Kind.
 */
#include "texttools/whitespacetransforms.h"

#include "core/commandids.h"
#include "core/commandregistry.h"
#include "editor/editorhandle.h"
#include "editor/zarnikeditview.h"

#include <QFutureWatcher>
#include <QRegularExpression>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

namespace WhitespaceTransforms {

namespace {

QStringList splitLines(const QString &text)
{
  // split() would give one empty line for an empty text, where the rule here wants none.
  if (text.isEmpty())
    return {};
  QStringList lines = text.split(QLatin1Char('\n'));
  // "a\nb\n" splits into "a", "b" and "", and the last is not a line. Just one entry goes: "a\n\n"
  // keeps "a" and "".
  if (text.endsWith(QLatin1Char('\n')))
    lines.removeLast();
  return lines;
}

// Narrower than QString::trimmed(): a no-break space, for one, stays.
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

QString trimSet(const QString &line)
{
  qsizetype start = 0;
  qsizetype end = line.size();
  while (start < end && isTrimmed(line.at(start)))
    ++start;
  // The bound on start matters for a line of blanks only: start has already reached end, and mid()
  // gives an empty string.
  while (end > start && isTrimmed(line.at(end - 1)))
    --end;
  return line.mid(start, end - start);
}

} // namespace

QString apply(Kind kind, const QString &text)
{
  static const QRegularExpression leading(QStringLiteral("^ +"));
  static const QRegularExpression trailing(QStringLiteral(" +$"));
  static const QRegularExpression runs(QStringLiteral(" +"));

  QStringList lines = splitLines(text);
  if (kind == Kind::TransformToSingleLine) {
    QString joined;
    // Nothing is put between the lines: "a \n b" becomes "ab".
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
      line.remove(trailing);
      line.remove(leading);
      break;
    case Kind::RemoveExtraSpaces:
      // Runs at the ends shrink but do not vanish: "  a   b" becomes " a b".
      line.replace(runs, QStringLiteral(" "));
      break;
    // Handled before the loop; listed so that the switch names every Kind.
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

namespace {

// Typed into meanwhile this many times in a row, the transform gives up.
constexpr int kAttempts = 5;

// Makes one try and counts down through itself: starting from 5, the fifth refused replacement
// leads to a call with 0 left, which reports false.
void transformOnce(EditorHandlePtr editor, Kind kind, int attemptsLeft, std::function<void(bool)> done)
{
  // Calling an empty std::function throws, and `done` may be empty.
  const auto tell = [done](bool applied) {
    if (done)
      done(applied);
  };
  if (!editor || attemptsLeft <= 0) {
    tell(false);
    return;
  }
  // Putting back an empty text after a failed read would wipe the document.
  editor->requestText(editor.object(), [editor, kind, attemptsLeft, done, tell](
                                         const std::optional<IEditorHandle::TextSnapshot> &text, IEditorHandle::Failure) {
    if (!text) {
      tell(false);
      return;
    }
    // A long text's lines are rewritten away from this thread.
    // A text the transform leaves as it is is not set again: that would be
    // an undo step, and a change, of nothing.
    auto *watcher = new QFutureWatcher<std::optional<QString>>(editor.object());
    // Connected before setFuture() so that a quick worker cannot finish unheard. The editor's
    // object is the context, so the handler runs in that object's thread.
    QObject::connect(watcher, &QFutureWatcherBase::finished, editor.object(),
                     [watcher, editor, kind, attemptsLeft, done, tell, revision = text->revision] {
                       // Deferred because the watcher is still emitting the signal, and its result
                       // is read next.
                       watcher->deleteLater();
                       const std::optional<QString> changed = watcher->result();
                       if (!changed) {
                         tell(true);
                         return;
                       }
                       // The revision is that of the text the worker was given, which lets the
                       // editor refuse a result made from older text.
                       editor->ReplaceTextAt(*changed, revision, editor.object(),
                                             [editor, kind, attemptsLeft, done, tell](bool replaced) {
                                               if (replaced)
                                                 tell(true);
                                               else // typed into meanwhile: from the new text
                                                 transformOnce(editor, kind, attemptsLeft - 1, done);
                                             });
                     });
    // The worker gets its own copies of the snapshot and the kind and does not touch the editor.
    watcher->setFuture(QtConcurrent::run([snapshot = *text, kind]() -> std::optional<QString> {
      const QString before = snapshot.text();
      QString after = apply(kind, before);
      if (after == before)
        return std::nullopt;
      return after;
    }));
  });
}

} // namespace

void applyToEditor(IEditorHandle *editor, Kind kind, std::function<void(bool applied)> done)
{
  transformOnce(editor, kind, kAttempts, std::move(done));
}

void registerCommands(CommandRegistry &registry, std::function<CZarnikEditView *()> activeView)
{
  // The view is looked up when a command runs, not at registration. Without a view, or for an id
  // kindForCommand() does not know, nothing happens.
  registry.addRange(CommandId::RemoveLeadingSpaces, CommandId::TransformToSingleLine,
                    {[activeView](int id) {
                       CZarnikEditView *view = activeView();
                       const auto kind = kindForCommand(id);
                       if (view && kind)
                         applyToEditor(view->editorHandle(), *kind);
                     },
                     [activeView](int) { return activeView() != nullptr; }, {}});
}

} // namespace WhitespaceTransforms
