/*
 * Paints a push button by hand: face, border, icon and text are drawn directly, and the style is
 * asked only for the focus frame. State is read from QPushButton on each paint, so nothing is
 * cached here.
 */
#include "ui/zarnikbutton.h"

#include "ui/themecolors.h"

#include <QPainter>
#include <QStyleOptionButton>

CZarnikButton::CZarnikButton(QWidget *parent)
  : CZarnikButton(QString(), parent)
{
}

CZarnikButton::CZarnikButton(const QString &text, QWidget *parent)
  : QPushButton(text, parent)
{
  // Hover repaints the text in its hover colour.
  setAttribute(Qt::WA_Hover);
  setFlat(true);
}

QColor CZarnikButton::textColor() const
{
  // Disabled is tested first, so a disabled button stays grey even under the pointer.
  if (!isEnabled())
    return QColor(ThemeColor::DisabledText);
  if (underMouse())
    return QColor(ThemeColor::ButtonHoverText);
  return QColor(Qt::black);
}

void CZarnikButton::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  const QRect face = rect();
  painter.fillRect(face, QColor(ThemeColor::ButtonFace));

  const bool pressed = isDown() || isChecked();
  const bool emphasised = pressed || underMouse() || hasFocus() || isDefault();
  // Semi-flat: a single line border, darker while pressed, hover or focus.
  painter.setPen(QColor(emphasised ? 0xFF8C6A1A : 0xFFC8A64E));
  // A one-pixel outline reaches one pixel beyond the rectangle's size, so right and bottom are
  // pulled in to stay visible.
  painter.drawRect(face.adjusted(0, 0, -1, -1));
  if (pressed) {
    painter.setPen(QColor(0xFF8C6A1A));
    painter.drawLine(face.topLeft() + QPoint(1, 1), face.topRight() + QPoint(-1, 1));
  }

  QRect textRect = face.adjusted(4, 2, -4, -2);
  // The icon is placed from textRect, so this shift moves icon and text together.
  if (pressed)
    textRect.translate(1, 1);
  if (!icon().isNull()) {
    const QSize size = iconSize();
    const QRect iconRect(textRect.left(), textRect.center().y() - size.height() / 2 + 1,
                         size.width(), size.height());
    icon().paint(&painter, iconRect, Qt::AlignCenter,
                 isEnabled() ? QIcon::Normal : QIcon::Disabled);
    // The text is centred in what remains to the right of the icon, not in the whole face.
    textRect.setLeft(iconRect.right() + 4);
  }
  painter.setPen(textColor());
  painter.setFont(font());
  painter.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, text());

  if (hasFocus()) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = face.adjusted(3, 3, -3, -3);
    option.backgroundColor = QColor(ThemeColor::ButtonFace);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
  }
}
