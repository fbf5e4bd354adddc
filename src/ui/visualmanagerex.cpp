/*
 * Paints the application's dark theme as a proxy over Qt's Fusion style. install puts the style
 * and its palette on the application; from then on Qt calls the overrides, which paint or measure
 * the elements they know and hand the others to QProxyStyle. Backgrounds and text are often drawn
 * by separate calls, so the state tests in drawPrimitive and drawControl have to agree. Menu
 * drawing and sizeFromContents likewise share the kMenu metrics. Dock captions depend on the
 * keyboard focus, which the style follows through a connection made when it is applied to the
 * application.
 */
#include "ui/visualmanagerex.h"

#include "ui/themecolors.h"

#include <QApplication>
#include <QDockWidget>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QToolBar>
#include <QToolTip>

namespace {

// Menu item metrics (pixels).
constexpr int kMenuCheckColumn = 28;
// With the check column this puts every label 28 + 6 = 34 pixels from the item's left edge,
// whether or not it has a mark or icon.
constexpr int kMenuTextGap = 6;
// Kept free on every item, not only on those with a submenu, so that shortcuts end at the same
// place.
constexpr int kMenuArrowColumn = 20;
// Enters only the width in sizeFromContents; drawing right-aligns the shortcut, and the gap is
// what is left over.
constexpr int kMenuShortcutGap = 24;
constexpr int kMenuItemMinHeight = 22;
constexpr int kMenuSeparatorHeight = 7;

QColor color(QRgb rgb)
{
  // fromRgba keeps the alpha byte, which QColor's constructor from a QRgb would ignore.
  return QColor::fromRgba(rgb);
}

bool inTabBar(const QWidget *widget)
{
  // Looks at the direct parent only, which is enough for the scroll buttons that QTabBar creates
  // as its own children.
  return widget && qobject_cast<const QTabBar *>(widget->parentWidget());
}

bool isActiveDock(const QWidget *widget)
{
  const QWidget *focus = QApplication::focusWidget();
  // isAncestorOf is false for the widget itself, hence the separate comparison. Without any focus
  // widget no dock counts as active.
  return widget && focus && (focus == widget || widget->isAncestorOf(focus));
}

// The menu text colour: black on the highlight, grey when disabled, else white.
QColor menuTextColor(const QStyleOption *option, bool highlighted)
{
  // Tested first, so a disabled item stays grey even when it is passed as highlighted.
  if (!(option->state & QStyle::State_Enabled))
    return color(ThemeColor::DisabledText);
  return color(highlighted ? ThemeColor::TextOnGold : ThemeColor::TextOnDark);
}

} // namespace

CVisualManagerEx::CVisualManagerEx()
  : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

CVisualManagerEx *CVisualManagerEx::install(QApplication *app)
{
  // Without an argument the running application is used, so a QApplication must exist by now.
  if (!app)
    app = qobject_cast<QApplication *>(QCoreApplication::instance());
  auto *style = new CVisualManagerEx;
  // The application owns the style from here on and deletes it when another is set or at exit; the
  // returned pointer is only borrowed.
  app->setStyle(style);
  app->setPalette(themePalette());
  // Tool tips have a palette of their own that the application's does not reach.
  QToolTip::setPalette(themePalette());
  return style;
}

