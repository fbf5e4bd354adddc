/*
 * Joins one document's code editor to the program's commands. Handlers in the registry look up the
 * active view when a command runs and pass it to OnCommand, which calls the editor, the document
 * or the print path. News comes back as signals from the editor: a settled language brings a push
 * of the settings and a configuration lookup, and a changed encoding refreshes the notice bars.
 * Printing asks the editor for its text, receives it in a callback and lays it out in a separate
 * text document. The source document may be missing or go first, so its pointer is tested before
 * use.
 */
#include "editor/zarnikeditview.h"

#include "core/commandids.h"
#include "core/commandregistry.h"
#include "core/appsettings.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "ui/messagebox.h"
#include "ui/noticebar.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// 720 twips are half an inch: 36 points.
constexpr qreal kPrintMarginPoints = 36.0;

// Commands the view answers itself, besides the ranges below.
const int kCommands[] = {
  CommandId::Undo, CommandId::Redo, CommandId::Cut, CommandId::Copy, CommandId::Paste,
  CommandId::SelectAll, CommandId::Find, CommandId::FindPrevious, CommandId::FindNext,
  CommandId::Replace, CommandId::WordWrap, CommandId::LineEndingsLf, CommandId::LineEndingsCrLf,
  CommandId::ToggleComments,
  CommandId::ToggleBlockComments, CommandId::FoldSelection, CommandId::UnfoldSelection,
  CommandId::FoldAll, CommandId::UnfoldAll, CommandId::MakeUpperCase, CommandId::MakeLowerCase,
  CommandId::Indent, CommandId::Outdent, CommandId::OpenInlineEditor, CommandId::Beautify,
  CommandId::ShowAllCharacters, CommandId::ShowIndentGuide, CommandId::Print,
  CommandId::PrintPreview, CommandId::SaveCopyAs, CommandId::ColorEditBox, CommandId::ApplySettings,
};

} // namespace

// A null `document` is allowed: the editor then gets no id or title and no document learns of the
// view. The zero margins and spacing let the editor fill the widget, which paintEvent relies on.
CZarnikEditView::CZarnikEditView(CZarnikEditDoc *document, QWidget *parent)
  : QWidget(parent), m_document(document),
    m_printMargins(kPrintMarginPoints, kPrintMarginPoints, kPrintMarginPoints, kPrintMarginPoints)
{
  m_editor = new CCodeEditor(this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_editor);
  // Focus given to the view lands in the editor, so callers can focus the view without knowing
  // about its child.
  setFocusProxy(m_editor);

  if (document) {
    m_editor->setUniqueDocId(document->GetUniqueDocId());
    m_editor->setDocumentTitle(document->title());
    // Comes after the editor exists and has its id and title, so a document that reaches back
    // through the view finds it ready.
    document->setView(this);
  }

  connect(m_editor, &CCodeEditor::contextCommand, this, &CZarnikEditView::OnCommand);
  connect(m_editor, &CCodeEditor::languageSettled, this, &CZarnikEditView::onLanguageSettled);
  connect(m_editor, &CCodeEditor::encodingChanged, this, &CZarnikEditView::showInexactRead);
}

// Decides both bars afresh from the editor's current state; an empty text stands for "nothing to
// report" and takes the bar away. When one call creates both, the mixed line ends bar ends up on
// top, because each new bar is inserted at position 0: first inexact, editor, then mixed, inexact,
// editor.
void CZarnikEditView::showInexactRead()
{
  showBar(m_inexactBar, QStringLiteral("InexactReadBar"),
          m_editor->decodeExact() ? QString() : CZarnikEditDoc::inexactReadText(m_editor->encoding()));
  showBar(m_mixedLineEndsBar, QStringLiteral("MixedLineEndsBar"),
          !m_editor->lineEndsMixed()
            ? QString()
            : CZarnikEditDoc::mixedLineEndsText(m_editor->mixedLineEnds(), m_editor->lineEnd()));
}

