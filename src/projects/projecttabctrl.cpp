/*
 * Lays out, paints and hit-tests a row of text tabs over a bordered white body. Nothing is cached:
 * itemRect() recomputes positions from the labels and the current font, and painting, mouse hits
 * and tabsBottom() all go through it, so they agree. Only a mouse press emits currentChanged;
 * setCurrentIndex() merely repaints.
 */
#include "projects/projecttabctrl.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// The style's button face behind the tabs.
const QColor kButtonFace(240, 240, 240);
const QColor kOutline(200, 200, 200);
const QColor kUnselected(94, 94, 94);

constexpr int kFirstTabX = 2;
constexpr int kTabTop = 2;
constexpr int kTextPadding = 6;
constexpr int kTabExtraHeight = 6;
constexpr int kBorder = 4;

} // namespace

CProjectTabCtrl::CProjectTabCtrl(QWidget *view)
  : QWidget(view)
{
  setObjectName(QStringLiteral("ProjectTabs%1").arg(ControlId));
  // Everything is painted here; no background is erased first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setGeometry(0, 0, 400, 400);
}

int CProjectTabCtrl::insertItem(int index, const QString &text)
{
  index = qBound(0, index, count());
  m_items.insert(index, text);
  // The same tab stays selected when another goes in at or before it: with tab 0 current,
  // inserting at 0 makes the current index 1.
  if (m_current < 0)
    m_current = 0;
  else if (index <= m_current)
    ++m_current;
  update();
  return index;
}

QRect CProjectTabCtrl::itemRect(int index) const
{
  if (index < 0 || index >= count())
    return {};
  const QFontMetrics metrics = fontMetrics();
  const int height = metrics.height() + kTabExtraHeight;
  // Each earlier tab adds its cut text's width plus padding on both sides. If tab 0's text is 40
  // pixels wide, tab 1 starts at 2 + 40 + 12 = 54.
  int x = kFirstTabX;
  for (int i = 0; i < index; ++i)
    x += metrics.horizontalAdvance(m_items.at(i).left(MaxLabel)) + 2 * kTextPadding;
  return QRect(x, kTabTop, metrics.horizontalAdvance(m_items.at(index).left(MaxLabel)) + 2 * kTextPadding, height);
}

int CProjectTabCtrl::tabsBottom() const
{
  const QRect first = itemRect(0);
  // QRect::bottom() is the last row inside the rectangle, hence the + 1.
  return first.isEmpty() ? 0 : first.bottom() + 1;
}

void CProjectTabCtrl::setCurrentIndex(int index)
{
  if (index < 0 || index >= count() || index == m_current)
    return;
  m_current = index;
  update();
}

QRect CProjectTabCtrl::adjustRect(const QRect &windowRect) const
{
  return windowRect.adjusted(kBorder, tabsBottom() + 2, -kBorder, -kBorder);
}

void CProjectTabCtrl::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  painter.setFont(font());
  const int bottom = tabsBottom();
  painter.fillRect(QRect(0, 0, width(), bottom), kButtonFace);

  // The body, its top edge one pixel above the tabs' bottom.
  painter.setPen(QPen(kOutline, 1));
  painter.setBrush(Qt::white);
  // A one-pixel outline covers one row and column more than the given size, so this ends exactly
  // on the widget's last row and column.
  painter.drawRect(QRect(0, bottom - 1, width() - 1, height() - bottom));

  for (int i = 0; i < count(); ++i) {
    // The extra column makes neighbours share one outline: a tab at 2 that is 52 wide is drawn
    // over 2 to 54, where the next begins.
    const QRect item = itemRect(i).adjusted(0, 0, 1, 0); // one pixel wider to the right
    const bool selected = i == m_current;
    painter.setPen(QPen(kOutline, 1));
    painter.setBrush(selected ? QColor(Qt::white) : kUnselected);
    painter.drawRect(item.adjusted(0, 0, -1, -1));
    if (selected) {
      // Opens the selected tab into the body.
      painter.setPen(QPen(Qt::white, 1));
      // The item's last row is also the row of the body's top edge, so the white line erases the
      // border between them.
      painter.drawLine(item.left() + 1, item.bottom(), item.right() + 1, item.bottom());
    }
    painter.setPen(Qt::black);
    painter.drawText(item, Qt::AlignCenter | Qt::TextSingleLine, m_items.at(i).left(MaxLabel));
  }
}

void CProjectTabCtrl::mousePressEvent(QMouseEvent *event)
{
  if (event->button() == Qt::LeftButton) {
    for (int i = 0; i < count(); ++i) {
      if (itemRect(i).contains(event->position().toPoint())) {
        if (i != m_current) {
          // The index changes before the signal, because a slot such as the view's page layout
          // reads currentIndex().
          setCurrentIndex(i);
          emit currentChanged(i);
        }
        return;
      }
    }
  }
  QWidget::mousePressEvent(event);
}
