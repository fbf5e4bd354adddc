// The script catalogue of CCodeEditor: every editing, search, option and text
// command as a script posted to the page, so a menu command never waits on
// it. Enabled states come from the state the page last told.

#include "editor/codeeditor.h"

#include "core/appsettings.h"
#include "core/editorscripts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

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

void CCodeEditor::CopySelection() { ExecDocumentCommand(documentCommand(Clipboard::Copy)); }
void CCodeEditor::CutSelection() { ExecDocumentCommand(documentCommand(Clipboard::Cut)); }
void CCodeEditor::PasteClipboard() { ExecDocumentCommand(documentCommand(Clipboard::Paste)); }
void CCodeEditor::SelectAllText() { ExecDocumentCommand(documentCommand(Clipboard::SelectAll)); }

bool CCodeEditor::CanCopy() const { return isLoaded() && m_state.hasSelection; }
bool CCodeEditor::CanCut() const { return isLoaded() && m_state.hasSelection; }

namespace {

// Whether the clipboard holds text, asked again only once it changed: on X11
// each question is a round trip to the display, and the status tick asks
// twice a second.
bool clipboardHasText()
{
  static QPointer<QClipboard> watched;
  static bool known = false;
  static bool hasText = false;
  QClipboard *clipboard = QGuiApplication::clipboard();
  if (watched != clipboard) {
    watched = clipboard;
    known = false;
    QObject::connect(clipboard, &QClipboard::changed, clipboard, [](QClipboard::Mode mode) {
      if (mode == QClipboard::Clipboard)
        known = false;
    });
  }
  if (!known) {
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
  if (!pageTakesSettings())
    return; // the page reads the settings when it loads, or comes back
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