// `bar` is a reference to the member pointer, so a bar made here is remembered for the next call.
// An existing bar keeps its place and only changes its text.
void CZarnikEditView::showBar(QPointer<CNoticeBar> &bar, const QString &name, const QString &text)
{
  if (text.isEmpty()) {
    // Deleting a null pointer does nothing, so an empty text is fine when no bar was shown. The
    // QPointer clears itself once the bar is gone.
    delete bar;
    return;
  }
  if (!bar) {
    bar = new CNoticeBar(QString(), this);
    bar->setObjectName(name);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, bar);
    // A bar the user closes is destroyed from the event loop, not inside its own signal. That
    // clears the member as well, so a later call with text builds a new bar.
    connect(bar, &CNoticeBar::closed, bar, &QObject::deleteLater);
  }
  bar->setText(text);
}

IEditorHandle *CZarnikEditView::editorHandle() const
{
  return m_editor;
}

CZarnikEditView::~CZarnikEditView()
{
  // The editor goes first, while the view is whole: its last callbacks
  // (saves learning that nothing comes) find no editor through the document.
  delete std::exchange(m_editor, nullptr);
}

void CZarnikEditView::paintEvent(QPaintEvent *)
{
  // The editor covers the whole view; red shows at once if it ever does not.
  QPainter painter(this);
  painter.fillRect(rect(), QColor(255, 0, 0));
}

void CZarnikEditView::onLanguageSettled(const QString &modeId, const QString &languageName)
{
  // Notifications in a fixed order; none of their results matter here.
  emit languageShown(languageName);
  // Runs before the configuration lookup, and does so without a document too; only the lookup
  // needs one.
  ApplySettings();
  if (m_document)
    m_document->LoadRuntimeConfig(modeId);
}

void CZarnikEditView::ApplySettings() { m_editor->PushSettings(); }

QList<int> CZarnikEditView::commandIds()
{
  return QList<int>(std::begin(kCommands), std::end(kCommands));
}

// Searches the same table that commandIds copies. Save, Save As and the two encoding commands are
// not in it: installCommands registers those separately, and OnCommand returns false for them.
bool CZarnikEditView::handlesCommand(int id)
{
  return std::find(std::begin(kCommands), std::end(kCommands), id) != std::end(kCommands);
}

// Each handler keeps its own copy of `activeView` and calls it at the time of use, so one
// registration serves whichever view is active then. No view is captured, so closing one leaves no
// stale pointer in the handlers.
void CZarnikEditView::installCommands(CommandRegistry &registry, ActiveViewProvider activeView)
{
  for (int id : commandIds()) {
    if (id == CommandId::ApplySettings)
      continue; // sent by the frame to every view, never from a menu
    // The three callbacks are, in order: run, enabled, checked. Without an active view the first
    // does nothing and the other two answer false.
    registry.add(id, {[activeView](int command) {
                        if (CZarnikEditView *view = activeView())
                          view->OnCommand(command);
                      },
                      [activeView](int command) {
                        CZarnikEditView *view = activeView();
                        return view && view->commandEnabled(command);
                      },
                      [activeView](int command) {
                        CZarnikEditView *view = activeView();
                        return view && view->commandChecked(command);
                      }});
  }
  // Shared enabled test for the commands that act on the document; a view whose document is gone
  // counts as having none.
  const auto hasDocument = [activeView](int) {
    CZarnikEditView *view = activeView();
    return view && view->document();
  };
  registry.add(CommandId::Save, {[activeView](int) {
                                   if (CZarnikEditView *view = activeView(); view && view->document())
                                     view->document()->DoFileSave();
                                 },
                                 hasDocument, {}});
  registry.add(CommandId::SaveAs, {[activeView](int) {
                                     if (CZarnikEditView *view = activeView(); view && view->document())
                                       view->document()->SaveAs();
                                   },
                                   hasDocument, {}});
  // The encoding of the file: read it again in another, or write it in another.
  registry.add(CommandId::ReopenWithEncoding, {[activeView](int) {
                                                 CZarnikEditView *view = activeView();
                                                 CZarnikEditDoc *doc = view ? view->document() : nullptr;
                                                 if (!doc)
                                                   return;
                                                 // The document could be destroyed while the prompt
                                                 // is up, so it is watched by a QPointer and tested
                                                 // again before use. An empty `chosen` means no
                                                 // encoding was picked and nothing is read.
                                                 QPointer<CZarnikEditDoc> guard(doc);
                                                 const auto chosen = doc->promptEncoding(QStringLiteral("Reopen with Encoding"));
                                                 if (guard && chosen)
                                                   guard->ReopenWithEncoding(*chosen);
                                               },
                                               [activeView](int) {
                                                 CZarnikEditView *view = activeView();
                                                 // Reading again needs a file to read from, so a
                                                 // document with no path yet leaves this disabled,
                                                 // while Save with Encoding needs only a document.
                                                 return view && view->document() && !view->document()->pathName().isEmpty();
                                               },
                                               {}});
  registry.add(CommandId::SaveWithEncoding, {[activeView](int) {
                                               CZarnikEditView *view = activeView();
                                               CZarnikEditDoc *doc = view ? view->document() : nullptr;
                                               if (!doc)
                                                 return;
                                               QPointer<CZarnikEditDoc> guard(doc);
                                               const auto chosen = doc->promptEncoding(QStringLiteral("Save with Encoding"));
                                               if (guard && chosen)
                                                 guard->SaveWithEncoding(*chosen);
                                             },
                                             hasDocument, {}});
}

