/*
 * Lays out a one-row bar: a wrapping label that takes the spare width, then a discard and a close
 * button. Clicks are only passed on as discardClicked and closed; the bar neither hides itself nor
 * touches a document, so whoever connects to these signals must do both.
 */
#include "journal/restorebar.h"

#include "ui/zarnikbutton.h"

#include <QHBoxLayout>
#include <QLabel>

CJournalRestoreBar::CJournalRestoreBar(const QString &text, QWidget *parent)
  : QFrame(parent)
{
  setObjectName(QStringLiteral("JournalRestoreBar"));
  setFrameShape(QFrame::StyledPanel);
  // Without this a child widget leaves its background unpainted and the Window colour below would
  // not show. Text colour is set along with it, so a dark theme cannot put light text on the pale
  // yellow.
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(255, 244, 206));
  p.setColor(QPalette::WindowText, QColor(40, 40, 40));
  setPalette(p);

  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 4);
  m_label = new QLabel(text, this);
  m_label->setObjectName(QStringLiteral("JournalRestoreText"));
  m_label->setWordWrap(true);
  m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(m_label, 1);

  m_discard = new CZarnikButton(QStringLiteral("Discard"), this);
  m_discard->setObjectName(QStringLiteral("JournalDiscard"));
  m_discard->setToolTip(QStringLiteral("Throw the restored changes away"));
  layout->addWidget(m_discard);
  m_close = new CZarnikButton(QStringLiteral("\u00d7"), this);
  m_close->setObjectName(QStringLiteral("JournalBarClose"));
  m_close->setToolTip(QStringLiteral("Keep the restored changes"));
  m_close->setFixedWidth(28);
  layout->addWidget(m_close);

  connect(m_discard, &QPushButton::clicked, this, &CJournalRestoreBar::discardClicked);
  connect(m_close, &QPushButton::clicked, this, &CJournalRestoreBar::closed);
}

QString CJournalRestoreBar::text() const { return m_label->text(); }
