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
  // Shown with the view, drawing nothing until a caret is handed over.
  setGeometry(QRect());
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
  setOn(false);
  setGeometry(rect);
  raise();
  show(); // when made on a view already shown
  setHeld(true);
  restartOff();
}

void CHostCaret::release()
{
  setOn(false);
  m_blink.stop();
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

// The bar is drawn or not; the widget itself stays, released or held:
// showing or hiding a child of the view lays out the view and, from it, the
// whole main window (some 0.3 ms, at every pause in typing and at the key
// after it).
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
