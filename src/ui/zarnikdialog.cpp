/*
 * Runs a frameless dialog whose border, caption and buttons are painted and hit-tested here. The
 * frame is reserved as contents margins, so contentsRect() is the client area for painting and for
 * placing children. m_buttons is the shared table: layoutCaptionButtons() sets its rectangles from
 * the width, the mouse handlers change its states, and paintEvent() draws what it finds. A left
 * press triggers a caption button, starts a window move, or goes on to QDialog.
 */
#include "ui/zarnikdialog.h"

#include "ui/themecolors.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWindow>

namespace {

// The caption band of a Windows 10 dialog at 96 dpi: padded border 4,
// sizing frame 4, caption 23.
constexpr int kCaptionHeight = 31;
constexpr int kBorderWidth = 4;
constexpr int kButtonSize = 16;
constexpr int kButtonTop = 8;

// Doubling both sides lets integer division round to nearest: 275 units with base 6 and divisor 4
// give (3300 + 4) / 8 = 413, where the exact value is 412.5.
int dluToPixels(int units, int base, int divisor)
{
  // Multiplies then divides, rounding half away from zero.
  return (units * base * 2 + divisor) / (divisor * 2);
}

QFont captionFont()
{
  QFont font;
  font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(10);
  font.setWeight(QFont::Normal);
  return font;
}

// Used when the application has no window icon of its own.
QPixmap fallbackAppIcon()
{
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(ThemeColor::DarkFace));
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
  QPen pen(QColor(ThemeColor::GoldTop), 2);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPolyline(QPolygonF({{4, 4.5}, {12, 4.5}, {4, 11.5}, {12, 11.5}}));
  return pixmap;
}

} // namespace

CZarnikDialog::CZarnikDialog(QWidget *parent)
  : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
  // The caption buttons, in the painter's order; only close is live, the
  // maximise and restore slots are kept (and skipped) as the layout expects.
  m_buttons.append({QRect(), ButtonState::Disabled, ThemeColor::CaptionButtonHotOrange,
                    ButtonAction::Maximize, QImage()});
  m_buttons.append({QRect(), ButtonState::Disabled, ThemeColor::CaptionButtonHotOrange,
                    ButtonAction::Restore, QImage()});
  // Close has to stay the last entry, because closeButtonRect() returns the rectangle of
  // m_buttons.last().
  m_buttons.append({QRect(), ButtonState::Normal, ThemeColor::CaptionButtonHotBlack,
                    ButtonAction::Close, closeButtonImage()});
  setContentsMargins(kBorderWidth, kCaptionHeight, kBorderWidth, kBorderWidth);
  // Without tracking, move events would arrive only while a button is held, and the close button
  // would get no hover colour.
  setMouseTracking(true);
  applyControlColors(this);
  layoutCaptionButtons();
}

int CZarnikDialog::captionHeight()
{
  return kCaptionHeight;
}

int CZarnikDialog::borderWidth()
{
  return kBorderWidth;
}

QRect CZarnikDialog::closeButtonRect() const
{
  return m_buttons.last().rect;
}

void CZarnikDialog::setClientSize(const QSize &size)
{
  // The frame adds 4 pixels left, right and below and 31 above, so a 400 x 200 client area needs a
  // 408 x 235 window.
  setFixedSize(size.width() + 2 * kBorderWidth, size.height() + kCaptionHeight + kBorderWidth);
}

QRect CZarnikDialog::fromDialogUnits(int x, int y, int width, int height)
{
  return QRect(dluToPixels(x, 6, 4), dluToPixels(y, 13, 8), dluToPixels(width, 6, 4),
               dluToPixels(height, 13, 8));
}

QRect CZarnikDialog::clientRectFromDialogUnits(int x, int y, int width, int height) const
{
  // The client area starts at (4, 31), so units 7,7 become (11, 11) and then (15, 42) in the
  // dialog.
  return fromDialogUnits(x, y, width, height).translated(contentsRect().topLeft());
}