// Returns true for each id in the table, even when the command had nothing to do, as with
// SaveCopyAs and no document. A new command needs both a table entry and a case here: without the
// entry the case is not reached, and without the case the command is accepted and ignored.
bool CZarnikEditView::OnCommand(int id)
{
  if (!handlesCommand(id))
    return false;
  CCodeEditor *e = m_editor;
  switch (id) {
  case CommandId::Undo: e->Undo(); break;
  case CommandId::Redo: e->Redo(); break;
  case CommandId::Cut: e->CutSelection(); break;
  case CommandId::Copy: e->CopySelection(); break;
  case CommandId::Paste: e->PasteClipboard(); break;
  case CommandId::SelectAll: e->SelectAllText(); break;
  case CommandId::Find: e->ShowFind(); break;
  case CommandId::FindPrevious: break; // on the menu, but does nothing
  case CommandId::FindNext: e->FindNext(); break;
  case CommandId::Replace: e->ShowReplace(); break;
  case CommandId::WordWrap:
    // The view keeps the wrap state itself and tells the editor the result. It starts true, so the
    // first command sends false and the second true.
    m_wordWrap = !m_wordWrap;
    e->SetWordWrap(m_wordWrap);
    break;
  case CommandId::LineEndingsLf: e->ChangeLineEnd(LineEnd::Lf); break;
  case CommandId::LineEndingsCrLf: e->ChangeLineEnd(LineEnd::CrLf); break;
  case CommandId::ToggleComments: e->ToggleComments(); break;
  case CommandId::ToggleBlockComments: e->ToggleBlockComments(); break;
  case CommandId::FoldSelection: e->FoldSelection(); break;
  case CommandId::UnfoldSelection: e->UnfoldSelection(); break;
  case CommandId::FoldAll: e->FoldAll(); break;
  case CommandId::UnfoldAll: e->UnfoldAll(); break;
  case CommandId::MakeUpperCase: e->MakeUpperCase(); break;
  case CommandId::MakeLowerCase: e->MakeLowerCase(); break;
  case CommandId::Indent: e->Indent(); break;
  case CommandId::Outdent: e->Outdent(); break;
  case CommandId::OpenInlineEditor: e->OpenInlineEditor(); break;
  case CommandId::Beautify: e->Beautify(); break;
  case CommandId::ShowAllCharacters: e->ToggleShowInvisibles(); break;
  case CommandId::ShowIndentGuide: e->ToggleShowIndents(); break;
  case CommandId::Print: print(false); break;
  case CommandId::PrintPreview: print(true); break;
  case CommandId::SaveCopyAs:
    if (m_document)
      m_document->SaveCopyAs();
    break;
  case CommandId::ColorEditBox: break; // on the colour menu, but does nothing
  case CommandId::ApplySettings: ApplySettings(); break;
  default: break;
  }
  return true;
}