QPalette CVisualManagerEx::themePalette()
{
  const QColor dark = color(ThemeColor::DarkFace);
  const QColor white = color(ThemeColor::TextOnDark);
  const QColor black = color(ThemeColor::TextOnGold);
  const QColor disabled = color(ThemeColor::DisabledText);
  QPalette palette;
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    // The groups differ only in WindowText, ButtonText and Text, which turn grey when disabled.
    // Inactive equals Active, so colours don't change when a window loses the focus.
    const bool off = group == QPalette::Disabled;
    palette.setColor(group, QPalette::Window, dark);
    palette.setColor(group, QPalette::WindowText, off ? disabled : white);
    palette.setColor(group, QPalette::Button, dark);
    palette.setColor(group, QPalette::ButtonText, off ? disabled : white);
    // Fields and lists stay light with black Text, while windows and buttons are dark with white
    // WindowText and ButtonText. A widget must therefore pair its background with the matching
    // text role.
    palette.setColor(group, QPalette::Base, Qt::white);
    palette.setColor(group, QPalette::AlternateBase, QColor(0xF2, 0xF2, 0xF2));
    palette.setColor(group, QPalette::Text, off ? disabled : black);
    palette.setColor(group, QPalette::BrightText, white);
    palette.setColor(group, QPalette::PlaceholderText, disabled);
    palette.setColor(group, QPalette::Highlight, color(ThemeColor::HighlightBottom));
    palette.setColor(group, QPalette::HighlightedText, black);
    palette.setColor(group, QPalette::ToolTipBase, color(ThemeColor::ToolTipFace));
    palette.setColor(group, QPalette::ToolTipText, color(ThemeColor::ToolTipText));
    palette.setColor(group, QPalette::Link, color(ThemeColor::GoldTop));
    palette.setColor(group, QPalette::LinkVisited, color(ThemeColor::HighlightTop));
    palette.setColor(group, QPalette::Light, color(ThemeColor::ActivePaneCaption));
    // Also seen outside this style: CPropertyGrid fills its group rows with Midlight.
    palette.setColor(group, QPalette::Midlight, color(ThemeColor::StatusBarPane));
    palette.setColor(group, QPalette::Mid, color(ThemeColor::StatusBarPane));
    palette.setColor(group, QPalette::Dark, color(ThemeColor::TabArea));
    palette.setColor(group, QPalette::Shadow, black);
  }
  return palette;
}

QPalette CVisualManagerEx::standardPalette() const
{
  return themePalette();
}

void CVisualManagerEx::polish(QPalette &palette)
{
  // Whatever palette comes in is replaced as a whole, so no colour of the base style or the
  // desktop remains.
  palette = themePalette();
}

void CVisualManagerEx::polish(QWidget *widget)
{
  // The base class goes first, so the palette copied below already has its changes and only Window
  // differs.
  QProxyStyle::polish(widget);
  if (auto *tabBar = qobject_cast<QTabBar *>(widget)) {
    // The strip behind the tabs is grey.
    QPalette palette = tabBar->palette();
    palette.setColor(QPalette::Window, color(ThemeColor::TabArea));
    tabBar->setPalette(palette);
    // A widget paints its Window colour by itself only with this on; without it the grey set above
    // would not be filled in.
    tabBar->setAutoFillBackground(true);
  }
}

void CVisualManagerEx::unpolish(QWidget *widget)
{
  if (auto *tabBar = qobject_cast<QTabBar *>(widget)) {
    tabBar->setAutoFillBackground(false);
    // An empty palette drops the widget's own colours, so it inherits them again. These steps undo
    // polish in reverse, with the base class last.
    tabBar->setPalette(QPalette());
  }
  QProxyStyle::unpolish(widget);
}

void CVisualManagerEx::polish(QApplication *app)
{
  // The connection below is unique, so polishing the application again does not make
  // onFocusChanged run twice for one change.
  QProxyStyle::polish(app);
  // A dock pane's caption shows whether the focus is inside it.
  connect(app, &QApplication::focusChanged, this, &CVisualManagerEx::onFocusChanged,
          Qt::UniqueConnection);
}

void CVisualManagerEx::unpolish(QApplication *app)
{
  // Undoes the connection from polish, so that focus changes no longer reach a style that has been
  // replaced.
  disconnect(app, &QApplication::focusChanged, this, &CVisualManagerEx::onFocusChanged);
  QProxyStyle::unpolish(app);
}

void CVisualManagerEx::onFocusChanged(QWidget *old, QWidget *now)
{
  // Both ends matter: the pane that lost the focus has to go dark and the one that got it has to
  // light up. Either pointer is null when the focus leaves or enters the application, and its loop
  // then ends at once.
  for (QWidget *widget : {old, now}) {
    for (QWidget *w = widget; w; w = w->parentWidget()) {
      if (auto *dock = qobject_cast<QDockWidget *>(w)) {
        dock->update();
        // A caption of the pane's own draws over the dock's.
        if (QWidget *title = dock->titleBarWidget())
          title->update();
      }
      // Tested after the dock check, because a floating dock is itself a window and would
      // otherwise be missed.
      if (w->isWindow())
        break;
    }
  }
}

void CVisualManagerEx::fillVerticalGradient(QPainter *painter, const QRect &rect,
                                            const QColor &top, const QColor &bottom)
{
  // Nothing is painted for an empty rectangle, so callers need not check theirs.
  if (rect.isEmpty())
    return;
  // Through the centres of the first and last rows, so those rows get the
  // exact top and bottom colours.
  QLinearGradient gradient(QPointF(rect.left(), rect.top() + 0.5),
                           QPointF(rect.left(), rect.bottom() + 0.5));
  gradient.setColorAt(0, top);
  gradient.setColorAt(1, bottom);
  painter->fillRect(rect, gradient);
}

