/*
 * Draws the CSS colour keywords as a fixed-size grid of swatches and reports a left click on one
 * as an index into that list. cellRect turns an index into a place and indexAt does the reverse;
 * painting, tooltips, hovering and picking go through them, so a layout change must keep both and
 * sizeHint in agreement. Mouse moves update the hot index that paintEvent outlines.
 */
#include "texttools/colorpalettegrid.h"

#include "core/csscolors.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {
constexpr int Margin = 4;
}

// A column count below 1 becomes 1, because the layout functions divide by it.
CColorPaletteGrid::CColorPaletteGrid(int columns, QWidget *parent)
  : QWidget(parent), m_columns(qMax(1, columns))
{
  setObjectName(QStringLiteral("ColorPaletteGrid"));
  // Without tracking, moves arrive only while a button is held, and the outline would not follow
  // the pointer.
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  setFixedSize(sizeHint());
}

int CColorPaletteGrid::count() const
{
  return int(CssColorKeywords().size());
}

QRect CColorPaletteGrid::cellRect(int index) const
{
  const int row = index / m_columns;
  const int column = index % m_columns;
  // Swatches repeat every 20 pixels: with 10 columns, index 23 is row 2, column 3, at (64, 44).
  return QRect(Margin + column * (CellSize + Gap), Margin + row * (CellSize + Gap), CellSize, CellSize);
}

int CColorPaletteGrid::indexAt(const QPoint &pos) const
{
  const int column = (pos.x() - Margin) / (CellSize + Gap);
  const int row = (pos.y() - Margin) / (CellSize + Gap);
  // Integer division rounds toward zero, so x = 2 gives column 0; the margin test rejects such
  // points.
  if (pos.x() < Margin || pos.y() < Margin || column >= m_columns)
    return -1;
  const int index = row * m_columns + column;
  // Rejects the unused end of the last row and the gaps: x = 22 gives column 0, whose swatch ends
  // at 21.
  return index < count() && cellRect(index).contains(pos) ? index : -1;
}

QSize CColorPaletteGrid::sizeHint() const
{
  // Rounds up so that a partly filled last row counts: 148 swatches in 10 columns need 15 rows,
  // giving 206 by 306 pixels.
  const int rows = (count() + m_columns - 1) / m_columns;
  return QSize(2 * Margin + m_columns * (CellSize + Gap) - Gap, 2 * Margin + rows * (CellSize + Gap) - Gap);
}

bool CColorPaletteGrid::event(QEvent *event)
{
  if (event->type() == QEvent::ToolTip) {
    auto *help = static_cast<QHelpEvent *>(event);
    const int index = indexAt(help->pos());
    if (index >= 0)
      QToolTip::showText(help->globalPos(), CssColorKeywords().at(index).displayName(), this, cellRect(index));
    else
      QToolTip::hideText();
    return true;
  }
  return QWidget::event(event);
}

void CColorPaletteGrid::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  const QList<CssColorKeyword> &keywords = CssColorKeywords();
  for (int i = 0; i < keywords.size(); ++i) {
    const CssColorKeyword &k = keywords.at(i);
    const QRect cell = cellRect(i);
    painter.fillRect(cell, QColor(k.red, k.green, k.blue));
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(cell.adjusted(0, 0, -1, -1));
  }
  // Drawn after the loop so that no swatch fill covers the highlight.
  if (m_hot >= 0) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawRect(cellRect(m_hot).adjusted(-1, -1, 0, 0));
  }
}

void CColorPaletteGrid::mousePressEvent(QMouseEvent *event)
{
  // Taken here so that the menu around the grid does not act on it; the
  // pick happens on release.
  event->accept();
}

void CColorPaletteGrid::mouseMoveEvent(QMouseEvent *event)
{
  const int hot = indexAt(event->position().toPoint());
  if (hot != m_hot) {
    m_hot = hot;
    update();
  }
  QWidget::mouseMoveEvent(event);
}

void CColorPaletteGrid::mouseReleaseEvent(QMouseEvent *event)
{
  // Only the release point counts: pressing on one swatch and releasing over another picks the
  // second.
  const int index = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : -1;
  if (index >= 0) {
    emit entryPicked(index);
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void CColorPaletteGrid::leaveEvent(QEvent *event)
{
  m_hot = -1;
  update();
  QWidget::leaveEvent(event);
}
