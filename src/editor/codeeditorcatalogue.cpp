// The script catalogue of CCodeEditor: every editing, search, option and text
// command as a script sent through the page primitives. Commands whose result
// nobody reads are posted, so a menu command never waits on the page; the
// clipboard commands and their states are synchronous because their answer is
// the point.

#include "editor/codeeditor.h"

#include "core/appsettings.h"
#include "core/editorscripts.h"

using namespace EditorScripts;

void CCodeEditor::Undo() { PostScript(editScript(Edit::Undo)); }
void CCodeEditor::Redo() { PostScript(editScript(Edit::Redo)); }
void CCodeEditor::FoldSelection() { PostScript(editScript(Edit::FoldSelection)); }
void CCodeEditor::UnfoldSelection() { PostScript(editScript(Edit::UnfoldSelection)); }
void CCodeEditor::FoldAll() { PostScript(editScript(Edit::FoldAll)); }
void CCodeEditor::UnfoldAll() { PostScript(editScript(Edit::UnfoldAll)); }
void CCodeEditor::ToggleComments() { PostScript(editScript(Edit::ToggleComments)); }
void CCodeEditor::ToggleBlockComments() { PostScript(editScript(Edit::ToggleBlockComments)); }
void CCodeEditor::MakeUpperCase() { PostScript(editScript(Edit::MakeUpperCase)); }
void CCodeEditor::MakeLowerCase() { PostScript(editScript(Edit::MakeLowerCase)); }
void CCodeEditor::Indent() { PostScript(editScript(Edit::Indent)); }
void CCodeEditor::Outdent() { PostScript(editScript(Edit::Outdent)); }
void CCodeEditor::OpenInlineEditor() { PostScript(editScript(Edit::OpenInlineEditor)); }

// The page function is called through its script form; the argument is one
// of two fixed words, so nothing needs quoting.
void CCodeEditor::ShowFind()
{
  PostScript(executeEditorCommandName() + QStringLiteral("('") + findArgument()
             + QStringLiteral("')"));
}

void CCodeEditor::ShowReplace()
{
  PostScript(executeEditorCommandName() + QStringLiteral("('") + replaceArgument()
             + QStringLiteral("')"));
}

void CCodeEditor::FindNext() { PostScript(findNextScript()); }

bool CCodeEditor::CopySelection() { return ExecDocumentCommand(documentCommand(Clipboard::Copy)); }
bool CCodeEditor::CutSelection() { return ExecDocumentCommand(documentCommand(Clipboard::Cut)); }
bool CCodeEditor::PasteClipboard() { return ExecDocumentCommand(documentCommand(Clipboard::Paste)); }
bool CCodeEditor::SelectAllText()
{
  return ExecDocumentCommand(documentCommand(Clipboard::SelectAll));
}

bool CCodeEditor::CanCopy() { return IsDocumentCommandEnabled(documentCommandState(Clipboard::Copy)); }
bool CCodeEditor::CanCut() { return IsDocumentCommandEnabled(documentCommandState(Clipboard::Cut)); }
bool CCodeEditor::CanPaste()
{
  return IsDocumentCommandEnabled(documentCommandState(Clipboard::Paste));
}
bool CCodeEditor::CanSelectAll()
{
  return IsDocumentCommandEnabled(documentCommandState(Clipboard::SelectAll));
}

void CCodeEditor::AppendText(const QString &text) { PostScript(appendText(text)); }
void CCodeEditor::InsertAtCursor(const QString &text) { PostScript(insertAtCursor(text)); }

void CCodeEditor::InsertTextOnLines(const QString &quotedText, bool atCursorColumn)
{
  PostScript(insertTextOnLines(quotedText, atCursorColumn));
}

void CCodeEditor::InsertNumbersOnLines(int start, int step, int width)
{
  PostScript(insertNumbersOnLines(start, step, width));
}

void CCodeEditor::GoToLine(int line, int column) { PostScript(goToLine(line, column)); }

void CCodeEditor::Beautify()
{
  const QString script = beautifyScript(GetLanguageName());
  if (!script.isEmpty())
    PostScript(script);
}

void CCodeEditor::SetOption(const QString &settingKey, bool on)
{
  const QString script = optionScript(settingKey, on);
  if (!script.isEmpty())
    PostScript(script);
}

void CCodeEditor::SetWordWrap(bool on) { PostScript(wrapScript(on)); }

void CCodeEditor::PushSettings()
{
  ApplyTheme();
  PostScript(fontSizeScript(AppSettings().fontSize()));
  for (const QString &key : settingsPushKeys()) {
    const QByteArray name = key.toLatin1();
    SetOption(key, settingIsOn(AppSettings::profileInt(name.constData(),
                                                       AppSettings::defaultInt(name.constData()))));
  }
}

namespace {

int toggleStored(CCodeEditor *editor, const char *key)
{
  const int old = AppSettings::profileInt(key, AppSettings::defaultInt(key));
  const int stored = toggledSetting(old);
  AppSettings::writeProfileInt(key, stored);
  editor->SetOption(QLatin1String(key), settingIsOn(stored));
  return stored;
}

} // namespace

int CCodeEditor::ToggleShowInvisibles() { return toggleStored(this, AppSettings::KeyShowInvisibles); }
int CCodeEditor::ToggleShowIndents() { return toggleStored(this, AppSettings::KeyShowIndents); }
