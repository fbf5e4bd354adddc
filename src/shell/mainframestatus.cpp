// The main frame's status bar: the caret pane, the encoding pane, the zoom
// text and slider, and the 500 ms step that brings them and the command
// states up to date from the active editor's last told state.
// Part of CMainFrame (see mainframe.h); user-interface thread only.

#include "shell/mainframe.h"

#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "search/findall.h"
#include "shell/searchprogress.h"
#include "ui/steadylabel.h"
#include "ui/zoomslider.h"

#include <QLabel>
#include <QStatusBar>

void CMainFrame::createStatusBar()
{
  QStatusBar *bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar59393"));

  // Its text changes with every key: the window is not laid out for that.
  auto *caretHolder = new CSteadyLabel(this);
  caretHolder->setObjectName(QStringLiteral("CaretPaneHolder"));
  m_caretPane = caretHolder->label();
  m_caretPane->setObjectName(QStringLiteral("CaretPane"));
  m_caretPane->setAlignment(Qt::AlignCenter);
  caretHolder->setMinimumWidth(m_caretPane->fontMetrics().horizontalAdvance(QStringLiteral("999999999999999999")));
  m_caretPane->setToolTip(QStringLiteral("Formatted Page Number"));
  bar->addWidget(caretHolder);

  m_encodingPane = new QLabel(this);
  m_encodingPane->setObjectName(QStringLiteral("EncodingPane"));
  m_encodingPane->setAlignment(Qt::AlignCenter);
  m_encodingPane->setToolTip(QStringLiteral("Encoding"));
  bar->addWidget(m_encodingPane);

  m_lineEndPane = new QLabel(this);
  m_lineEndPane->setObjectName(QStringLiteral("LineEndPane"));
  m_lineEndPane->setAlignment(Qt::AlignCenter);
  m_lineEndPane->setToolTip(QStringLiteral("Line Endings"));
  bar->addWidget(m_lineEndPane);
  if (m_search)
    bar->addWidget(new CSearchProgress(m_search, this));

  // Said only while the active document holds lines too long to colour.
  m_longLinePane = new QLabel(this);
  m_longLinePane->setObjectName(QStringLiteral("LongLinePane"));
  m_longLinePane->hide();
  bar->addWidget(m_longLinePane);

  m_zoomText = new QLabel(QStringLiteral("100%"), this);
  m_zoomText->setObjectName(QStringLiteral("ZoomText"));
  m_zoomText->setAlignment(Qt::AlignCenter);
  m_zoomText->setMinimumWidth(m_zoomText->fontMetrics().horizontalAdvance(QStringLiteral("1000%")) + 8);
  m_zoomText->setToolTip(QStringLiteral("Zoom"));
  bar->addPermanentWidget(m_zoomText);

  m_zoomSlider = new CZoomSlider(this);
  m_zoomSlider->setObjectName(QStringLiteral("ZoomSlider"));
  m_zoomSlider->setZoomButtons(true);
  m_zoomSlider->setRange(0, 200);
  m_zoomSlider->setZoom(100);
  m_zoomSlider->setToolTip(QStringLiteral("Zoom Slider"));
  connect(m_zoomSlider, &CZoomSlider::zoomChanged, this, &CMainFrame::OnZoomSliderMoved);
  bar->addPermanentWidget(m_zoomSlider);
}

void CMainFrame::OnStatusTimer()
{
  // Only copies are read here: the page has told its state already.
  refreshEditorState();
}

QString CMainFrame::caretText(const CZarnikEditView *view)
{
  // A save waiting for its page says so where the caret's place was.
  if (const CZarnikEditDoc *document = view->document(); document && document->isSaving())
    return document->saveStatusText();
  const CCodeEditor *editor = view->GetEditor();
  if (!editor->isResponsive())
    return QStringLiteral("Not responding");
  return editor->GetCaretText();
}

// Every key moves the caret. A caret that only moved changes the caret
// pane: the commands' states follow the history, the selection and the
// page, and refreshing them all cost a pass over every command on each key.
void CMainFrame::followEditorState(CZarnikEditView *view)
{
  const CCodeEditor *editor = view->GetEditor();
  EditorState caretMoved = m_refreshedState;
  caretMoved.row = editor->state().row;
  caretMoved.column = editor->state().column;
  if (editor != m_refreshedEditor || editor->state() != caretMoved) {
    refreshEditorState();
    return;
  }
  m_refreshedState = editor->state();
  const QString caret = caretText(view);
  if (m_caretPane->text() != caret)
    m_caretPane->setText(caret);
}

void CMainFrame::refreshEditorState()
{
  CZarnikEditView *view = GetActiveEditorView();
  m_refreshedEditor = view ? view->GetEditor() : nullptr;
  m_refreshedState = m_refreshedEditor ? m_refreshedEditor->state() : EditorState();
  if (view && view->GetEditor()) {
    // Without an editor view the pane keeps its last text.
    const QString caret = caretText(view);
    if (m_caretPane->text() != caret)
      m_caretPane->setText(caret);
    const QString encoding = view->GetEditor()->encoding().displayName();
    if (m_encodingPane->text() != encoding)
      m_encodingPane->setText(encoding);
    const QString lineEnd = LineEndName(view->GetEditor()->lineEnd());
    if (m_lineEndPane->text() != lineEnd)
      m_lineEndPane->setText(lineEnd);
    const QString longLines = view->GetEditor()->GetLongLineText();
    if (m_longLinePane->text() != longLines) {
      m_longLinePane->setText(longLines);
      m_longLinePane->setVisible(!longLines.isEmpty());
    }
    UpdateZoomFromActiveView();
  }
  UpdateCommandStates();
}

void CMainFrame::OnZoomSliderMoved(int percent)
{
  m_zoomText->setText(CZoomSlider::zoomText(percent));
  if (CZarnikEditView *view = GetActiveEditorView()) {
    if (CCodeEditor *editor = view->GetEditor())
      editor->SetZoom(percent);
  }
}

void CMainFrame::UpdateZoomFromActiveView()
{
  CZarnikEditView *view = GetActiveEditorView();
  if (!view || !view->GetEditor())
    return;
  CCodeEditor *editor = view->GetEditor();
  int zoom = editor->GetZoom();
  if (zoom <= 0)
    zoom = 100;
  if (zoom > 200) {
    editor->SetZoom(200);
    zoom = 200;
  }
  if (m_zoomSlider->zoom() != zoom)
    m_zoomSlider->setZoom(zoom); // emits nothing
  // The percentage is the shown document's too, not the one last zoomed.
  const QString text = CZoomSlider::zoomText(zoom);
  if (m_zoomText->text() != text)
    m_zoomText->setText(text);
}
