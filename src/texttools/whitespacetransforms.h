#pragma once
// Whitespace transforms of the editor view's Advanced submenu (commands
// 32955 to 32959): the whole document text is read from the editor, each
// line rewritten, and the result put back as the editor's content (the page
// keeps it undoable). The selection plays no part.
//
// Lines are split at LF only, by the stream rule: "a\nb" and "a\nb\n" both
// give a and b, the empty text gives no line; joining puts one LF between
// lines and none after the last, so a final LF is dropped. Only U+0020 counts
// as a space for the first four transforms; a CR before an LF is an ordinary
// character of its line. The editor's transform is a job: the text is asked
// of the page, rewritten on a worker and put back only if nothing was typed
// meanwhile (else it starts again from the new text); the window takes input
// all along. User-interface thread for the editor functions; the text
// function is pure.

#include <QString>

#include <functional>
#include <optional>

class IEditorHandle;
class CommandRegistry;
class CZarnikEditView;

namespace WhitespaceTransforms {

enum class Kind {
  RemoveLeadingSpaces,        // "^ +" removed from each line
  RemoveTrailingSpaces,       // " +$" removed from each line
  RemoveLeadingTrailingSpaces, // trailing first, then leading
  RemoveExtraSpaces,          // each run of spaces becomes one space
  TransformToSingleLine,      // lines trimmed of " \t\n\r\f\v" and concatenated
};

QString apply(Kind kind, const QString &text);

// The transform of a command id, or nothing for other ids.
std::optional<Kind> kindForCommand(int commandId);

// Reads the editor's text, transforms it and sets it; `done` learns
// whether the text was put back (false, and the text untouched, when it
// could not be read from the page; true also when nothing changed).
void applyToEditor(IEditorHandle *editor, Kind kind, std::function<void(bool applied)> done = {});

// Registers the five commands, acting on the view `activeView` gives (call
// once at start-up).
void registerCommands(CommandRegistry &registry, std::function<CZarnikEditView *()> activeView);

} // namespace WhitespaceTransforms