void CVisualManagerEx::drawSliderChannel(QPainter *painter, const QRect &rect)
{
  painter->fillRect(rect, color(ThemeColor::SliderChannel));
}

void CVisualManagerEx::drawSliderThumb(QPainter *painter, const QRect &rect, bool highlighted)
{
  // The thumb is 4 pixels shorter than the handle: one of 20 pixels gets a face of 16, with 2 free
  // above and below.
  const QRect face = rect.adjusted(0, 2, 0, -2);
  if (highlighted)
    fillVerticalGradient(painter, face, color(ThemeColor::HighlightTop),
                         color(ThemeColor::HighlightBottom));
  else
    fillVerticalGradient(painter, face, color(ThemeColor::GoldTop), color(ThemeColor::GoldBottom));
}

void CVisualManagerEx::drawAutoHideButton(QPainter *painter, const QRect &rect, const QString &text,
                                          bool vertical, bool hot)
{
  if (hot)
    fillVerticalGradient(painter, rect, color(ThemeColor::HighlightTop), color(ThemeColor::HighlightBottom));
  else
    painter->fillRect(rect, color(ThemeColor::AutoHideButton));
  painter->save();
  painter->setPen(color(ThemeColor::TextOnGold));
  // Leaves 6 pixels at each end of the text.
  QRect textRect = rect.adjusted(6, 0, -6, 0);
  if (vertical) {
    // After moving to the top right corner and turning by 90 degrees, x runs down the button and y
    // to the left, so the text reads downwards. A button 24 wide and 100 high gets a text area of
    // 88 by 24. The + 1 is there because QRect::right() is the last column inside.
    painter->translate(rect.right() + 1, rect.top());
    painter->rotate(90);
    textRect = QRect(6, 0, rect.height() - 12, rect.width());
  }
  // The elided width is that of the turned rectangle, so a vertical text is cut by the button's
  // height.
  painter->drawText(textRect, Qt::AlignCenter,
                    painter->fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
  painter->restore();
}

void CVisualManagerEx::drawMenuCheck(QPainter *painter, const QRect &rect, bool highlighted,
                                     bool exclusive)
{
  // On a highlighted item the gradient is already painted, and filling here would cut a dark
  // square out of it.
  if (!highlighted)
    painter->fillRect(rect, color(ThemeColor::DarkFace));
  const QPoint c = rect.center();
  // QRect::center() rounds down for even sizes, and the + 1 makes up for it. A column of 28 by 22
  // at the origin has its centre at (13, 10), so the box starts at (6, 3) and leaves 6 pixels on
  // either side and 3 above and below.
  const QRectF box(c.x() - 8 + 1, c.y() - 8 + 1, 16, 16);
  const QColor ink = color(highlighted ? ThemeColor::TextOnGold : ThemeColor::TextOnDark);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // Items of an exclusive group get a dot of 6 pixels across, the others a tick.
  if (exclusive) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(ink);
    painter->drawEllipse(box.center(), 3.0, 3.0);
  } else {
    QPen pen(ink, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const QPointF o = box.topLeft();
    // For a box at (6, 3) the tick runs from (9.5, 11) down to (12.5, 14) and up to (18, 7.5).
    painter->drawPolyline(QPolygonF({o + QPointF(3.5, 8), o + QPointF(6.5, 11), o + QPointF(12, 4.5)}));
  }
  painter->restore();
}

void CVisualManagerEx::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                     QPainter *painter, const QWidget *widget) const
{
  // A case that returns replaces Fusion's drawing entirely; one that breaks falls through to the
  // base class at the end.
  switch (element) {
  case PE_PanelMenu:
  case PE_PanelMenuBar:
  case PE_PanelToolBar:
  case PE_PanelStatusBar:
    painter->fillRect(option->rect, color(ThemeColor::DarkFace));
    return;
  case PE_FrameMenu: {
    // A black border around popup menus.
    painter->save();
    painter->setPen(Qt::black);
    painter->setBrush(Qt::NoBrush);
    // A 1-pixel outline covers one pixel more than the rectangle's width and height, so it is made
    // smaller to keep the right and bottom edges inside.
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
    return;
  }
  case PE_FrameStatusBarItem:
    painter->fillRect(option->rect, color(ThemeColor::StatusBarPane));
    return;
  case PE_IndicatorToolBarSeparator: {
    const QRect r = option->rect;
    // State_Horizontal speaks of the toolbar, so the line itself is upright. It is 4 pixels in,
    // the middle of the 9 that pixelMetric gives a separator: 4 + 1 + 4.
    if (option->state & State_Horizontal)
      painter->fillRect(QRect(r.left() + 4, r.top(), 1, r.height()), Qt::black);
    else
      painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), Qt::black);
    return;
  }
  case PE_PanelButtonTool: {
    // The scroll buttons of a tab bar are gold in every state. CE_ToolButtonLabel makes the same
    // test to give them black text.
    if (inTabBar(widget)) {
      fillVerticalGradient(painter, option->rect, color(ThemeColor::GoldTop),
                           color(ThemeColor::GoldBottom));
      return;
    }
    const bool enabled = option->state & State_Enabled;
    // The highlight below is painted over this, so a checked button is black only while the
    // pointer is elsewhere. An unchecked button at rest paints nothing and lets the bar show
    // through.
    if (option->state & State_On)
      painter->fillRect(option->rect, Qt::black);
    // Highlighted (under the pointer) or being pressed: the highlight gradient.
    if (enabled && (option->state & (State_MouseOver | State_Sunken)))
      fillVerticalGradient(painter, option->rect, color(ThemeColor::HighlightTop),
                           color(ThemeColor::HighlightBottom));
    return;
  }
  case PE_FrameButtonTool:
    return;  // toolbar buttons have no border
  case PE_IndicatorTabClose: {
    if (option->rect.isEmpty())
      return;
    // A button of 16 by 16 gets a gold face of 14 by 14, and the cross fills the 6 by 6 pixels
    // left after 4 more on each side.
    const QRect r = option->rect.adjusted(1, 1, -1, -1);
    fillVerticalGradient(painter, r, color(ThemeColor::GoldTop), color(ThemeColor::GoldBottom));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Qt::black, 1.5));
    const QRectF x = QRectF(r).adjusted(4, 4, -4, -4);
    painter->drawLine(x.topLeft(), x.bottomRight());
    painter->drawLine(x.topRight(), x.bottomLeft());
    painter->restore();
    return;
  }
  case PE_FrameTabBarBase:
    painter->fillRect(option->rect, color(ThemeColor::TabArea));
    return;
  case PE_FrameTabWidget: {
    const QColor grey = color(ThemeColor::TabArea);
    if (const auto *frame = qstyleoption_cast<const QStyleOptionTabWidgetFrame *>(option)) {
      // The tab strip beside the tabs, across the whole width.
      const QRect bar = frame->tabBarRect;
      if (widget && !bar.isEmpty()) {
        // Tabs above or below the page get a strip over the widget's full width, tabs at the sides
        // one over its full height. The tab bar itself covers only its tabs' part of it.
        if (frame->shape == QTabBar::RoundedNorth || frame->shape == QTabBar::TriangularNorth
            || frame->shape == QTabBar::RoundedSouth || frame->shape == QTabBar::TriangularSouth)
          painter->fillRect(QRect(0, bar.top(), widget->width(), bar.height()), grey);
        else
          painter->fillRect(QRect(bar.left(), 0, bar.width(), widget->height()), grey);
      }
    }
    // A frame 2 pixels thick. QRect::bottom() is the last row inside, so at a height of 100 from 0
    // the lower bar starts at 98 and fills rows 98 and 99; the right one works alike.
    const QRect r = option->rect;
    painter->fillRect(QRect(r.left(), r.top(), r.width(), 2), grey);
    painter->fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 2), grey);
    painter->fillRect(QRect(r.left(), r.top(), 2, r.height()), grey);
    painter->fillRect(QRect(r.right() - 1, r.top(), 2, r.height()), grey);
    return;
  }
  case PE_PanelTipLabel:
    painter->fillRect(option->rect, color(ThemeColor::ToolTipFace));
    return;
  default:
    break;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void CVisualManagerEx::drawControl(ControlElement element, const QStyleOption *option,
                                   QPainter *painter, const QWidget *widget) const
{
  // As in drawPrimitive, a return replaces the base drawing and a break leads to it.
  switch (element) {
  case CE_MenuItem:
    drawMenuItem(option, painter, widget);
    return;
  case CE_MenuEmptyArea:
  case CE_MenuBarEmptyArea:
  case CE_ToolBar:
    painter->fillRect(option->rect, color(ThemeColor::DarkFace));
    return;
  case CE_MenuBarItem:
    drawMenuBarItem(option, painter, widget);
    return;
  case CE_DockWidgetTitle:
    drawDockTitle(option, painter, widget);
    return;
  case CE_TabBarTabShape:
    drawTabShape(option, painter);
    return;
  case CE_TabBarTabLabel:
    if (const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option)) {
      // The option is const, so the text colour goes into a copy that the base class then draws
      // with. Selected tabs get black text because drawTabShape gives them a white face.
      QStyleOptionTab copy(*tab);
      const QColor text = !(tab->state & State_Enabled) ? color(ThemeColor::DisabledText)
                          : (tab->state & State_Selected) ? color(ThemeColor::TextOnGold)
                                                          : color(ThemeColor::TextOnDark);
      // Both roles are set, so the colour holds whichever of them the base style reads.
      copy.palette.setColor(QPalette::WindowText, text);
      copy.palette.setColor(QPalette::ButtonText, text);
      QProxyStyle::drawControl(element, &copy, painter, widget);
      return;
    }
    break;
  case CE_ToolButtonLabel:
    if (const auto *button = qstyleoption_cast<const QStyleOptionToolButton *>(option)) {
      QStyleOptionToolButton copy(*button);
      QColor text;
      // These tests mirror the backgrounds of PE_PanelButtonTool: black text on gold or on the
      // highlight, white on the dark bar and on a checked button at rest. Change the two together.
      if (!(button->state & State_Enabled))
        text = color(ThemeColor::DisabledText);
      else if (inTabBar(widget) || (button->state & (State_Sunken | State_MouseOver)))
        text = color(ThemeColor::TextOnGold);
      else
        text = color(ThemeColor::TextOnDark);
      copy.palette.setColor(QPalette::ButtonText, text);
      copy.palette.setColor(QPalette::WindowText, text);
      QProxyStyle::drawControl(element, &copy, painter, widget);
      return;
    }
    break;
  case CE_HeaderSection:
    // The base class draws first, since the strip has to lie on top of its section.
    QProxyStyle::drawControl(element, option, painter, widget);
    // A dark strip along the bottom edge of every header item.
    painter->fillRect(QRect(option->rect.left(), option->rect.bottom() - 1, option->rect.width(), 2),
                      color(ThemeColor::DarkFace));
    return;
  default:
    break;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

void CVisualManagerEx::drawMenuItem(const QStyleOption *option, QPainter *painter,
                                    const QWidget *widget) const
{
  const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
  // An option of another type has none of the fields read below, so the base class draws the item.
  if (!item) {
    QProxyStyle::drawControl(CE_MenuItem, option, painter, widget);
    return;
  }
  const QRect r = item->rect;
  painter->fillRect(r, color(ThemeColor::DarkFace));
  if (item->menuItemType == QStyleOptionMenuItem::Separator) {
    // In a separator of 7 pixels the line is on row 3, with three rows on either side.
    painter->fillRect(QRect(r.left(), r.top() + r.height() / 2, r.width(), 1), Qt::black);
    return;
  }
  // The remaining item types are left to the base class, on top of the dark background already
  // filled.
  if (item->menuItemType != QStyleOptionMenuItem::Normal
      && item->menuItemType != QStyleOptionMenuItem::DefaultItem
      && item->menuItemType != QStyleOptionMenuItem::SubMenu) {
    QProxyStyle::drawControl(CE_MenuItem, option, painter, widget);
    return;
  }

  const bool enabled = item->state & State_Enabled;
  // A disabled item can be selected with the keys, yet it gets no gradient, and menuTextColor
  // keeps it grey.
  const bool highlighted = enabled && (item->state & State_Selected);
  if (highlighted)
    fillVerticalGradient(painter, r, color(ThemeColor::HighlightTop),
                         color(ThemeColor::HighlightBottom));

  const QRect checkRect(r.left(), r.top(), kMenuCheckColumn, r.height());
  // The mark and the icon share one column and the mark wins: a checked item with an icon shows
  // only the mark. A checkable item that is off shows its icon, if it has one, and no empty box.
  if (item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked) {
    drawMenuCheck(painter, checkRect, highlighted,
                  item->checkType == QStyleOptionMenuItem::Exclusive);
  } else if (!item->icon.isNull()) {
    const int size = pixelMetric(PM_SmallIconSize, option, widget);
    // Centred like the box in drawMenuCheck: a 16-pixel icon in the 28-pixel column starts 6
    // pixels from its left edge.
    const QRect iconRect(checkRect.center().x() - size / 2 + 1, checkRect.center().y() - size / 2 + 1,
                         size, size);
    item->icon.paint(painter, iconRect, Qt::AlignCenter,
                     !enabled ? QIcon::Disabled : highlighted ? QIcon::Active : QIcon::Normal);
  }

  const QColor ink = menuTextColor(option, highlighted);
  painter->save();
  QFont font = item->font;
  // Bold is wider than the measured text; sizeFromContents adds two average characters for it.
  if (item->menuItemType == QStyleOptionMenuItem::DefaultItem)
    font.setBold(true);
  painter->setFont(font);
  painter->setPen(ink);
  const int textLeft = r.left() + kMenuCheckColumn + kMenuTextGap;
  const QRect textRect(textLeft, r.top(), r.right() - kMenuArrowColumn - textLeft, r.height());
  int flags = Qt::AlignVCenter | Qt::TextSingleLine;
  // One of the two flags must be set, or the & of a mnemonic would be printed. The second removes
  // it without drawing the underline.
  flags |= proxy()->styleHint(SH_UnderlineShortcut, option, widget) ? Qt::TextShowMnemonic
                                                                     : Qt::TextHideMnemonic;
  QString text = item->text;
  const int tab = text.indexOf(QLatin1Char('\t'));
  // For "Open\tCtrl+O" the part after the tab is drawn at the right, then the text is cut to
  // "Open" for the left. Both use the same rectangle, and sizeFromContents keeps them apart by
  // reserving the width.
  if (tab >= 0) {
    painter->drawText(textRect, flags | Qt::AlignRight, text.mid(tab + 1));
    text.truncate(tab);
  }
  painter->drawText(textRect, flags | Qt::AlignLeft, text);

  if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
    // The arrow is 4 pixels wide and 8 high, in the middle of the 20 pixels kept free at the
    // right.
    const QPoint c(r.right() - kMenuArrowColumn / 2, r.center().y());
    QPainterPath arrow;
    arrow.moveTo(c.x() - 2, c.y() - 4);
    arrow.lineTo(c.x() + 2, c.y());
    arrow.lineTo(c.x() - 2, c.y() + 4);
    arrow.closeSubpath();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(arrow, ink);
  }
  painter->restore();
}

