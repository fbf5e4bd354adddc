/*
 * Draws wrapped label text with its own QTextLayout instead of QLabel's painting. The height
 * query, the text rectangle and the paint handler run the same text conversion and layout helper,
 * so measured and painted line breaks agree.
 */
#include "ui/staticex.h"

#include "ui/themecolors.h"

#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace {

// Lays the text out wrapped at `width`; returns the total height.
qreal layoutText(QTextLayout &layout, qreal width)
{
  QTextOption option(Qt::AlignLeft);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal height = 0;
  const qreal leading = QFontMetricsF(layout.font()).leading();
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid())
      break;
    line.setLineWidth(width);
    // Leading goes above each line, the first included: with leading 2 and line height 14, two
    // lines start at 2 and 18 and the total is 32.
    height += leading;
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();
  return height;
}

QString displayText(const QString &text)
{
  // Line breaks in the message become the layout's paragraph separators.
  QString copy = text;
  // CRLF pairs go first, otherwise the next replacement would leave a stray carriage return.
  copy.replace(QLatin1String("\r\n"), QStringLiteral("\n"));
  copy.replace(QLatin1Char('\n'), QChar::LineSeparator);
  return copy;
}

} // namespace

CStaticEx::CStaticEx(QWidget *parent)
  : CStaticEx(QString(), parent)
{
}

CStaticEx::CStaticEx(const QString &text, QWidget *parent)
  : QLabel(text, parent)
{
  setFont(staticFont());
  setWordWrap(true);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QFont CStaticEx::staticFont()
{
  QFont font;
  font.setFamilies({QStringLiteral("MS Shell Dlg 2"), QStringLiteral("MS Shell Dlg"),
                    QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(9);
  font.setWeight(QFont::Normal);
  return font;
}

int CStaticEx::textHeightForWidth(int width) const
{
  QTextLayout layout(displayText(text()), font());
  // Rounded up, so a dialog sized from this does not lose a fraction of a pixel.
  return qCeil(layoutText(layout, width));
}

QRect CStaticEx::textRect() const
{
  QTextLayout layout(displayText(text()), font());
  const qreal height = layoutText(layout, width());
  const QRectF bounds = layout.boundingRect();
  const qreal top = (this->height() - height) / 2;
  return QRectF(bounds.left(), top, bounds.width(), height).toAlignedRect();
}

void CStaticEx::paintEvent(QPaintEvent *)
{
  QTextLayout layout(displayText(text()), font());
  const qreal height = layoutText(layout, width());
  QPainter painter(this);
  painter.setPen(QColor(ThemeColor::DialogText));
  // Text taller than the widget gets a negative top, such as -10 for 60 in 40, and loses both ends
  // here.
  painter.setClipRect(rect());
  layout.draw(&painter, QPointF(0, (this->height() - height) / 2));
}
