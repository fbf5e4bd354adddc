#pragma once
// CVisualManagerEx: the application's QStyle (a QProxyStyle over Fusion) and QPalette.
// The dark theme with gold highlights: it draws the bars, menus and menu bar,
// toolbar buttons and separators, dock pane captions, status bar panes, tabs,
// header items, sliders and tooltips, and gives the application its palette
// (see themecolors.h for the values). Everything it does not draw is Fusion's.
//
// Install it once, right after the QApplication exists and before the main
// window is built:  CVisualManagerEx::install();
// The application owns the style from then on. User-interface thread only.

#include <QProxyStyle>

class QApplication;

class CVisualManagerEx : public QProxyStyle
{
  Q_OBJECT

public:
  CVisualManagerEx();

  // Makes a new CVisualManagerEx the style of `app` (qApp when null), with its
  // palette (tooltips included). Returns the style, owned by the application.
  static CVisualManagerEx *install(QApplication *app = nullptr);

  // The theme's palette: dark faces with white text; edit boxes and lists
  // white with black text; disabled text grey; gold selection; black tooltips.
  static QPalette themePalette();

  // Painters for single elements, shared with CZoomSlider (which draws its
  // zoom buttons itself).
  static void fillVerticalGradient(QPainter *painter, const QRect &rect, const QColor &top,
                                   const QColor &bottom);
  static void drawSliderChannel(QPainter *painter, const QRect &rect);
  // `rect` is the thumb's full rectangle; 2 pixels are left out at top and bottom.
  static void drawSliderThumb(QPainter *painter, const QRect &rect, bool highlighted);
  // The 16 x 16 check mark of checked menu items, centred on `rect`.
  static void drawMenuCheck(QPainter *painter, const QRect &rect, bool highlighted, bool exclusive);
  // The tab of an auto-hidden pane on the window's edge: filled gold
  // (#FFE088), no border, the pane's name in black; on a side edge
  // (`vertical`) the name reads from top to bottom. A hot tab (hovered, or its
  // pane slid out) takes the highlight gradient.
  static void drawAutoHideButton(QPainter *painter, const QRect &rect, const QString &text, bool vertical,
                                 bool hot);
  // The pin of a pane's caption, in the caption's white: standing while the
  // pane is pinned in the layout, lying once it auto-hides.
  static QIcon pinIcon(bool pinned);

  QPalette standardPalette() const override;
  void polish(QPalette &palette) override;
  void polish(QWidget *widget) override;
  void unpolish(QWidget *widget) override;
  void polish(QApplication *app) override;
  void unpolish(QApplication *app) override;

  void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                   const QWidget *widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                          QPainter *painter, const QWidget *widget = nullptr) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                         const QWidget *widget = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr) const override;
  int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                const QWidget *widget = nullptr,
                QStyleHintReturn *returnData = nullptr) const override;
  QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                     const QWidget *widget = nullptr) const override;

private:
  void onFocusChanged(QWidget *old, QWidget *now);
  void drawMenuItem(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
  void drawMenuBarItem(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
  void drawDockTitle(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
  void drawTabShape(const QStyleOption *option, QPainter *painter) const;
};
