/*
 * Draws a horizontal zoom slider and turns mouse input into percentages. The rectangle functions
 * compute the geometry afresh from the widget size and m_zoom; painting and hit testing both use
 * them, so what is drawn is what reacts. A press goes through partAt() to setZoomByUser(), which
 * clamps, stores, repaints and emits, while setZoom() and setRange() change the value silently.
 * From a press on the thumb or channel until the left button is released, m_dragging sends mouse
 * moves to the value instead of the hover highlight.
 */
#include "ui/zoomslider.h"

#include "ui/themecolors.h"
#include "ui/visualmanagerex.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kButtonSize = 16;
constexpr int kButtonMargin = 2;   // between the widget edge and a zoom button
constexpr int kChannelGap = 4;     // between a zoom button and the channel
constexpr int kChannelHeight = 4;
constexpr int kThumbWidth = 10;
constexpr int kThumbHeight = 16;
constexpr int kHeight = 22;

// A gold button with a minus (or plus, for zoom-in) sign in thick black bars.
void drawZoomButton(QPainter *painter, const QRect &rect, bool zoomIn, bool highlighted)
{
  if (highlighted)
    CVisualManagerEx::fillVerticalGradient(painter, rect, QColor::fromRgba(ThemeColor::HighlightTop),
                                           QColor::fromRgba(ThemeColor::HighlightBottom));
  else
    CVisualManagerEx::fillVerticalGradient(painter, rect, QColor::fromRgba(ThemeColor::GoldTop),
                                           QColor::fromRgba(ThemeColor::GoldBottom));
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  // For a 16-pixel button the centre is 8 pixels in, so a bar covers pixels 7 to 9, with 7 pixels
  // before it and 6 after.
  const int cx = rect.left() + rect.width() / 2;
  const int cy = rect.top() + rect.height() / 2;
  // Bars 3 pixels thick, 5 pixels in from the edges.
  painter->fillRect(QRect(rect.left() + 5, cy - 1, rect.width() - 10, 3), Qt::black);
  if (zoomIn)
    painter->fillRect(QRect(cx - 1, rect.top() + 5, 3, rect.height() - 10), Qt::black);
  painter->restore();
}

} // namespace

CZoomSlider::CZoomSlider(QWidget *parent)
  : QWidget(parent)
{
  setFixedWidth(SliderWidth);
  setMinimumHeight(kHeight);
  // Without tracking, moves arrive only while a button is held, and the hover highlight would not
  // follow the pointer.
  setMouseTracking(true);
  setToolTip(tr("Zoom"));
}

QString CZoomSlider::zoomText(int percent)
{
  return QString::number(percent) + QLatin1Char('%');
}

void CZoomSlider::setZoom(int percent)
{
  const int value = qBound(m_minimum, percent, m_maximum);
  if (value == m_zoom)
    return;
  m_zoom = value;
  update();
}

void CZoomSlider::setRange(int minimum, int maximum)
{
  m_minimum = minimum;
  // A maximum below the minimum is raised to it, because qBound needs ordered limits.
  m_maximum = qMax(minimum, maximum);
  m_zoom = qBound(m_minimum, m_zoom, m_maximum);
  update();
}

void CZoomSlider::setZoomButtons(bool on)
{
  m_zoomButtons = on;
  update();
}

QSize CZoomSlider::sizeHint() const
{
  return QSize(SliderWidth, kHeight);
}

QSize CZoomSlider::minimumSizeHint() const
{
  return sizeHint();
}

QRect CZoomSlider::zoomOutRect() const
{
  if (!m_zoomButtons)
    return QRect();
  return QRect(kButtonMargin, (height() - kButtonSize) / 2, kButtonSize, kButtonSize);
}

QRect CZoomSlider::zoomInRect() const
{
  if (!m_zoomButtons)
    return QRect();
  return QRect(width() - kButtonMargin - kButtonSize, (height() - kButtonSize) / 2, kButtonSize,
               kButtonSize);
}

QRect CZoomSlider::channelRect() const
{
  // With buttons the inset is 2 + 16 + 4 = 22, leaving a channel 106 pixels wide; without them it
  // is 2 + 5 = 7, so half a thumb still fits beyond each end.
  const int inset = m_zoomButtons ? kButtonMargin + kButtonSize + kChannelGap
                                  : kButtonMargin + kThumbWidth / 2;
  return QRect(inset, (height() - kChannelHeight) / 2, width() - 2 * inset, kChannelHeight);
}

