#include "editor/zarnikeditview.h"

#include "app/commandids.h"
#include "core/appsettings.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"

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

struct RangeHandler
{
  int first;
  int last;
  CZarnikEditView::CommandHandler handler;
};

QHash<int, CZarnikEditView::CommandHandler> &handlers()
{
  static QHash<int, CZarnikEditView::CommandHandler> map;
  return map;
}

QList<RangeHandler> &rangeHandlers()
{
  static QList<RangeHandler> list;
  return list;
}

QHash<int, CZarnikEditView::CommandEnabler> &enablers()
{
  static QHash<int, CZarnikEditView::CommandEnabler> map;
  return map;
}

std::function<void(const QString &)> &languageShownHook()
{
  static std::function<void(const QString &)> hook;
  return hook;
}

// 720 twips are half an inch: 36 points.
constexpr qreal kPrintMarginPoints = 36.0;

// Commands the view answers itself, besides the ranges below.
const int kCommands[] = {
  CommandId::Undo, CommandId::Redo, CommandId::Cut, CommandId::Copy, CommandId::Paste,
  CommandId::SelectAll, CommandId::Find, CommandId::FindPrevious, CommandId::FindNext,
  CommandId::Replace, CommandId::GoToLine, CommandId::WordWrap, CommandId::ToggleComments,
  CommandId::ToggleBlockComments, CommandId::FoldSelection, CommandId::UnfoldSelection,
  CommandId::FoldAll, CommandId::UnfoldAll, CommandId::MakeUpperCase, CommandId::MakeLowerCase,
  CommandId::Indent, CommandId::Outdent, CommandId::RemoveLeadingSpaces,
  CommandId::RemoveTrailingSpaces, CommandId::RemoveLeadingTrailingSpaces,
  CommandId::RemoveExtraSpaces, CommandId::TransformToSingleLine,
  CommandId::MultiLineTextInsertion, CommandId::OpenInlineEditor, CommandId::Beautify,
  CommandId::ShowAllCharacters, CommandId::ShowIndentGuide, CommandId::Print,
  CommandId::PrintPreview, CommandId::SaveCopyAs, CommandId::SaveAll, CommandId::CloseAll,
  CommandId::ColorPicker, CommandId::ColorEditBox, CommandId::ApplySettings, CommandId::Run,
  CommandId::TestOnBrowser, CommandId::ServerStart, CommandId::ServerStop,
};

bool inRange(int id, int first, int last) { return id >= first && id <= last; }

} // namespace

CZarnikEditView::CZarnikEditView(CZarnikEditDoc *document, QWidget *parent)
  : QWidget(parent), m_document(document),
    m_printMargins(kPrintMarginPoints, kPrintMarginPoints, kPrintMarginPoints, kPrintMarginPoints)
{
  m_editor = new CCodeEditor(this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_editor);
  setFocusProxy(m_editor);

  if (document) {
    m_editor->setUniqueDocId(document->GetUniqueDocId());
    m_editor->setDocumentTitle(document->title());
    document->setView(this);
  }

  connect(m_editor, &CCodeEditor::contextCommand, this, [this](int id) { OnCommand(id); });
  connect(m_editor, &CCodeEditor::languageSettled, this, &CZarnikEditView::onLanguageSettled);
}

CZarnikEditView::~CZarnikEditView() = default;

void CZarnikEditView::paintEvent(QPaintEvent *)
{
  // The editor covers the whole view; red shows at once if it ever does not.
  QPainter painter(this);
  painter.fillRect(rect(), QColor(255, 0, 0));
}

void CZarnikEditView::onLanguageSettled(const QString &modeId, const QString &languageName)
{
  // Notifications in a fixed order; none of their results matter here.
  if (languageShownHook())
    languageShownHook()(languageName);
  ApplySettings();
  if (m_document)
    m_document->LoadRuntimeConfig(modeId);
}

void CZarnikEditView::ApplySettings() { m_editor->PushSettings(); }

QList<int> CZarnikEditView::commandIds()
{
  QList<int> ids(std::begin(kCommands), std::end(kCommands));
  for (int id = CommandId::CopyColorFirst; id <= CommandId::CopyColorLast; ++id)
    ids.append(id);
  for (int id = CommandId::InsertColorFirst; id <= CommandId::InsertColorLast; ++id)
    ids.append(id);
  return ids;
}

