#pragma once
// CJournalRestoreBar: the short, non-modal bar at the top of the main window
// that says how many documents came back from the crash journal, lists what
// could not come back or changed on disk meanwhile, and offers "Discard"
// (the restored changes go) and a close button (the bar goes, the documents
// stay as restored).
//
// Made by the crash journal; the main window's toolbar area takes it.
// User-interface thread only.

#include <QFrame>

class QLabel;
class QPushButton;

class CJournalRestoreBar : public QFrame
{
  Q_OBJECT

public:
  explicit CJournalRestoreBar(const QString &text, QWidget *parent = nullptr);

  QString text() const;
  QPushButton *discardButton() const { return m_discard; }
  QPushButton *closeButton() const { return m_close; }

signals:
  void discardClicked();
  void closed();

private:
  QLabel *m_label = nullptr;
  QPushButton *m_discard = nullptr;
  QPushButton *m_close = nullptr;
};