QImage CZarnikDialog::closeButtonImage()
{
  QImage image(kButtonSize, kButtonSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(ThemeColor::CloseButtonRed));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // In Clear mode the strokes erase to transparent whatever the pen colour. The state colour that
  // paintEvent() fills beneath the image then shows through the X.
  painter.setCompositionMode(QPainter::CompositionMode_Clear);
  QPen pen(Qt::black, 2.0, Qt::SolidLine, Qt::FlatCap);
  painter.setPen(pen);
  painter.drawLine(QPointF(4, 4), QPointF(12, 12));
  painter.drawLine(QPointF(12, 4), QPointF(4, 12));
  return image;
}

void CZarnikDialog::applyControlColors(QWidget *widget)
{
  const QColor dark(ThemeColor::DialogBackground);
  const QColor white(ThemeColor::DialogText);
  const QColor disabled(ThemeColor::DisabledText);
  // Starting from the widget's present palette keeps the colours of the roles not set below.
  QPalette palette = widget->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Window, dark);
    palette.setColor(group, QPalette::WindowText, group == QPalette::Disabled ? disabled : white);
    palette.setColor(group, QPalette::Button, dark);
    palette.setColor(group, QPalette::ButtonText, group == QPalette::Disabled ? disabled : white);
    // Edit boxes and lists stay white with dark text.
    palette.setColor(group, QPalette::Base, Qt::white);
    palette.setColor(group, QPalette::AlternateBase, QColor(0xF2, 0xF2, 0xF2));
    palette.setColor(group, QPalette::Text, group == QPalette::Disabled ? QColor(0x6D, 0x6D, 0x6D)
                                                                        : QColor(Qt::black));
  }
  widget->setPalette(palette);
  widget->setBackgroundRole(QPalette::Window);
}

void CZarnikDialog::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The whole window gets the frame colour first; the client fill on top leaves only the border
  // and caption showing.
  painter.fillRect(rect(), QColor(ThemeColor::DialogFrame));
  painter.fillRect(contentsRect(), QColor(ThemeColor::DialogBackground));

  for (const CaptionButton &button : std::as_const(m_buttons)) {
    QColor face;
    switch (button.state) {
    case ButtonState::Normal: face = QColor(ThemeColor::CaptionButtonNormal); break;
    case ButtonState::Hot: face = QColor(button.hotColor); break;
    case ButtonState::Pressed: face = QColor(ThemeColor::CaptionButtonPressed); break;
    // This continues the loop over the buttons, so a disabled one gets neither face nor image.
    case ButtonState::Disabled: continue;
    }
    painter.fillRect(button.rect, face);
    if (!button.image.isNull())
      painter.drawImage(button.rect, button.image);
  }

  // The title starts right of the icon, which ends at x = 24, and stops 70 pixels before the right
  // edge, clear of the first button slot at 56. The 4 extra pixels of height set the centred text
  // slightly lower.
  const QRect titleRect(30, 0, width() - 100, kCaptionHeight + 4);
  painter.setFont(captionFont());
  painter.setPen(QColor(ThemeColor::DialogCaptionText));
  const QString title =
    painter.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, titleRect.width());
  painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);

  const QIcon icon = windowIcon();
  const QPixmap pixmap = icon.isNull() ? fallbackAppIcon() : icon.pixmap(16, 16);
  painter.drawPixmap(QRect(8, (kCaptionHeight - 12) / 2 + 1, 16, 16), pixmap);
}

void CZarnikDialog::resizeEvent(QResizeEvent *event)
{
  layoutCaptionButtons();
  QDialog::resizeEvent(event);
}

void CZarnikDialog::layoutCaptionButtons()
{
  const int w = width();
  // The slots run from 56 pixels before the right edge: at width 400 they start at 344, 360 and
  // 376, so close ends 8 pixels short of the edge. Disabled buttons keep their slots.
  for (int i = 0; i < m_buttons.size(); ++i)
    m_buttons[i].rect = QRect(w - 56 + kButtonSize * i, kButtonTop, kButtonSize, kButtonSize);
  update(QRect(0, 0, w, kCaptionHeight));
}

