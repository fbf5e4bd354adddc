/*
 * Builds JavaScript source for the Ace editor page as plain strings; nothing is run here, the
 * caller sends the result to the page. Fixed pieces of script are joined with values: numbers and
 * booleans go in bare, while text passes through QuoteForScript so that it cannot end the
 * single-quoted literal around it. One option table serves both optionScript and settingsPushKeys,
 * which keeps lookup and push order in step. The line-wise insertions share a head and a padding
 * loop that must be joined in that order. An empty result means that there is no script for the
 * request.
 */
#include "core/editorscripts.h"

#include "core/appsettings.h"

#include <QUrl>

namespace EditorScripts {

namespace {

// Ties a stored setting to the Ace option it controls. The option name is pasted unquoted as an
// object key, so it has to be a valid JavaScript identifier.
struct OptionEntry
{
  const char *settingKey;
  const char *aceOption;
};

// In the order of the settings push.
const OptionEntry kOptions[] = {
  {AppSettings::KeyRelativeLineNumbers, "relativeLineNumbers"},
  {AppSettings::KeyShowLineNumbers, "showLineNumbers"},
  {AppSettings::KeyShowIndents, "displayIndentGuides"},
  {AppSettings::KeyShowInvisibles, "showInvisibles"},
  {AppSettings::KeyShowGutter, "showGutter"},
  {AppSettings::KeyShowPrintMargin, "printMargin"},
  {AppSettings::KeyHighlightActiveLine, "highlightActiveLine"},
  {AppSettings::KeyHighlightSelectedWord, "highlightSelectedWord"},
  {AppSettings::KeyEnableBehaviours, "behavioursEnabled"},
  {AppSettings::KeyEnableAutoCompletion, "enableLiveAutocompletion"},
  {AppSettings::KeyEnableEmmet, "enableEmmet"},
};

// The value is pasted as it stands, so the caller passes a finished JavaScript literal, quotes
// included if it is a string. The closing "; " lets several of these scripts be joined into one.
QString setOptions(const QString &option, const QString &value)
{
  return QStringLiteral("editor.setOptions({ ") + option + QStringLiteral(": ") + value
         + QStringLiteral("}); ");
}

QString boolText(bool on)
{
  return on ? QStringLiteral("true") : QStringLiteral("false");
}

// The three formatters share one preamble: the first line is trimmed so that
// leading blanks do not set the indentation of the whole result.
QString beautifyWith(const QString &formatter)
{
  // The formatter is the name of a global function of the page. The doubled backslashes are for
  // C++: the page sees /\n/ and '\n'. The result goes back through setValue, which replaces the
  // whole document.
  return QStringLiteral(" var val = editor.getValue();var array = val.split(/\\n/);"
                        "array[0] = array[0].trim();val = array.join('\\n');val = ")
         + formatter + QStringLiteral("(val);editor.setValue(val);");
}

// Counts the lines once, before anything is inserted; the loops use this count as their upper
// bound.
const char kPadLinesHead[] = "var lines = editor.session.doc.getAllLines().length;\n";
// Pads each line that is shorter than curPos with blanks up to that column: with curPos 8, a line
// of 3 characters gets 5. The script around it must define lines and curPos beforehand. The outer
// for is left open on purpose, so the caller adds the insertion for row i and then the closing
// brace.
const char kPadLinesLoop[] =
  "for(i= editor.getCursorPosition().row; i < lines; i++){\n"
  "var lineLegth=editor.session.getLine(i).length;if(lineLegth < curPos){\n"
  "var adjust='';\n"
  "for(k = 0; k < (curPos - lineLegth); k++){adjust += ' ';}\n"
  "editor.session.insert({row:i, column:lineLegth}, adjust)\n"
  "}\n";

} // namespace

// Works in one pass over the input, so a backslash added for an escape is never doubled itself.
// For example, a\b'c becomes a\\b\'c. Raw line breaks must be escaped because a quoted JavaScript
// string may not span lines.
QString QuoteForScript(const QString &text)
{
  QString out;
  // Leaves room for a few escapes without growing the buffer again; more of them still work.
  out.reserve(text.size() + 8);
  for (const QChar c : text) {
    switch (c.unicode()) {
    case '\\':
      out += QStringLiteral("\\\\");
      break;
    case '\'':
      out += QStringLiteral("\\'");
      break;
    case '\r':
      out += QStringLiteral("\\r");
      break;
    case '\n':
      out += QStringLiteral("\\n");
      break;
    default:
      out += c;
    }
  }
  return out;
}

// The slashes are turned first; otherwise QuoteForScript would double the backslashes.
// C:\web\it's.html becomes C:/web/it\'s.html.
QString QuoteScriptPath(const QString &path)
{
  QString slashed = path;
  slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return QuoteForScript(slashed);
}

// There is no default case, so a compiler can warn when a new Edit value has no script. A value
// outside the enum falls through to the empty text.
QString editScript(Edit command)
{
  switch (command) {
  case Edit::Undo:
    return QStringLiteral("editor.undo()");
  case Edit::Redo:
    return QStringLiteral("editor.redo()");
  // The same toggleFold call serves folding and unfolding. The guard makes folding do nothing
  // without a selection, while unfolding also runs with just a caret.
  case Edit::FoldSelection:
    return QStringLiteral("if(editor.getSelectedText().length > 0){editor.session.toggleFold()}");
  case Edit::UnfoldSelection:
    return QStringLiteral("editor.session.toggleFold()");
  case Edit::FoldAll:
    return QStringLiteral("editor.session.foldAll()");
  case Edit::UnfoldAll:
    return QStringLiteral("editor.session.unfold()");
  case Edit::ToggleComments:
    return QStringLiteral("editor.toggleCommentLines()");
  case Edit::ToggleBlockComments:
    return QStringLiteral("editor.toggleBlockComment()");
  case Edit::MakeUpperCase:
    return QStringLiteral("editor.toUpperCase()");
  case Edit::MakeLowerCase:
    return QStringLiteral("editor.toLowerCase()");
  case Edit::Indent:
    return QStringLiteral("editor.blockIndent()");
  case Edit::Outdent:
    return QStringLiteral("editor.blockOutdent()");
  // Relies on the page's global inlineEnv and starts the inline editor only while its running flag
  // is exactly false.
  case Edit::OpenInlineEditor:
    return QStringLiteral("if(inlineEnv.running === false) editor.execCommand('openInlineEditor')");
  }
  return {};
}

QString executeEditorCommandName() { return QStringLiteral("executeEditorCommand"); }
QString findArgument() { return QStringLiteral("find"); }
QString replaceArgument() { return QStringLiteral("replace"); }
QString findNextScript() { return QStringLiteral("editor.findNext()"); }

QString documentCommand(Clipboard command)
{
  switch (command) {
  case Clipboard::Copy:
    return QStringLiteral("Copy");
  case Clipboard::Cut:
    return QStringLiteral("Cut");
  case Clipboard::Paste:
    return QStringLiteral("Paste");
  case Clipboard::SelectAll:
    return QStringLiteral("selectAll");
  }
  return {};
}

// Reuses the command names, so a new clipboard command needs a case here only if its state is
// asked under another name.
QString documentCommandState(Clipboard command)
{
  return command == Clipboard::SelectAll ? QStringLiteral("SelectAll") : documentCommand(command);
}

// Compares the key's text with each table row. KeyShowIndents with on set gives
// "editor.setOptions({ displayIndentGuides: true}); ".
QString optionScript(const QString &settingKey, bool on)
{
  for (const OptionEntry &entry : kOptions) {
    if (settingKey == QLatin1String(entry.settingKey))
      return setOptions(QLatin1String(entry.aceOption), boolText(on));
  }
  return {};
}

// The size is a CSS length and therefore needs its own quotes: 14 gives fontSize: '14px'.
QString fontSizeScript(int pixels)
{
  return setOptions(QStringLiteral("fontSize"),
                    QLatin1Char('\'') + QString::number(pixels) + QStringLiteral("px'"));
}

QString wrapScript(bool on) { return setOptions(QStringLiteral("wrap"), boolText(on)); }

// Follows the order of kOptions, so moving a row there changes the order of the push.
QList<QString> settingsPushKeys()
{
  QList<QString> keys;
  for (const OptionEntry &entry : kOptions)
    keys.append(QLatin1String(entry.settingKey));
  return keys;
}

// Row getLength() is one past the last line, and Ace clips such a position to the end of the
// document. The text therefore continues the last line unless it starts with a line break.
QString appendText(const QString &text)
{
  return QStringLiteral("var session = editor.session;\n session.insert({row: "
                        "session.getLength(),column : 0}, '")
         + QuoteForScript(text) + QStringLiteral("');");
}

// Inserts through the session rather than the editor, so selected text is not replaced.
QString insertAtCursor(const QString &text)
{
  return QStringLiteral("editor.session.insert(editor.getCursorPosition(), '")
         + QuoteForScript(text) + QStringLiteral("')");
}

QString insertTextOnLines(const QString &quotedText, bool atCursorColumn)
{
  // The cursor column is read once before the loop, because inserting at the caret can move it
  // while every line needs the same column.
  if (atCursorColumn) {
    return QLatin1String(kPadLinesHead)
           + QStringLiteral("var curPos=editor.getCursorPosition().column;\n")
           + QLatin1String(kPadLinesLoop)
           + QStringLiteral("editor.session.insert({row:i, column:curPos}, '") + quotedText
           + QStringLiteral("');\n}");
  }
  // Appends at each line's own end, from the cursor's line to the last. The cursor column plays no
  // part, so no padding is needed.
  return QLatin1String(kPadLinesHead)
         + QStringLiteral("for(i= editor.getCursorPosition().row; i < lines; i++){\n"
                          "var lineLegth=editor.session.getLine(i).length;"
                          "editor.session.insert({row:i, column:lineLegth}, '")
         + quotedText + QStringLiteral("');\n}");
}

// The script adds a pad method to Number that puts zeros in front until the width is reached;
// longer numbers are not cut. Start 8, step 1 and width 2 give 08, 09, 10. curPos is set ahead of
// the padding loop, which reads it, and start grows by inc after each line.
QString insertNumbersOnLines(int start, int step, int width)
{
  return QStringLiteral("Number.prototype.pad = function(size) {\n"
                        " var s = String(this);\n"
                        " while (s.length < (size || 2)) {s = '0' + s;}\n"
                        " return s;\n"
                        " }\n"
                        "var curPos = editor.getCursorPosition().column;\n"
                        "var start = ")
         + QString::number(start) + QStringLiteral(";\nvar inc = ") + QString::number(step)
         + QStringLiteral(";\n\n") + QLatin1String(kPadLinesHead) + QLatin1String(kPadLinesLoop)
         + QStringLiteral("editor.session.insert({row:i, column:curPos}, (start).pad(")
         + QString::number(width) + QStringLiteral("));start += inc;}");
}

// The forced resize comes first so that Ace measures the view again before it works out where to
// scroll.
QString goToLine(int line, int column)
{
  return QStringLiteral("editor.resize(true); \neditor.scrollToLine(") + QString::number(line)
         + QStringLiteral(", true, true, function () {}); \neditor.gotoLine(")
         + QString::number(line) + QStringLiteral(", ") + QString::number(column)
         + QStringLiteral(", true);");
}

// Only sets a flag on the window; this script itself moves nothing.
QString revealCursorWhenShown()
{
  return QStringLiteral("window.zarnikRevealCursor = true;");
}

// The names are compared exactly, case included, so "html" gives the empty text.
QString beautifyScript(const QString &languageName)
{
  if (languageName == QLatin1String("HTML") || languageName == QLatin1String("PHP"))
    return beautifyWith(QStringLiteral("html_beautify"));
  if (languageName == QLatin1String("JavaScript"))
    return beautifyWith(QStringLiteral("js_beautify"));
  if (languageName == QLatin1String("CSS"))
    return beautifyWith(QStringLiteral("css_beautify"));
  return {};
}

QString browserWindowScript()
{
  // A preview window the user has closed is opened anew rather than left as
  // a dead window that silently ignores every later call.
  return QStringLiteral(" if(typeof logWindow !== 'object' || !logWindow || logWindow.closed){\n"
                        "var logWindow = window.open();}\n");
}

// A name such as a#b.html is sent as a%23b.html. The port is pasted unquoted, so it must be plain
// digits. The script assigns to logWindow, so browserWindowScript has to run before it.
QString browserNavigateScript(const QString &portText, const QString &fileName)
{
  // Percent-encoded so that '#', '?' or '%' in a name still reach the file.
  const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(fileName));
  return QStringLiteral("logWindow.location.href='http://127.0.0.1:") + portText + QStringLiteral("//")
         + QuoteForScript(encoded) + QLatin1Char('\'');
}

} // namespace EditorScripts