void CVisualManagerEx::drawMenuBarItem(const QStyleOption *option, QPainter *painter,
                                       const QWidget *widget) const
{
  const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
  if (!item) {
    QProxyStyle::drawControl(CE_MenuBarItem, option, painter, widget);
    return;
  }
  painter->fillRect(item->rect, color(ThemeColor::DarkFace));
  const bool enabled = item->state & State_Enabled;
  // Under the pointer or with its menu open.
  const bool highlighted = enabled && (item->state & (State_Selected | State_Sunken));
  if (highlighted)
    fillVerticalGradient(painter, item->rect, color(ThemeColor::HighlightTop),
                         color(ThemeColor::HighlightBottom));
  // The same mnemonic handling as in drawMenuItem.
  int flags = Qt::AlignCenter | Qt::TextSingleLine;
  flags |= proxy()->styleHint(SH_UnderlineShortcut, option, widget) ? Qt::TextShowMnemonic
                                                                     : Qt::TextHideMnemonic;
  painter->save();
  painter->setFont(item->font);
  painter->setPen(menuTextColor(option, highlighted));
  painter->drawText(item->rect, flags, item->text);
  painter->restore();
}

void CVisualManagerEx::drawDockTitle(const QStyleOption *option, QPainter *painter,
                                     const QWidget *widget) const
{
  const auto *dock = qstyleoption_cast<const QStyleOptionDockWidget *>(option);
  if (!dock) {
    QProxyStyle::drawControl(CE_DockWidgetTitle, option, painter, widget);
    return;
  }
  const QRect r = dock->rect;
  // Evaluated only when the caption is painted; onFocusChanged asks for that repaint when the
  // focus moves.
  if (isActiveDock(widget))
    painter->fillRect(r, color(ThemeColor::ActivePaneCaption));
  else
    painter->fillRect(r, color(ThemeColor::DarkFace));
  painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), Qt::black);
  // Comes after the fills, so a pane without a title still gets its background and top line.
  if (dock->title.isEmpty())
    return;
  // The base geometry leaves room for the caption's buttons; if it yields nothing, the whole
  // caption less 4 pixels at each end is used.
  QRect textRect = proxy()->subElementRect(SE_DockWidgetTitleBarText, option, widget);
  if (textRect.isEmpty())
    textRect = r.adjusted(4, 0, -4, 0);
  painter->save();
  if (dock->verticalTitleBar) {
    // Vertical caption: draw rotated, reading upwards.
    painter->translate(textRect.left(), textRect.bottom());
    painter->rotate(-90);
    // Width and height change places with the rotation: an area 20 wide and 150 high becomes 150
    // by 20. The title is elided only after this, so it may use the full 150.
    textRect = QRect(0, 0, textRect.height(), textRect.width());
  }
  painter->setPen(color(ThemeColor::TextOnDark));
  const QString title =
    painter->fontMetrics().elidedText(dock->title, Qt::ElideRight, textRect.width());
  painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, title);
  painter->restore();
}

