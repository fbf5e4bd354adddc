/*
 * Adds a Discard button to a plain notice bar and passes its click on as a signal, touching no
 * document itself.
 */
#include "journal/restorebar.h"

#include <QPushButton>

CJournalRestoreBar::CJournalRestoreBar(const QString &text, QWidget *parent)
  : CNoticeBar(text, parent)
{
  setObjectName(QStringLiteral("JournalRestoreBar"));
  m_discard = addButton(QStringLiteral("Discard"), QStringLiteral("Throw the restored changes away"));
  m_discard->setObjectName(QStringLiteral("JournalDiscard"));
  closeButton()->setToolTip(QStringLiteral("Keep the restored changes"));
  // Signal to signal: the journal's discardRestored does the work, then schedules the bar's
  // deletion.
  connect(m_discard, &QPushButton::clicked, this, &CJournalRestoreBar::discardClicked);
}
