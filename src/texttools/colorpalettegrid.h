#pragma once
// CColorPaletteGrid: the swatches of the colour palette, the CSS colour
// keywords in rows of a fixed number of columns. The swatch under the
// pointer is outlined and its name shown as a tooltip; a click picks it.
//
// Owned by the menu (or torn-off window) that shows it; user-interface thread.

#include <QWidget>

class CColorPaletteGrid : public QWidget
{
  Q_OBJECT

public:
  explicit CColorPaletteGrid(int columns, QWidget *parent = nullptr);

  static constexpr int CellSize = 18;
  static constexpr int Gap = 2;

  int columns() const { return m_columns; }
  int count() const;
  // Rectangle of swatch `index` (palette order), in the grid's coordinates.
  QRect cellRect(int index) const;
  // The swatch at `pos`, or -1.
  int indexAt(const QPoint &pos) const;

  QSize sizeHint() const override;

signals:
  // `index` into CssColorKeywords().
  void entryPicked(int index);

protected:
  bool event(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void leaveEvent(QEvent *event) override;

private:
  int m_columns;
  int m_hot = -1;
};
