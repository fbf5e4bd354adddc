// The command catalogue of CCodeEditor: every editing, search, option and
// text command as a call of a page function, posted, so that a menu command
// never waits on the page. Enabled states come from the state the page last
// told. User-interface thread.

#include "editor/codeeditor.h"

#include "core/appsettings.h"
#include "core/editorcommands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

using namespace EditorCommands;

// Each command becomes a page function with a list of plain values and goes out through Call, or
// through ExecDocumentCommand for the clipboard group. None gives back a result; only
// FindAllMatches and ReplaceAllMatches pass on a callback for the answer. The Can... queries send
// nothing and combine isLoaded with m_state or the cached clipboard answer. Boolean settings,
// whether pushed together or toggled singly, meet in SetOption, which turns the settings key into
// the page's option name.
void CCodeEditor::Undo() { Call(PageFunction::Edit, {PageProtocol::editName(PageEdit::Undo)}); }
void CCodeEditor::Redo() { Call(PageFunction::Edit, {PageProtocol::editName(PageEdit::Redo)}); }
void CCodeEditor::FoldSelection() { Call(PageFunction::Edit, {PageProtocol::editName(PageEdit::FoldSelection)}); }
void CCodeEditor::UnfoldSelection() { Call(PageFunction::Edit, {PageProtocol::editName(PageEdit::UnfoldSelection)}); }
void CCodeEditor::FoldAll() { Call(PageFunction::Edit, {PageProtocol::editName(PageEdit::FoldAll)}); }
void CCodeEditor::UnfoldAll() { Call(PageFunction::Edit, {PageProtocol::editName(PageEdit::UnfoldAll)}); }
void CCodeEditor::ToggleComments() { Call(PageFunction::Edit, {PageProtocol::editName(PageEdit::ToggleComments)}); }
void CCodeEditor::ToggleBlockComments()
{
  Call(PageFunction::Edit, {PageProtocol::editName(PageEdit::ToggleBlockComments)});
}
void CCodeEditor::MakeUpperCase() { Call(PageFunction::Edit, {PageProtocol::editName(PageEdit::MakeUpperCase)}); }
void CCodeEditor::MakeLowerCase() { Call(PageFunction::Edit, {PageProtocol::editName(PageEdit::MakeLowerCase)}); }
void CCodeEditor::Indent() { Call(PageFunction::Edit, {PageProtocol::editName(PageEdit::Indent)}); }
void CCodeEditor::Outdent() { Call(PageFunction::Edit, {PageProtocol::editName(PageEdit::Outdent)}); }
void CCodeEditor::OpenInlineEditor() { Call(PageFunction::Edit, {PageProtocol::editName(PageEdit::OpenInlineEditor)}); }
void CCodeEditor::FindNext() { Call(PageFunction::Edit, {PageProtocol::editName(PageEdit::FindNext)}); }

// The page's search box.
void CCodeEditor::ShowFind() { Call(PageFunction::ExecuteEditorCommand, {QStringLiteral("find")}); }
void CCodeEditor::ShowReplace() { Call(PageFunction::ExecuteEditorCommand, {QStringLiteral("replace")}); }

void CCodeEditor::CopySelection() { ExecDocumentCommand(documentCommand(Clipboard::Copy)); }
void CCodeEditor::CutSelection() { ExecDocumentCommand(documentCommand(Clipboard::Cut)); }
void CCodeEditor::PasteClipboard() { ExecDocumentCommand(documentCommand(Clipboard::Paste)); }
void CCodeEditor::SelectAllText() { ExecDocumentCommand(documentCommand(Clipboard::SelectAll)); }

// m_state is as fresh as the page's last message, so a selection made a moment ago counts only
// once the page has told of it.
bool CCodeEditor::CanCopy() const { return isLoaded() && m_state.hasSelection; }
bool CCodeEditor::CanCut() const { return isLoaded() && m_state.hasSelection; }

namespace {

// Whether the clipboard holds text, asked again only once it changed: on X11
// each question is a round trip to the display, and the status tick asks
// twice a second.
bool clipboardHasText()
{
  // One cache for the whole program, shared by every editor. It has no lock, so it relies on being
  // called from the user-interface thread alone. The QPointer turns null if the clipboard object
  // is destroyed, so a new one is never mistaken for it.
  static QPointer<QClipboard> watched;
  static bool known = false;
  static bool hasText = false;
  QClipboard *clipboard = QGuiApplication::clipboard();
  // Connects once per clipboard object; connecting on every call would pile up handlers.
  if (watched != clipboard) {
    watched = clipboard;
    known = false;
    QObject::connect(clipboard, &QClipboard::changed, clipboard, [](QClipboard::Mode mode) {
      // On X11 the mouse selection signals here too. mimeData() below reads the ordinary
      // clipboard, so changes in the other modes leave the cached answer valid.
      if (mode == QClipboard::Clipboard)
        known = false;
    });
  }
  if (!known) {
    // No data at all counts as no text, and that answer is kept as well until the next change.
    const QMimeData *data = clipboard->mimeData();
    hasText = data && data->hasText();
    known = true;
  }
  return hasText;
}

} // namespace

