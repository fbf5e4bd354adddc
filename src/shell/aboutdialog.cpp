/*
 * Paints the application icon in code and lays out the fixed About box around it. The icon
 * function draws a bordered gradient tile with a letter in four sizes, and the dialog shows it at
 * 32 pixels. Controls are placed by hand in dialog units, with no layout manager, and the colours
 * are applied last, once all the controls exist.
 */
#include "shell/aboutdialog.h"

#include "ui/zarnikbutton.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

QIcon ZarnikAppIcon()
{
  // Built on the first call and then kept. Painting a pixmap needs the GUI application object, so
  // the first call must come after that is created.
  static const QIcon icon = [] {
    QIcon result;
    for (int size : {16, 32, 48, 64}) {
      QPixmap pixmap(size, size);
      pixmap.fill(Qt::transparent);
      QPainter painter(&pixmap);
      painter.setRenderHint(QPainter::Antialiasing);
      QLinearGradient gradient(0, 0, 0, size);
      gradient.setColorAt(0, QColor(0xFF, 0xDD, 0x7E));
      gradient.setColorAt(1, QColor(0xFF, 0xF2, 0xC3));
      painter.setBrush(gradient);
      // Border and letter scale with the tile: at 16 pixels the pen is 1 wide and the font 12
      // high, at 64 they are 4 and 48.
      painter.setPen(QPen(QColor(0x2B, 0x2B, 0x2B), qMax(1, size / 16)));
      painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 6.0, size / 6.0);
      QFont font = painter.font();
      font.setBold(true);
      font.setPixelSize(size * 3 / 4);
      painter.setFont(font);
      painter.setPen(QColor(0x2B, 0x2B, 0x2B));
      painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("Z"));
      // The painter is still in scope here, so it must let go of the pixmap before the icon takes
      // it.
      painter.end();
      result.addPixmap(pixmap);
    }
    return result;
  }();
  return icon;
}

CAboutDlg::CAboutDlg(QWidget *parent)
  : CZarnikDialog(parent)
{
  setWindowTitle(QStringLiteral("About Zarnik"));
  setClientSize(fromDialogUnits(0, 0, 243, 94).size());

  auto *icon = new QLabel(this);
  icon->setPixmap(ZarnikAppIcon().pixmap(32, 32));
  icon->setGeometry(clientRectFromDialogUnits(14, 14, 21, 20));

  const auto label = [this](const QString &text, int x, int y, int w) {
    auto *l = new QLabel(text, this);
    l->setGeometry(clientRectFromDialogUnits(x, y, w, 9));
    return l;
  };
  label(QStringLiteral("Zarnik (64-bit)"), 46, 21, 150);
  label(QStringLiteral("Version:"), 46, 33, 32);
  label(QStringLiteral("1.1.0"), 80, 33, 60);
  label(QStringLiteral("Website:"), 46, 57, 34);

  // The link button (control 1015), sized to its text.
  m_link = new QPushButton(QString::fromLatin1(WebsiteUrl), this);
  m_link->setObjectName(QStringLiteral("Link1015"));
  m_link->setFlat(true);
  m_link->setCursor(Qt::PointingHandCursor);
  m_link->setToolTip(QStringLiteral("Torvane Labs"));
  m_link->setStyleSheet(QStringLiteral("QPushButton { color: #FFE088; text-decoration: underline; border: none; text-align: left; padding: 0; }"));
  const QRect linkRect = clientRectFromDialogUnits(81, 57, 155, 9);
  // As wide as the text plus 4 pixels, but at most 155 units, so a click further right does not
  // open the site.
  m_link->setGeometry(QRect(linkRect.topLeft(), QSize(qMin(linkRect.width(), m_link->fontMetrics().horizontalAdvance(m_link->text()) + 4), linkRect.height())));
  connect(m_link, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(WebsiteUrl))); });

  auto *ok = new CZarnikButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("IDOK"));
  ok->setDefault(true);
  ok->setGeometry(clientRectFromDialogUnits(186, 73, 50, 14));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  applyControlColors(this);
}
