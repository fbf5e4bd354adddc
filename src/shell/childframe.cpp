#include "shell/childframe.h"

#include "shell/doctemplate.h"

#include <QCloseEvent>
#include <QVBoxLayout>

CChildFrame::CChildFrame(CMultiDocTemplateEx *docTemplate, QObject *document, QWidget *view)
  : m_template(docTemplate), m_document(document), m_view(view)
{
  setAttribute(Qt::WA_DeleteOnClose);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (m_view) {
    m_view->setParent(this);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
  }
}

CChildFrame::~CChildFrame()
{
  // The view uses its document while it goes away, so it goes first.
  delete m_view;
  m_view = nullptr;
  delete m_document.data();
}

void CChildFrame::closeWithoutPrompt()
{
  m_skipPrompt = true;
  close();
}

void CChildFrame::closeEvent(QCloseEvent *event)
{
  const auto ask = [this](const CCloseApproval::Answer &done) {
    if (m_document && m_template && m_template->documentClass().saveModified)
      m_template->documentClass().saveModified(m_document, done);
    else
      done(true);
  };
  if (!m_skipPrompt && !m_closeApproval.approve(this, ask)) {
    event->ignore();
    return;
  }
  event->accept();
  emit frameClosing(this);
}