void CVisualManagerEx::drawTabShape(const QStyleOption *option, QPainter *painter) const
{
  const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option);
  if (!tab)
    return;
  const bool selected = tab->state & State_Selected;
  QRect r = tab->rect;
  // Unselected tabs sit 2 pixels back from the page edge's opposite side.
  if (!selected) {
    // The edge that touches the page stays put and the opposite one moves in: an unselected tab
    // above the page that is 30 pixels high starts 2 lower and is 28 high. The default case covers
    // both shapes above the page.
    switch (tab->shape) {
    case QTabBar::RoundedSouth:
    case QTabBar::TriangularSouth: r.adjust(0, 0, 0, -2); break;
    case QTabBar::RoundedWest:
    case QTabBar::TriangularWest: r.adjust(2, 0, 0, 0); break;
    case QTabBar::RoundedEast:
    case QTabBar::TriangularEast: r.adjust(0, 0, -2, 0); break;
    default: r.adjust(0, 2, 0, 0); break;
    }
  }
  painter->fillRect(r, color(selected ? ThemeColor::ActiveTabFace : ThemeColor::DarkFace));
  painter->save();
  painter->setPen(Qt::black);
  painter->setBrush(Qt::NoBrush);
  // Drawn around the shortened rectangle, so the border follows the smaller tab as well.
  painter->drawRect(r.adjusted(0, 0, -1, -1));
  painter->restore();
}

