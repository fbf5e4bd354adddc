#include "ui/steadylabel.h"

#include <QEvent>
#include <QLabel>

CSteadyLabel::CSteadyLabel(QWidget *parent)
  : QWidget(parent), m_label(new QLabel(this))
{
}

QSize CSteadyLabel::sizeHint() const
{
  m_toldHint = m_label->sizeHint().expandedTo(minimumSize());
  return m_label->sizeHint();
}

QSize CSteadyLabel::minimumSizeHint() const
{
  m_toldMinimum = m_label->minimumSizeHint().expandedTo(minimumSize());
  return m_label->minimumSizeHint();
}

void CSteadyLabel::askAgainIfChanged()
{
  if (m_label->sizeHint().expandedTo(minimumSize()) != m_toldHint
      || m_label->minimumSizeHint().expandedTo(minimumSize()) != m_toldMinimum)
    updateGeometry();
}

bool CSteadyLabel::event(QEvent *event)
{
  switch (event->type()) {
  case QEvent::LayoutRequest:
    // Posted by the label when its hints may have changed (its text, font
    // or margins), while this holder is visible.
    askAgainIfChanged();
    return true;
  case QEvent::Show:
    // What changed while hidden was not posted.
    askAgainIfChanged();
    break;
  default:
    break;
  }
  return QWidget::event(event);
}

void CSteadyLabel::resizeEvent(QResizeEvent *event)
{
  QWidget::resizeEvent(event);
  m_label->setGeometry(rect());
}
