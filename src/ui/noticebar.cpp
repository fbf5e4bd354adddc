/*
 * Builds the notice bar as a row of label, added buttons and close button, and keeps its height
 * matched to the wrapped text. sizeHint() and resizeEvent() both work the height out from the
 * current width, one as a hint and the other as a hard minimum.
 */
#include "ui/noticebar.h"

#include "ui/zarnikbutton.h"

#include <QHBoxLayout>
#include <QLabel>

CNoticeBar::CNoticeBar(const QString &text, QWidget *parent)
  : QFrame(parent)
{
  setObjectName(QStringLiteral("NoticeBar"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(255, 244, 206));
  p.setColor(QPalette::WindowText, QColor(40, 40, 40));
  setPalette(p);

  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 4);
  // Maximum makes the hinted height a ceiling, so spare height goes elsewhere.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  m_label = new QLabel(text, this);
  m_label->setObjectName(QStringLiteral("NoticeText"));
  // Wrapping is what gives the layout a height for width; without it heightForWidth() would return
  // -1.
  m_label->setWordWrap(true);
  // Markup in a message is shown as typed, not interpreted.
  m_label->setTextFormat(Qt::PlainText);
  m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(m_label, 1);

  m_close = new CZarnikButton(QStringLiteral("\u00d7"), this);
  m_close->setObjectName(QStringLiteral("NoticeClose"));
  m_close->setToolTip(QStringLiteral("Close this message"));
  m_close->setFixedWidth(28);
  layout->addWidget(m_close);
  connect(m_close, &QPushButton::clicked, this, &CNoticeBar::closed);
}

QString CNoticeBar::text() const { return m_label->text(); }

void CNoticeBar::setText(const QString &text) { m_label->setText(text); }

QPushButton *CNoticeBar::addButton(const QString &text, const QString &toolTip)
{
  auto *button = new CZarnikButton(text, this);
  button->setToolTip(toolTip);
  auto *row = static_cast<QHBoxLayout *>(layout());
  // Inserting at the close button's index pushes that button right, so it stays last.
  row->insertWidget(row->indexOf(m_close), button);
  return button;
}

QSize CNoticeBar::sizeHint() const
{
  const QSize natural = QFrame::sizeHint();
  // Before the bar has a width, the layout's natural height serves.
  const int height = width() > 0 ? heightForWidth(width()) : -1;
  return {natural.width(), height > 0 ? height : natural.height()};
}

void CNoticeBar::resizeEvent(QResizeEvent *event)
{
  QFrame::resizeEvent(event);
  // The height the text needs follows the width; a toolbar keeps to the
  // minimum even where it lays out from an older hint.
  const int height = heightForWidth(width());
  // The minimum goes down as well as up: a wider bar needs fewer lines.
  if (height > 0 && height != minimumHeight())
    setMinimumHeight(height);
  updateGeometry();
}
