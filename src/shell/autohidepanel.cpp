#include "shell/autohidepanel.h"

#include "ui/panetitlebar.h"

#include <QApplication>
#include <QDockWidget>
#include <QPropertyAnimation>
#include <QVBoxLayout>

CAutoHidePanel::CAutoHidePanel(QWidget *window) : QFrame(window)
{
  setObjectName(QStringLiteral("AutoHidePanel"));
  setFrameShape(QFrame::Box);
  setLineWidth(1);
  setAutoFillBackground(true);
  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(1, 1, 1, 1);
  m_layout->setSpacing(0);
  m_slide = new QPropertyAnimation(this, "geometry", this);
  m_slide->setDuration(SlideMs);
  m_slide->setEasingCurve(QEasingCurve::OutCubic);
  // The caption shows whether the focus is inside.
  connect(qApp, &QApplication::focusChanged, this, [this] {
    if (m_caption)
      m_caption->update();
  });
  hide();
}

void CAutoHidePanel::slideOut(QDockWidget *pane, QWidget *content, Qt::DockWidgetArea edge, const QRect &target)
{
  if (m_content && m_content != content)
    return; // the owner takes the other pane's content back first
  m_pane = pane;
  m_target = target;
  if (!m_content) {
    m_content = content;
    delete m_caption;
    m_caption = new CPaneTitleBar(pane, this, this);
    m_caption->setButtonsShown(true, false, pane->features().testFlag(QDockWidget::DockWidgetClosable));
    m_caption->setPinned(false);
    connect(m_caption, &CPaneTitleBar::pinClicked, this, &CAutoHidePanel::pinClicked);
    connect(m_caption, &CPaneTitleBar::closeClicked, this, &CAutoHidePanel::closeClicked);
    m_layout->addWidget(m_caption);
    m_layout->addWidget(content, 1);
    content->show();
  }
  // It comes out of the edge: from a sliver along it to its whole size.
  QRect start = target;
  switch (edge) {
  case Qt::LeftDockWidgetArea:
    start.setWidth(1);
    break;
  case Qt::RightDockWidgetArea:
    start.setLeft(target.right());
    break;
  case Qt::TopDockWidgetArea:
    start.setHeight(1);
    break;
  default:
    start.setTop(target.bottom());
    break;
  }
  m_slide->stop();
  if (!isVisible())
    setGeometry(start);
  show();
  raise();
  m_slide->setStartValue(geometry());
  m_slide->setEndValue(target);
  m_slide->start();
}

QWidget *CAutoHidePanel::takeContent()
{
  m_slide->stop();
  hide();
  QWidget *content = m_content;
  if (content)
    m_layout->removeWidget(content);
  m_content = nullptr;
  m_pane = nullptr;
  return content;
}

bool CAutoHidePanel::isOut() const
{
  return isVisible() && m_content && m_slide->state() != QAbstractAnimation::Running && geometry() == m_target;
}

void CAutoHidePanel::leaveEvent(QEvent *event)
{
  QFrame::leaveEvent(event);
  emit mouseLeft();
}