bool CZarnikEditView::handlesCommand(int id)
{
  if (inRange(id, CommandId::CopyColorFirst, CommandId::CopyColorLast)
      || inRange(id, CommandId::InsertColorFirst, CommandId::InsertColorLast))
    return true;
  return std::find(std::begin(kCommands), std::end(kCommands), id) != std::end(kCommands);
}

bool CZarnikEditView::runHandler(int id)
{
  const auto found = handlers().constFind(id);
  if (found != handlers().constEnd() && *found) {
    (*found)(this, id);
    return true;
  }
  for (const RangeHandler &range : std::as_const(rangeHandlers())) {
    if (inRange(id, range.first, range.last) && range.handler) {
      range.handler(this, id);
      return true;
    }
  }
  return false;
}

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
    m_wordWrap = !m_wordWrap;
    e->SetWordWrap(m_wordWrap);
    break;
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
  case CommandId::SaveAll:
    // The document manager knows every document (projects too); alone, the
    // view saves the source documents.
    if (!runHandler(id))
      CZarnikEditDoc::SaveAll(CZarnikEditDoc::allDocuments());
    break;
  case CommandId::ColorEditBox: break;
  case CommandId::ApplySettings: ApplySettings(); break;
  default:
    // Run, server, text tools, colour picker, Close All: their owners.
    runHandler(id);
    break;
  }
  return true;
}

bool CZarnikEditView::commandEnabled(int id)
{
  switch (id) {
  case CommandId::Undo: {
    // The idle refresh of Undo is also what keeps the modified flag.
    const bool canUndo = m_editor->CanUndo();
    if (m_document)
      m_document->setModifiedFlag(canUndo);
    return canUndo;
  }
  case CommandId::Redo: return m_editor->CanRedo();
  case CommandId::Cut: return m_editor->CanCut();
  case CommandId::Copy: return m_editor->CanCopy();
  case CommandId::Paste: return m_editor->CanPaste();
  case CommandId::SelectAll: return m_editor->CanSelectAll();
  default: break;
  }
  const auto found = enablers().constFind(id);
  if (found != enablers().constEnd() && *found)
    return (*found)(this, id);
  return handlesCommand(id);
}

bool CZarnikEditView::commandChecked(int id)
{
  switch (id) {
  case CommandId::WordWrap: return m_wordWrap;
  case CommandId::ShowAllCharacters:
    return AppSettings().showInvisibles() != 0;
  case CommandId::ShowIndentGuide:
    return AppSettings().showIndents() != 0;
  default: return false;
  }
}

void CZarnikEditView::printText(QPrinter *printer)
{
  printer->setPageMargins(m_printMargins, QPageLayout::Point);
  QTextDocument doc;
  doc.setDefaultFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  doc.setPlainText(m_editor->GetText());
  // A paginated document prints inside the printer's margins and adds none
  // of its own.
  doc.setDocumentMargin(0);
  doc.documentLayout()->setPaintDevice(printer);
  doc.setPageSize(printer->pageRect(QPrinter::DevicePixel).size());
  doc.print(printer);
}

void CZarnikEditView::print(bool preview)
{
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageMargins(m_printMargins, QPageLayout::Point);
  printer.setDocName(m_document ? m_document->title() : QString());
  if (preview) {
    QPrintPreviewDialog dialog(&printer, window());
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter *target) { printText(target); });
    dialog.exec();
    return;
  }
  QPrintDialog dialog(&printer, window());
  if (dialog.exec() == QDialog::Accepted)
    printText(&printer);
}

void CZarnikEditView::setCommandHandler(int id, CommandHandler handler)
{
  handlers().insert(id, std::move(handler));
}

void CZarnikEditView::setCommandRangeHandler(int first, int last, CommandHandler handler)
{
  rangeHandlers().append({first, last, std::move(handler)});
}

void CZarnikEditView::setCommandEnabler(int id, CommandEnabler enabler)
{
  enablers().insert(id, std::move(enabler));
}

void CZarnikEditView::setLanguageShownHook(std::function<void(const QString &)> hook)
{
  languageShownHook() = std::move(hook);
}
