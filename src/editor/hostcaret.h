#pragma once
// CHostCaret: the editor's caret while it rests, blinked by the host. Every
// blink the page draws itself is a frame of the whole web view (about half a
// percent of a core each on a software display); this small widget over the
// view blinks for the cost of a few pixels. The page draws its caret while
// it moves and hands it over once it has rested for one step, hidden; it
// takes it back at the next change. Input hides it at once, so that a moved
// caret never shows twice. Child of the editor view; UI thread.

#include <QColor>
#include <QTimer>
#include <QWidget>

class CHostCaret : public QWidget
{
  Q_OBJECT

public:
  explicit CHostCaret(QWidget *view);

  // The page's caret rests, hidden, at `rect` (view pixels): blink it here,
  // starting with the off step. An empty rect hands nothing over.
  void takeOver(const QRect &rect, const QColor &color);
  // The page draws its caret again, or is gone.
  void release();
  // Input reached the page: off at once, the blink starting over, until the
  // page takes the caret back or leaves it here.
  void restartOff();
  bool isHeld() const { return m_held; }

signals:
  void heldChanged(bool held);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  void step();
  void setOn(bool on);
  void setHeld(bool held);
  int halfPeriod() const;

  QTimer m_blink;
  QColor m_color;
  bool m_held = false;
  bool m_on = false;
};
