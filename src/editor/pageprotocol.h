#pragma once
// The messages the host sends to its editor page, written once: each is a
// named page function called with JSON values (texts, numbers, booleans,
// objects) over the web channel and answered with a JSON value; never a
// script text built with placeholders. The page's side is
// page/zarnik-calls.js: the channel runs only its functions. The page
// reports kPageProtocolVersion when it is ready, and a page of another
// version is refused. Pure data; any thread.
//
// Time-out kinds (CEditorCallChannel::Kind): Query short, Command longer,
// Transfer long (whole texts, start-up scripts), Job none (a job the user
// waits on watches the page's signs of life instead).
//
//   function                    arguments                            answer                     kind
//   -- load, restore, return --------------------------------------------------------------------------
//   zarnikTextComing            length of the text to come           true                       Query
//   zarnikBootValues            file path, theme path                true                       Query
//   zarnikRunStartupScript      a start-up script (fixed resource)   true                       Transfer
//   zarnikAdoptFile             file path, theme path or ""          true                       Transfer
//   zarnikMode                  -                                    mode path                  Query
//   zarnikResetUndo             -                                    true                       Command
//   zarnikRestoreSessionState   session state (JSON text)            true                       Transfer
//   zarnikSessionState          -                                    session state (JSON text)  Transfer
//   zarnikStartTracking         -                                    line separator             Query
//   zarnikSetFilePath           file path                            true                       Query
//   zarnikSetDocId              document id                          true                       Query
//   zarnikFocusIfShown          -                                    true                       Query
//   -- text -------------------------------------------------------------------------------------------
//   setContent                  text [, undo revision]               true, false: text moved on Transfer *
//   zarnikTextPiece             transfer, index, piece               true                       Transfer
//   zarnikTextLast              transfer, index, piece [, revision]  true, false: text moved on Transfer *
//   zarnikSnapshot              keys sent                            {revision, digest}         Job
//                                                                    or {waiting: keys seen}
//   zarnikTextAt                undo revision                        text, null: moved on       Job
//   zarnikMarkClean             undo revision, -1: the text now      clean                      Command
//   zarnikFlushChanges          -                                    true                       Command
//   zarnikChangeLineEnd         line-end style from, to ("LF", ...)   true                       Command
//   -- language, theme, options -----------------------------------------------------------------------
//   zarnikDetectMode            file path                            mode path                  Command
//   zarnikSetMode               mode path                            true                       Command
//   setTheme                    theme path                           true                       Command
//   zarnikSetOption             option name, value                   true                       Command
//   -- editing ----------------------------------------------------------------------------------------
//   zarnikEdit                  command name (PageEdit)              true                       Command
//   executeEditorCommand        "find" or "replace"                  -                          Command
//   zarnikDocumentCommand       "Copy", "Cut", "Paste", "selectAll"  true                       Command
//   zarnikCloseInlineEditor     -                                    true                       Command
//   zarnikAppendText            text                                 true                       Command
//   zarnikInsertAtCursor        text                                 true                       Command
//   zarnikInsertTextOnLines     text, at the cursor's column         true                       Command
//   zarnikInsertNumbersOnLines  start, step, width                   true                       Command
//   zarnikGoToLine              line (from 1), column (from 0)       true                       Command
//   zarnikRevealCursorWhenShown -                                    true                       Command
//   zarnikBeautify              "html", "js" or "css"                true                       Command
//   -- search and preview -----------------------------------------------------------------------------
//   zarnikFindAll               search options (object)              true (rows: OnFindResultReady) Job
//   zarnikReplaceAll            search options with "replacement"    true (rows of the replaced) Job
//   zarnikGoToResult            line (from 1), column (from 0)       true                       Command
//   zarnikOpenPreview           address, or "": the window only      true                       Command
//
//   * a Job when a job puts its changed text back (ReplaceTextAt).
//
// `eval` with a script text is no message of the program's: tests and
// diagnostics send it (CCodeEditor::PostScript).

#include "editor/editorcallchannel.h"

#include <QString>

// The version the page must report; raised with every change of the table
// that the page must follow.
constexpr int kPageProtocolVersion = 2;

enum class PageFunction {
  TextComing,
  BootValues,
  RunStartupScript,
  AdoptFile,
  Mode,
  ResetUndo,
  RestoreSessionState,
  SessionState,
  StartTracking,
  SetFilePath,
  SetDocId,
  FocusIfShown,
  SetContent,
  TextPiece,
  TextLast,
  Snapshot,
  TextAt,
  MarkClean,
  FlushChanges,
  ChangeLineEnd,
  DetectMode,
  SetMode,
  SetTheme,
  SetOption,
  Edit,
  ExecuteEditorCommand,
  DocumentCommand,
  CloseInlineEditor,
  AppendText,
  InsertAtCursor,
  InsertTextOnLines,
  InsertNumbersOnLines,
  GoToLine,
  RevealCursorWhenShown,
  Beautify,
  FindAll,
  ReplaceAll,
  GoToResult,
  OpenPreview,
};

// The editing commands of zarnikEdit, by the names the page knows them.
enum class PageEdit {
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
  FindNext,
};

namespace PageProtocol {

struct Message
{
  PageFunction function;
  const char *name;
  CEditorCallChannel::Kind kind;
};

// Every message, in the order of the table above.
const QList<Message> &messages();
// The page function's name and time-out kind.
QString name(PageFunction function);
CEditorCallChannel::Kind kind(PageFunction function);
// "undo", "foldSelection", ...
QString editName(PageEdit command);

} // namespace PageProtocol
