/*
 * Reserves a left margin for a solid band and paints it over the finished menu.
 */
#include "ui/mfcpopupmenuex.h"

#include <QPainter>
#include <QPaintEvent>

CMFCPopupMenuEx::CMFCPopupMenuEx(QWidget *parent)
  : QMenu(parent)
{
}

void CMFCPopupMenuEx::EnableMenuLogo(int width, const QColor &color)
{
  m_logoWidth = qMax(0, width);
  m_logoColor = color;
  setContentsMargins(m_logoWidth, 0, 0, 0);
  update();
}

QRect CMFCPopupMenuEx::logoRect() const
{
  return m_logoWidth > 0 ? QRect(0, 0, m_logoWidth, height()) : QRect();
}

void CMFCPopupMenuEx::paintEvent(QPaintEvent *event)
{
  // The base class paints first; in the other order its background could cover the strip.
  QMenu::paintEvent(event);
  if (m_logoWidth <= 0)
    return;
  QPainter painter(this);
  painter.fillRect(logoRect(), m_logoColor);
}
