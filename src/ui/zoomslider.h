#pragma once
// CZoomSlider: the zoom slider of the main window's status bar, 150 pixels
// wide and drawn over black: a zoom-out button, the channel with its thumb and
// a zoom-in button. The range is 0 to 200 percent, starting at 100.
//
// The user changes the value by dragging the thumb, clicking the channel (the
// thumb jumps there) or clicking a zoom button (10 percent a click); each
// change emits zoomChanged(). The frame answers by showing the percentage
// (zoomText) and setting the active editor's zoom; when the active editor
// changes it calls setZoom() with that editor's zoom, which emits nothing.
//
// Owned by the status bar; user-interface thread.

#include <QWidget>

class CZoomSlider : public QWidget
{
  Q_OBJECT

public:
  static constexpr int SliderWidth = 150;
  static constexpr int MinimumZoom = 0;
  static constexpr int MaximumZoom = 200;
  static constexpr int DefaultZoom = 100;
  static constexpr int ZoomStep = 10;

  explicit CZoomSlider(QWidget *parent = nullptr);

  int zoom() const { return m_zoom; }
  int minimum() const { return m_minimum; }
  int maximum() const { return m_maximum; }

  // Moves the thumb to `percent`, clamped into the range. Emits nothing: this
  // is how the frame makes the slider follow the active editor.
  void setZoom(int percent);
  // Sets the range (minimum <= maximum) and clamps the current value into it.
  void setRange(int minimum, int maximum);
  // Shows or hides the two zoom buttons (shown by default).
  void setZoomButtons(bool on);
  bool hasZoomButtons() const { return m_zoomButtons; }

  // The zoom pane's text for a value: "100%".
  static QString zoomText(int percent);

  // Element rectangles, in widget coordinates (empty when not shown).
  QRect zoomOutRect() const;
  QRect zoomInRect() const;
  QRect channelRect() const;
  QRect thumbRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

signals:
  // The user moved the slider to `percent`.
  void zoomChanged(int percent);

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void leaveEvent(QEvent *event) override;

private:
  enum class Part { None, ZoomOut, ZoomIn, Thumb, Channel };

  Part partAt(const QPoint &pos) const;
  int valueAt(int x) const;
  void setZoomByUser(int percent);
  void setHot(Part part);

  int m_zoom = DefaultZoom;
  int m_minimum = MinimumZoom;
  int m_maximum = MaximumZoom;
  bool m_zoomButtons = true;
  bool m_dragging = false;
  int m_dragOffset = 0;  // pointer x minus thumb centre when the drag began
  Part m_hot = Part::None;
};