void CVisualManagerEx::drawComplexControl(ComplexControl control,
                                          const QStyleOptionComplex *option, QPainter *painter,
                                          const QWidget *widget) const
{
  if (control == CC_Slider) {
    if (const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
      // Asked through proxy(), so a style laid over this one can still change the geometry.
      const QRect groove = proxy()->subControlRect(CC_Slider, option, SC_SliderGroove, widget);
      const QRect handle = proxy()->subControlRect(CC_Slider, option, SC_SliderHandle, widget);
      if (slider->subControls & SC_SliderGroove) {
        QRect channel = groove;
        if (slider->orientation == Qt::Horizontal)
          channel = QRect(groove.left(), groove.center().y() - 1, groove.width(), 4);
        else
          channel = QRect(groove.center().x() - 1, groove.top(), 4, groove.height());
        drawSliderChannel(painter, channel);
      }
      // Painted after the channel, as the thumb has to cover it.
      if (slider->subControls & SC_SliderHandle) {
        // The handle must be the active part, so pointing at the channel does not light up the
        // thumb.
        const bool highlighted =
          (slider->state & State_Enabled)
          && (slider->activeSubControls & SC_SliderHandle)
          && (slider->state & (State_MouseOver | State_Sunken));
        drawSliderThumb(painter, handle, highlighted);
      }
      if (slider->state & State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies only the fields common to all options, such as state and palette; the rectangle
        // is replaced on the next line.
        focus.QStyleOption::operator=(*slider);
        focus.rect = proxy()->subElementRect(SE_SliderFocusRect, slider, widget);
        proxy()->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
      }
      return;
    }
  }
  QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QSize CVisualManagerEx::sizeFromContents(ContentsType type, const QStyleOption *option,
                                         const QSize &size, const QWidget *widget) const
{
  if (type == CT_MenuItem) {
    if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
      if (item->menuItemType == QStyleOptionMenuItem::Separator)
        return QSize(size.width(), kMenuSeparatorHeight);
      // Mirrors the layout in drawMenuItem. A text of 80 gives 28 + 6 + 80 + 20 = 134 pixels, and
      // with a shortcut of 40 it becomes 134 + 24 + 40 = 198.
      int width = kMenuCheckColumn + kMenuTextGap + size.width() + kMenuArrowColumn;
      if (item->text.contains(QLatin1Char('\t')))
        width += kMenuShortcutGap + item->reservedShortcutWidth;
      if (item->menuItemType == QStyleOptionMenuItem::DefaultItem)
        width += QFontMetrics(item->font).averageCharWidth() * 2;
      // A text 16 pixels high makes a row of 24; one of 12 would make 20 and is raised to 22.
      return QSize(width, qMax(size.height() + 8, kMenuItemMinHeight));
    }
  }
  return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int CVisualManagerEx::pixelMetric(PixelMetric metric, const QStyleOption *option,
                                  const QWidget *widget) const
{
  switch (metric) {
  // One pixel for the black border that PE_FrameMenu draws.
  case PM_MenuPanelWidth:
    return 1;
  case PM_MenuHMargin:
  case PM_MenuVMargin:
    return 1;
  case PM_ToolBarSeparatorExtent:
    return 9;
  case PM_MenuBarPanelWidth:
    return 0;
  default:
    break;
  }
  return QProxyStyle::pixelMetric(metric, option, widget);
}

int CVisualManagerEx::styleHint(StyleHint hint, const QStyleOption *option,
                                const QWidget *widget, QStyleHintReturn *returnData) const
{
  // Tool tips are fully opaque; 255 is the top of this hint's range.
  if (hint == SH_ToolTipLabel_Opacity)
    return 255;
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}

namespace {

// White glyphs for the dock pane's caption buttons, which sit on the dark caption.
QIcon captionGlyph(bool close)
{
  QPixmap pixmap(10, 10);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color(ThemeColor::TextOnDark), 1.5));
  if (close) {
    painter.drawLine(QPointF(1.5, 1.5), QPointF(8.5, 8.5));
    painter.drawLine(QPointF(8.5, 1.5), QPointF(1.5, 8.5));
  } else {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(color(ThemeColor::TextOnDark), 1));
    // With a 1-pixel pen a side of 6 covers 7 pixels, so this square takes columns 3 to 9 and the
    // other 0 to 6, which uses the 10-pixel width exactly.
    painter.drawRect(QRect(3, 0, 6, 6));
    painter.fillRect(QRect(0, 3, 7, 7), Qt::transparent);
    painter.drawRect(QRect(0, 3, 6, 6));
  }
  return QIcon(pixmap);
}

} // namespace