// Sets each enabled button to Hot or Normal from the position alone, so a Pressed state is dropped
// too. A point outside all the rectangles, such as (-1, -1), clears the highlight.
void CZarnikDialog::setHotButtons(const QPoint &pos)
{
  bool changed = false;
  for (CaptionButton &button : m_buttons) {
    if (button.state == ButtonState::Disabled)
      continue;
    const ButtonState state = button.rect.contains(pos) ? ButtonState::Hot : ButtonState::Normal;
    changed = changed || state != button.state;
    button.state = state;
  }
  if (changed)
    update(QRect(0, 0, width(), kCaptionHeight));
}

void CZarnikDialog::mousePressEvent(QMouseEvent *event)
{
  if (event->button() != Qt::LeftButton) {
    QDialog::mousePressEvent(event);
    return;
  }
  const QPoint pos = event->position().toPoint();
  for (CaptionButton &button : m_buttons) {
    // A press on a disabled slot is skipped here and falls through to the caption drag below.
    if (button.state == ButtonState::Disabled || !button.rect.contains(pos))
      continue;
    // The button acts on the press itself, not on the release.
    button.state = ButtonState::Pressed;
    // repaint() draws at once, where update() would wait for the event loop, so the pressed look
    // shows before the action runs.
    repaint(button.rect);
    const ButtonAction action = button.action;
    // Code run by the action may destroy the dialog. The guarded pointer is then null and no
    // member is touched afterwards; the action was copied out of the table beforehand.
    const QPointer<CZarnikDialog> self(this);
    performAction(action);
    if (self) {
      // The pressed look lasts only until the next paint, as the hot look does.
      setHotButtons(QPoint(-1, -1));
    }
    return;
  }
  if (pos.y() < kCaptionHeight) {
    // Let the window manager move the window where it can; otherwise follow
    // the pointer ourselves.
    if (windowHandle() && windowHandle()->startSystemMove())
      return;
    // Only this fallback sets m_dragging; after a successful system move it stays false and the
    // move handler does not reposition the window.
    m_dragging = true;
    // Keeps the grab point fixed: pressed at global (520, 310) with the window at (500, 300), the
    // offset is (20, 10), so a pointer at (600, 350) moves the window to (580, 340).
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    return;
  }
  QDialog::mousePressEvent(event);
}

void CZarnikDialog::mouseMoveEvent(QMouseEvent *event)
{
  if (m_dragging) {
    move(event->globalPosition().toPoint() - m_dragOffset);
    return;
  }
  // Hover is not recomputed while the left button is held.
  if (!(event->buttons() & Qt::LeftButton))
    setHotButtons(event->position().toPoint());
  QDialog::mouseMoveEvent(event);
}

void CZarnikDialog::mouseReleaseEvent(QMouseEvent *event)
{
  if (m_dragging && event->button() == Qt::LeftButton) {
    m_dragging = false;
    return;
  }
  QDialog::mouseReleaseEvent(event);
}

void CZarnikDialog::leaveEvent(QEvent *event)
{
  // No more move events arrive once the pointer is outside, so the highlight has to be cleared
  // here.
  setHotButtons(QPoint(-1, -1));
  QDialog::leaveEvent(event);
}

void CZarnikDialog::changeEvent(QEvent *event)
{
  // Title and icon appear only in the caption, so just that band is repainted.
  if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::WindowIconChange)
    update(QRect(0, 0, width(), kCaptionHeight));
  QDialog::changeEvent(event);
}

void CZarnikDialog::performAction(ButtonAction action)
{
  // The press handler skips disabled buttons, so with the constructor's table it only gets here
  // with Close.
  switch (action) {
  case ButtonAction::Maximize: showMaximized(); break;
  case ButtonAction::Restore: showNormal(); break;
  case ButtonAction::Close:
    // As the system close command: a dialog answers with reject().
    close();
    break;
  }
}