QRect CZoomSlider::thumbRect() const
{
  const QRect channel = channelRect();
  const int span = channel.width() - 1;
  const int range = m_maximum - m_minimum;
  // Adding half the divisor rounds to the nearest pixel: zoom 100 in 0 to 200 over a span of 105
  // gives (21000 + 200) / 400 = 53. An empty range puts the thumb at the left end instead of
  // dividing by zero.
  const int offset = range > 0 ? ((m_zoom - m_minimum) * span * 2 + range) / (range * 2) : 0;
  const int centre = channel.left() + offset;
  return QRect(centre - kThumbWidth / 2, (height() - kThumbHeight) / 2, kThumbWidth, kThumbHeight);
}

int CZoomSlider::valueAt(int x) const
{
  const QRect channel = channelRect();
  const int span = qMax(1, channel.width() - 1);
  const int offset = qBound(0, x - channel.left(), span);
  const int range = m_maximum - m_minimum;
  // The inverse of thumbRect(), also rounded: offset 21 of 105 gives (8400 + 105) / 210 = 40
  // percent.
  return m_minimum + (offset * range * 2 + span) / (span * 2);
}

CZoomSlider::Part CZoomSlider::partAt(const QPoint &pos) const
{
  // The order matters: the thumb lies over the channel, and at either end it reaches one pixel
  // into a button, which wins. Hidden buttons have empty rectangles that contain no point.
  if (zoomOutRect().contains(pos))
    return Part::ZoomOut;
  if (zoomInRect().contains(pos))
    return Part::ZoomIn;
  if (thumbRect().contains(pos))
    return Part::Thumb;
  const QRect channel = channelRect();
  // Only x is tested, so a click above or below the thin channel counts too.
  if (pos.x() >= channel.left() - kThumbWidth / 2 && pos.x() <= channel.right() + kThumbWidth / 2)
    return Part::Channel;
  return Part::None;
}

void CZoomSlider::setZoomByUser(int percent)
{
  const int value = qBound(m_minimum, percent, m_maximum);
  if (value == m_zoom)
    return;
  // Stored before the signal, so a slot that calls setZoom() with the same value returns at once.
  m_zoom = value;
  update();
  emit zoomChanged(m_zoom);
}

void CZoomSlider::setHot(Part part)
{
  if (part == m_hot)
    return;
  m_hot = part;
  update();
}

void CZoomSlider::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (m_zoomButtons) {
    drawZoomButton(&painter, zoomOutRect(), false, m_hot == Part::ZoomOut);
    drawZoomButton(&painter, zoomInRect(), true, m_hot == Part::ZoomIn);
  }
  CVisualManagerEx::drawSliderChannel(&painter, channelRect());
  CVisualManagerEx::drawSliderThumb(&painter, thumbRect(),
                                    isEnabled() && (m_dragging || m_hot == Part::Thumb));
}

void CZoomSlider::mousePressEvent(QMouseEvent *event)
{
  if (event->button() != Qt::LeftButton || !isEnabled()) {
    QWidget::mousePressEvent(event);
    return;
  }
  const QPoint pos = event->position().toPoint();
  switch (partAt(pos)) {
  case Part::ZoomOut: setZoomByUser(m_zoom - ZoomStep); break;
  case Part::ZoomIn: setZoomByUser(m_zoom + ZoomStep); break;
  case Part::Channel:
    setZoomByUser(valueAt(pos.x()));
    m_dragging = true;
    // The drag goes on from the pointer itself, since the thumb has just jumped there.
    m_dragOffset = 0;
    break;
  case Part::Thumb:
    m_dragging = true;
    m_dragOffset = pos.x() - thumbRect().center().x();
    update();
    break;
  case Part::None: break;
  }
}

void CZoomSlider::mouseMoveEvent(QMouseEvent *event)
{
  const QPoint pos = event->position().toPoint();
  if (m_dragging) {
    setZoomByUser(valueAt(pos.x() - m_dragOffset));
    return;
  }
  const Part part = partAt(pos);
  // The channel has no highlighted look, so it counts as nothing hot.
  setHot(part == Part::Channel ? Part::None : part);
}

void CZoomSlider::mouseReleaseEvent(QMouseEvent *event)
{
  if (event->button() == Qt::LeftButton && m_dragging) {
    m_dragging = false;
    update();
  }
}

void CZoomSlider::leaveEvent(QEvent *)
{
  setHot(Part::None);
}
