#pragma once
// CPaneTitleBar: the caption of a docking pane, drawn by the visual manager
// as the pane's own caption would be (grey while the focus is inside
// `activeArea`), with small buttons at its right end: the pin, then float
// and close, each shown as the owner asks. The buttons only signal; the
// owner decides what they do. Mouse presses elsewhere on the caption are
// left to the pane, so dragging and double-clicking still move and float it.
//
// Set as a QDockWidget's title bar widget, or used as the caption of an
// auto-hidden pane's slide-out panel. User-interface thread only.

#include <QWidget>

class QAbstractButton;
class QDockWidget;

class CPaneTitleBar : public QWidget
{
  Q_OBJECT

public:
  // `dock` gives the title; `activeArea` is the widget the focus must be in
  // for the caption to show active (the dock itself when null).
  CPaneTitleBar(QDockWidget *dock, QWidget *parent, QWidget *activeArea = nullptr);

  void setButtonsShown(bool pin, bool floating, bool close);
  // A standing pin for a pane in the layout, a lying one for an auto-hidden pane.
  void setPinned(bool pinned);
  bool isPinned() const { return m_pinned; }

  QAbstractButton *pinButton() const { return m_pin; }
  QAbstractButton *floatButton() const { return m_float; }
  QAbstractButton *closeButton() const { return m_close; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

signals:
  void pinClicked();
  void floatClicked();
  void closeClicked();

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void placeButtons();
  int buttonsWidth() const;

  QDockWidget *m_dock;
  QWidget *m_activeArea;
  QAbstractButton *m_pin;
  QAbstractButton *m_float;
  QAbstractButton *m_close;
  bool m_pinned = true;
};
