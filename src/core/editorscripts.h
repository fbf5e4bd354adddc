#pragma once
// EditorScripts: the fixed script texts the application sends to the editor
// page, and their formatting. Pure functions, no state, any thread.
//
// Every text placed between the single quotes of a script goes through
// QuoteForScript first (paths through QuoteScriptPath), except the text of
// insertTextOnLines, which its dialog has already quoted. Numbers are
// formatted in decimal. The texts are exact: the page and other tools rely on
// them character for character.

#include <QList>
#include <QString>

namespace EditorScripts {

// Doubles each backslash, then writes each apostrophe, carriage return and
// line feed as a backslash escape (\' \r \n). Empty gives empty.
QString QuoteForScript(const QString &text);
// A file path for a script: every "\" becomes "/", then QuoteForScript.
QString QuoteScriptPath(const QString &path);

// Editing commands whose script is a fixed text, run with the result discarded.
enum class Edit {
  Undo,
  Redo,
  FoldSelection,
  UnfoldSelection,
  FoldAll,
  UnfoldAll,
  ToggleComments,
  ToggleBlockComments,
  MakeUpperCase,
  MakeLowerCase,
  Indent,
  Outdent,
  OpenInlineEditor,
};
QString editScript(Edit command);

// Search: the page function called with "find" or "replace" to open its
// search box, and the find-next script evaluated through "eval".
QString executeEditorCommandName(); // "executeEditorCommand"
QString findArgument();             // "find"
QString replaceArgument();          // "replace"
QString findNextScript();           // "editor.findNext()"

// Clipboard commands go to the page's document (execCommand); their enabled
// state is asked with a name that differs only for Select All.
enum class Clipboard { Copy, Cut, Paste, SelectAll };
QString documentCommand(Clipboard command);      // "Copy", "Cut", "Paste", "selectAll"
QString documentCommandState(Clipboard command); // "Copy", "Cut", "Paste", "SelectAll"

// Option scripts. optionScript takes a settings key (AppSettings::Key...) of
// one of the eleven boolean editor options and gives its script with "true"
// or "false"; an unknown key gives an empty text.
QString optionScript(const QString &settingKey, bool on);
QString fontSizeScript(int pixels);
QString wrapScript(bool on);
// Settings keys of the boolean options in the order the settings push runs
// them (after the theme and the font size).
QList<QString> settingsPushKeys();
// The value an option script gets for a stored setting: only 1 is on.
inline bool settingIsOn(int stored) { return stored == 1; }

// Show All Characters / Show Indent Guid: the value stored after the toggle
// (1 unless the old value was 1, then 0). The option script then follows the
// stored value, so page and setting agree even for a stray stored value.
inline int toggledSetting(int oldValue) { return oldValue == 1 ? 0 : 1; }

// Text operations. appendText and insertAtCursor quote their text;
// insertTextOnLines takes it already quoted.
QString appendText(const QString &text);
QString insertAtCursor(const QString &text);
QString insertTextOnLines(const QString &quotedText, bool atCursorColumn);
// Numbers start, start+step, ... on the lines from the cursor's to the last,
// at the cursor column, zero-padded to `width` digits (0 means 2).
QString insertNumbersOnLines(int start, int step, int width);
// Scrolls to `line` (1-based) and puts the cursor at `line`, `column`.
QString goToLine(int line, int column);
// Marks the page to scroll its caret into the middle of the view when it is
// next shown: a page moved while hidden scrolls with the wrong height.
QString revealCursorWhenShown();

// Beautify for a language display name: "HTML" and "PHP" use the HTML
// formatter, "JavaScript" the JavaScript one, "CSS" the CSS one; every other
// name (SCSS, "PHP (Blade Template)", Text, ...) gives an empty text.
QString beautifyScript(const QString &languageName);

// Test on Browser: opens or reuses the preview window (a closed one is
// opened anew), then points it at http://127.0.0.1:<port>//<fileName>, the
// file name percent-encoded and quoted.
QString browserWindowScript();
QString browserNavigateScript(const QString &portText, const QString &fileName);

} // namespace EditorScripts

using EditorScripts::QuoteForScript;