// The page's own answer would need a call; what it pastes is the clipboard's text.
bool CCodeEditor::CanPaste() const
{
  return isLoaded() && clipboardHasText();
}

bool CCodeEditor::CanSelectAll() const { return isLoaded(); }

void CCodeEditor::AppendText(const QString &text) { Call(PageFunction::AppendText, {text}); }
void CCodeEditor::InsertAtCursor(const QString &text) { Call(PageFunction::InsertAtCursor, {text}); }

void CCodeEditor::InsertTextOnLines(const QString &text, bool atCursorColumn)
{
  Call(PageFunction::InsertTextOnLines, {text, atCursorColumn});
}

void CCodeEditor::InsertNumbersOnLines(int start, int step, int width)
{
  Call(PageFunction::InsertNumbersOnLines, {start, step, width});
}

void CCodeEditor::GoToLine(int line, int column) { Call(PageFunction::GoToLine, {line, column}); }
void CCodeEditor::RevealCursorWhenShown() { Call(PageFunction::RevealCursorWhenShown); }
void CCodeEditor::ResetUndo() { Call(PageFunction::ResetUndo); }

void CCodeEditor::Beautify()
{
  // Decided from the language name kept here, without asking the page. A document still at the
  // default "Text" has no kind, so nothing is posted.
  const QString kind = beautifyKind(GetLanguageName());
  if (!kind.isEmpty())
    Call(PageFunction::Beautify, {kind});
}

void CCodeEditor::FindAllMatches(const QVariantMap &options, QObject *context, CallCallback done)
{
  // The options travel as one argument, a single map.
  Call(PageFunction::FindAll, {options}, context, std::move(done));
}

void CCodeEditor::ReplaceAllMatches(const QVariantMap &options, QObject *context, CallCallback done)
{
  Call(PageFunction::ReplaceAll, {options}, context, std::move(done));
}

void CCodeEditor::GoToResult(int line, int column) { Call(PageFunction::GoToResult, {line, column}); }
void CCodeEditor::OpenPreview(const QString &address) { Call(PageFunction::OpenPreview, {address}); }

void CCodeEditor::SetOption(const QString &settingKey, bool on)
{
  // A key without a page option gives an empty name and is dropped here.
  const QString name = optionName(settingKey);
  if (!name.isEmpty())
    Call(PageFunction::SetOption, {name, on});
}

// Passes the page's option name directly, with no settings key, and stores nothing.
void CCodeEditor::SetWordWrap(bool on) { Call(PageFunction::SetOption, {QStringLiteral("wrap"), on}); }

void CCodeEditor::PushSettings()
{
  // A call brings back a page that was put away, so without this check a settings change would
  // wake hidden pages.
  if (!pageTakesSettings())
    return; // the page reads the settings when it loads, or comes back
  ApplyTheme();
  Call(PageFunction::SetOption, {QStringLiteral("fontSize"), fontSizeValue(AppSettings().fontSize())});
  for (const QString &key : settingsPushKeys()) {
    // The calls below take a const char *, so this copy has to live until both have returned.
    const QByteArray name = key.toLatin1();
    SetOption(key, settingIsOn(AppSettings::profileInt(name.constData(),
                                                       AppSettings::defaultInt(name.constData()))));
  }
}

namespace {

int toggleStored(CCodeEditor *editor, const char *key)
{
  // Starts from the stored value, not from what the page shows; a key never written flips from its
  // default.
  const int old = AppSettings::profileInt(key, AppSettings::defaultInt(key));
  const int stored = toggledSetting(old);
  AppSettings::writeProfileInt(key, stored);
  // Only this editor is told; another one reads the stored value at its next PushSettings.
  editor->SetOption(QLatin1String(key), settingIsOn(stored));
  return stored;
}

} // namespace

int CCodeEditor::ToggleShowInvisibles() { return toggleStored(this, AppSettings::KeyShowInvisibles); }
int CCodeEditor::ToggleShowIndents() { return toggleStored(this, AppSettings::KeyShowIndents); }