// Undo, Redo and the line ending commands also require a loaded page. Ids without a case of their
// own are enabled exactly when the view handles them, so Print is enabled even with no document.
bool CZarnikEditView::commandEnabled(int id)
{
  switch (id) {
  case CommandId::Undo: return m_editor->isLoaded() && m_editor->CanUndo();
  case CommandId::LineEndingsLf:
  case CommandId::LineEndingsCrLf: return m_editor->isLoaded();
  case CommandId::Redo: return m_editor->isLoaded() && m_editor->CanRedo();
  case CommandId::Cut: return m_editor->CanCut();
  case CommandId::Copy: return m_editor->CanCopy();
  case CommandId::Paste: return m_editor->CanPaste();
  case CommandId::SelectAll: return m_editor->CanSelectAll();
  default: break;
  }
  return handlesCommand(id);
}

bool CZarnikEditView::commandChecked(int id)
{
  switch (id) {
  case CommandId::WordWrap: return m_wordWrap;
  // A file whose lines mix styles is in neither until converted.
  case CommandId::LineEndingsLf: return m_editor->lineEnd() == LineEnd::Lf && !m_editor->lineEndsMixed();
  case CommandId::LineEndingsCrLf: return m_editor->lineEnd() == LineEnd::CrLf && !m_editor->lineEndsMixed();
  case CommandId::ShowAllCharacters:
    // These two ticks are read from the application settings, unlike word wrap, which belongs to
    // the single view.
    return AppSettings().showInvisibles() != 0;
  case CommandId::ShowIndentGuide:
    return AppSettings().showIndents() != 0;
  default: return false;
  }
}

// Lays the text out for the given printer in a temporary document with the system's fixed-width
// font. The preview calls this for each repaint, so it depends only on its arguments and the
// view's margins.
void CZarnikEditView::printText(QPrinter *printer, const QString &text)
{
  // Must come before pageRect is read below, since that rectangle leaves the margins out. On a 612
  // by 792 point page at 300 dots per inch, 36 points are 150 pixels a side, so 2550 by 3300
  // becomes 2250 by 3000.
  printer->setPageMargins(m_printMargins, QPageLayout::Point);
  QTextDocument doc;
  doc.setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  doc.setPlainText(text);
  // A paginated document prints inside the printer's margins and adds none
  // of its own.
  doc.setDocumentMargin(0);
  // Makes the layout measure fonts at the printer's resolution, the same unit as the page size set
  // next. With the screen's metrics the text would be out of scale with the page.
  doc.documentLayout()->setPaintDevice(printer);
  doc.setPageSize(printer->pageRect(QPrinter::DevicePixel).size());
  doc.print(printer);
}

// Returns before anything is printed; the rest happens in the callback. An empty snapshot means
// the read failed, and the user is told instead of getting a blank page.
void CZarnikEditView::print(bool preview)
{
  // The text as it is now (a job: the window takes input meanwhile); the
  // preview may repaint later from this copy.
  m_editor->requestText(this, [this, preview](const std::optional<CCodeEditor::TextSnapshot> &snapshot,
                                              CEditorCallChannel::Failure) {
    if (!snapshot) {
      ShowAppMessage(QStringLiteral("The text of ") + (m_document ? m_document->title() : QString())
                     + QStringLiteral(" could not be read for printing: the editor did not give it."));
      return;
    }
    printText(snapshot->text(), preview);
  });
}

// The printer is declared before either dialog, so it outlives the dialog that points to it.
void CZarnikEditView::printText(const QString &text, bool preview)
{
  QPointer<CZarnikEditView> self(this);
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageMargins(m_printMargins, QPageLayout::Point);
  printer.setDocName(m_document ? m_document->title() : QString());
  if (preview) {
    QPrintPreviewDialog dialog(&printer, window());
    // `text` is captured by value for the repaints. Naming the view as context drops the
    // connection if the view is destroyed while the dialog is open.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [this, text](QPrinter *target) { printText(target, text); });
    dialog.exec();
    return;
  }
  QPrintDialog dialog(&printer, window());
  // The dialog runs its own event loop, in which the view may be destroyed; `self` is tested
  // because printText reads the view's margins.
  if (dialog.exec() == QDialog::Accepted && self)
    printText(&printer, text);
}