QIcon CVisualManagerEx::pinIcon(bool pinned)
{
  QPixmap pixmap(10, 10);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QColor ink = color(ThemeColor::TextOnDark);
  // The pin is drawn upright below in either case. Moving by 10 and turning by 90 degrees maps (x,
  // y) to (10 - y, x), which puts the head at the right and the needle's end at the left edge.
  if (!pinned) {
    // Lying, pointing left: the pane is off the layout.
    painter.translate(10, 0);
    painter.rotate(90);
  }
  // A head, a band across it and the needle under it.
  painter.setPen(QPen(ink, 1));
  // The outline covers columns 3 to 7, and the fill beside it doubles its right side. The band
  // takes row 5 and the needle column 5, the middle of the head.
  painter.drawRect(QRect(3, 0, 4, 5));
  painter.fillRect(QRect(6, 0, 1, 5), ink);
  painter.fillRect(QRect(1, 5, 8, 1), ink);
  painter.fillRect(QRect(5, 6, 1, 4), ink);
  painter.end();
  return QIcon(pixmap);
}

QIcon CVisualManagerEx::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                                     const QWidget *widget) const
{
  // Applies to whichever widget asks for these icons, not only to docks; the white glyphs need a
  // dark background there too.
  switch (standardIcon) {
  case SP_TitleBarCloseButton:
  case SP_DockWidgetCloseButton:
    return captionGlyph(true);
  case SP_TitleBarNormalButton:
    return captionGlyph(false);
  default:
    break;
  }
  return QProxyStyle::standardIcon(standardIcon, option, widget);
}
