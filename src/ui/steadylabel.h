#pragma once
// CSteadyLabel: a label for a text that changes often (the caret's place in
// the status bar), in a holder that keeps the change to itself. A QLabel
// asks its parent's layout again at every new text; in a status bar that
// lays the bar out, repaints all of it, and then lays out the whole main
// window (every pane's title bar measured and its title shaped again): some
// 0.3 ms on each key. Here the label sits in this holder, which has no
// layout: a new text repaints the label alone, and the holder passes the
// request on only when the room the text needs differs from what it last
// told its layout. The label looks and sizes as a label in the bar would.
//
// The holder takes the label's place in a layout (its size hints are the
// label's); set the label's text, alignment and tip through label(). A
// minimum width belongs on the holder. User-interface thread.

#include <QWidget>

class QLabel;

class CSteadyLabel : public QWidget
{
  Q_OBJECT

public:
  explicit CSteadyLabel(QWidget *parent = nullptr);

  QLabel *label() const { return m_label; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  bool event(QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void askAgainIfChanged();

  QLabel *m_label;
  // What the layout last read, as it reads it (at least the minimum size).
  mutable QSize m_toldHint;
  mutable QSize m_toldMinimum;
};
