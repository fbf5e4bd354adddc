#pragma once
// CMFCPopupMenuEx: a QMenu subclass that can paint a logo strip beside its items.
// The strip is a band of solid colour along the menu's left edge (the colour
// popup uses it to preview the picked colour). Without a logo it is a plain
// QMenu.
//
// Owned by whoever shows it (often deleted on close); user-interface thread.

#include <QColor>
#include <QMenu>

class CMFCPopupMenuEx : public QMenu
{
  Q_OBJECT

public:
  explicit CMFCPopupMenuEx(QWidget *parent = nullptr);

  // A strip `width` pixels wide filled with `color`; the items move right to
  // make room. Width 0 removes it.
  void EnableMenuLogo(int width, const QColor &color);
  int logoWidth() const { return m_logoWidth; }
  QColor logoColor() const { return m_logoColor; }
  // The strip's rectangle in the menu's coordinates (empty without a logo).
  QRect logoRect() const;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  int m_logoWidth = 0;
  QColor m_logoColor;
};
