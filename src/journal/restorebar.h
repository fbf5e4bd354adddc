#pragma once
// CJournalRestoreBar: the bar at the top of the main window that says how
// many documents came back from the crash journal, lists what could not come
// back or changed on disk meanwhile, and offers "Discard" (the restored
// changes go) and a close button (the bar goes, the documents stay as
// restored).
//
// Made by the crash journal; the main window's toolbar area takes it.
// User-interface thread only.

#include "ui/noticebar.h"

class CJournalRestoreBar : public CNoticeBar
{
  Q_OBJECT

public:
  explicit CJournalRestoreBar(const QString &text, QWidget *parent = nullptr);

  QPushButton *discardButton() const { return m_discard; }

signals:
  void discardClicked();

private:
  QPushButton *m_discard = nullptr;
};
