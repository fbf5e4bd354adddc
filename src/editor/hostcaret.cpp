#include "editor/hostcaret.h"

#include <QGuiApplication>
#include <QPainter>
#include <QStyleHints>

CHostCaret::CHostCaret(QWidget *view)
  : QWidget(view)
{
  setObjectName(QStringLiteral("HostCaret"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  hide();
  connect(&m_blink, &QTimer::timeout, this, &CHostCaret::step);
}

// The desktop's flash time is a whole cycle; 0 means a caret that does not blink.
int CHostCaret::halfPeriod() const
{
  return QGuiApplication::styleHints()->cursorFlashTime() / 2;
}

void CHostCaret::takeOver(const QRect &rect, const QColor &color)
{
  if (rect.isEmpty()) {
    release();
    return;
  }
  m_color = color;
  m_on = false;
  setGeometry(rect);
  raise();
  show();
  setHeld(true);
  restartOff();
}

void CHostCaret::release()
{
  m_on = false;
  m_blink.stop();
  hide();
  setHeld(false);
}

void CHostCaret::setHeld(bool held)
{
  if (held == m_held)
    return;
  m_held = held;
  emit heldChanged(held);
}

void CHostCaret::restartOff()
{
  if (!m_held)
    return;
  setOn(false);
  // A caret that does not blink comes back after the input settles.
  const int half = halfPeriod();
  m_blink.start(half > 0 ? half : 500);
}

void CHostCaret::step()
{
  if (!m_held) {
    m_blink.stop();
    return;
  }
  if (halfPeriod() <= 0) {
    m_blink.stop();
    setOn(true);
    return;
  }
  setOn(!m_on);
}

// The bar is drawn or not; the widget itself stays: showing and hiding a
// widget costs a layout pass of the view and a question to the display.
void CHostCaret::setOn(bool on)
{
  if (on == m_on)
    return;
  m_on = on;
  update();
}

void CHostCaret::paintEvent(QPaintEvent *)
{
  if (m_on)
    QPainter(this).fillRect(rect(), m_color);
}
