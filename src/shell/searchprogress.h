#pragma once
// CSearchProgress: the status bar's part for a Find All or Replace All that
// takes a while: how many documents it has searched, and Cancel. Shown a
// moment after a search starts, hidden when it ends. Owned by the status
// bar; user-interface thread only.

#include <QWidget>

class CFindAll;
class QProgressBar;
class QTimer;
class QToolButton;

class CSearchProgress : public QWidget
{
  Q_OBJECT

public:
  CSearchProgress(CFindAll *search, QWidget *parent = nullptr);

private:
  void onProgress(int done, int total);
  void onFinished();

  CFindAll *m_search;
  QProgressBar *m_bar;
  QToolButton *m_cancel;
  QTimer *m_showSoon;
};
