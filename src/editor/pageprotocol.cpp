/*
 * Translates the enums for page functions and editing commands into the names the page knows, and
 * gives each page function its time-out kind. Both tables are plain arrays indexed by the enum's
 * numeric value, so a row's position is what ties it to its enumerator. The lookups do no search
 * and no range check; an enumerator without a row would read past the end.
 */
#include "editor/pageprotocol.h"

#include <iterator>

namespace PageProtocol {

namespace {

using Kind = CEditorCallChannel::Kind;

// In the order of PageFunction (a test holds it there).
const Message kMessages[] = {
  {PageFunction::TextComing, "zarnikTextComing", Kind::Query},
  {PageFunction::BootValues, "zarnikBootValues", Kind::Query},
  {PageFunction::RunStartupScript, "zarnikRunStartupScript", Kind::Transfer},
  {PageFunction::AdoptFile, "zarnikAdoptFile", Kind::Transfer},
  {PageFunction::Mode, "zarnikMode", Kind::Query},
  {PageFunction::ResetUndo, "zarnikResetUndo", Kind::Command},
  {PageFunction::RestoreSessionState, "zarnikRestoreSessionState", Kind::Transfer},
  {PageFunction::SessionState, "zarnikSessionState", Kind::Transfer},
  {PageFunction::StartTracking, "zarnikStartTracking", Kind::Query},
  {PageFunction::SetFilePath, "zarnikSetFilePath", Kind::Query},
  {PageFunction::SetDocId, "zarnikSetDocId", Kind::Query},
  {PageFunction::FocusIfShown, "zarnikFocusIfShown", Kind::Query},
  {PageFunction::SetContent, "setContent", Kind::Transfer},
  {PageFunction::TextPiece, "zarnikTextPiece", Kind::Transfer},
  {PageFunction::TextLast, "zarnikTextLast", Kind::Transfer},
  {PageFunction::Snapshot, "zarnikSnapshot", Kind::Job},
  {PageFunction::TextAt, "zarnikTextAt", Kind::Job},
  {PageFunction::MarkClean, "zarnikMarkClean", Kind::Command},
  {PageFunction::FlushChanges, "zarnikFlushChanges", Kind::Command},
  {PageFunction::ChangeLineEnd, "zarnikChangeLineEnd", Kind::Command},
  {PageFunction::DetectMode, "zarnikDetectMode", Kind::Command},
  {PageFunction::SetMode, "zarnikSetMode", Kind::Command},
  {PageFunction::SetTheme, "setTheme", Kind::Command},
  {PageFunction::SetOption, "zarnikSetOption", Kind::Command},
  {PageFunction::Edit, "zarnikEdit", Kind::Command},
  {PageFunction::ExecuteEditorCommand, "executeEditorCommand", Kind::Command},
  {PageFunction::DocumentCommand, "zarnikDocumentCommand", Kind::Command},
  {PageFunction::CloseInlineEditor, "zarnikCloseInlineEditor", Kind::Command},
  {PageFunction::AppendText, "zarnikAppendText", Kind::Command},
  {PageFunction::InsertAtCursor, "zarnikInsertAtCursor", Kind::Command},
  {PageFunction::InsertTextOnLines, "zarnikInsertTextOnLines", Kind::Command},
  {PageFunction::InsertNumbersOnLines, "zarnikInsertNumbersOnLines", Kind::Command},
  {PageFunction::GoToLine, "zarnikGoToLine", Kind::Command},
  {PageFunction::RevealCursorWhenShown, "zarnikRevealCursorWhenShown", Kind::Command},
  {PageFunction::Beautify, "zarnikBeautify", Kind::Command},
  {PageFunction::FindAll, "zarnikFindAll", Kind::Job},
  {PageFunction::ReplaceAll, "zarnikReplaceAll", Kind::Job},
  {PageFunction::GoToResult, "zarnikGoToResult", Kind::Command},
  {PageFunction::OpenPreview, "zarnikOpenPreview", Kind::Command},
};

// Same order as PageEdit: Indent has the value 10 and so picks the eleventh string, "indent".
const char *const kEditNames[] = {
  "undo",           "redo",           "foldSelection", "unfoldSelection",     "foldAll",
  "unfoldAll",      "toggleComments", "toggleBlockComments", "makeUpperCase", "makeLowerCase",
  "indent",         "outdent",        "openInlineEditor", "findNext",
};
// Compares the count only: FindNext is 13, so 14 names are required. Swapped names would still
// compile, and FindNext has to stay the last enumerator for the sum to hold.
static_assert(std::size(kEditNames) == size_t(PageEdit::FindNext) + 1, "a name for every editing command");

} // namespace

const QList<Message> &messages()
{
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid. Initialisation of a local static is thread-safe, which the header's "any thread" relies
  // on.
  static const QList<Message> all(std::begin(kMessages), std::end(kMessages));
  return all;
}

QString name(PageFunction function)
{
  // PageFunction::Mode has the value 4 and reads the fifth row, "zarnikMode". The row's own
  // function field is not consulted here.
  return QString::fromLatin1(kMessages[size_t(function)].name);
}

CEditorCallChannel::Kind kind(PageFunction function)
{
  // This is the table's fixed kind, whatever the call carries: SetContent yields Transfer each
  // time, so a caller that needs Job for it must choose that itself.
  return kMessages[size_t(function)].kind;
}

QString editName(PageEdit command)
{
  // The result is an argument for zarnikEdit, not the name of a page function.
  return QString::fromLatin1(kEditNames[size_t(command)]);
}

} // namespace PageProtocol
