// CVisualManagerEx: the palette it installs and the look of the elements it
// draws, probed on real widgets rendered to images.

#include "common/testenv.h"

#include "ui/themecolors.h"
#include "ui/visualmanagerex.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStyleOption>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolTip>

namespace {

// Renders the widget and its children afresh into an image, so it shows the current state without
// waiting for a repaint. The fixed ARGB32 format lets pixel values be compared directly with QRgb
// constants, and image coordinates equal widget coordinates as long as the device pixel ratio is
// 1.
QImage snapshot(QWidget *widget)
{
  return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Compares channel by channel and ignores alpha. With a tolerance of 10, green 0xF0 against 0xFA
// still matches, while 0xF0 against 0xFB does not, however close red and blue are.
bool near(QRgb a, QRgb b, int tolerance)
{
  return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
         && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Stops at the first pixel that passes the test. A rectangle that is empty or wholly outside the
// image yields false.
bool hasPixel(const QImage &image, const QRect &rect, const std::function<bool(QRgb)> &test)
{
  // Clipping to the image keeps pixel() from being called with coordinates out of range.
  const QRect r = rect & image.rect();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (test(image.pixel(x, y)))
        return true;
  return false;
}

// Gives the highest qGray value in the area, or 0 when the clipped area is empty.
int brightest(const QImage &image, const QRect &rect)
{
  int best = 0;
  const QRect r = rect & image.rect();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      best = qMax(best, qGray(image.pixel(x, y)));
  return best;
}

// Anti-aliased glyphs rarely hold many pixels of the pure text colour, so text is found by a grey
// threshold instead of an exact match. The limit still rejects strong colours: pure yellow (255,
// 255, 0) has a grey value of only 215.
auto isWhite = [](QRgb p) { return qGray(p) > 220; };
auto isBlack = [](QRgb p) { return qGray(p) < 40; };

} // namespace

// QTest runs the private slots in declaration order, and a slot ending in _data supplies the rows
// for the slot of the same name. The tests share only the application style, which is set once at
// the start; each test builds its own widgets, and those pick that style up.
class TestVisualManager : public QObject
{
  Q_OBJECT

private slots:
  // Runs once before the other slots. If a check fails here, QTest runs none of the tests, which
  // would otherwise be measuring some other style.
  void initTestCase()
  {
    CVisualManagerEx *style = CVisualManagerEx::install();
    QVERIFY(style);
    QCOMPARE(QApplication::style(), style);
  }

  // Group and role travel as int, and the fetching slot turns them back into enums. The type given
  // to addColumn must match the one named in QFETCH, or the fetch aborts.
  void palette_data()
  {
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("role");
    QTest::addColumn<QRgb>("expected");
    const int active = QPalette::Active;
    const int disabled = QPalette::Disabled;
    QTest::newRow("window") << active << int(QPalette::Window) << ThemeColor::DarkFace;
    QTest::newRow("window text") << active << int(QPalette::WindowText) << ThemeColor::TextOnDark;
    QTest::newRow("button") << active << int(QPalette::Button) << ThemeColor::DarkFace;
    QTest::newRow("button text") << active << int(QPalette::ButtonText) << ThemeColor::TextOnDark;
    // The leading FF is the alpha byte. The comparison uses rgba(), so an opaque colour has to be
    // spelled out in full.
    QTest::newRow("edit base") << active << int(QPalette::Base) << 0xFFFFFFFFu;
    QTest::newRow("edit text") << active << int(QPalette::Text) << 0xFF000000u;
    QTest::newRow("disabled text") << disabled << int(QPalette::WindowText)
                                   << ThemeColor::DisabledText;
    QTest::newRow("disabled button text")
      << disabled << int(QPalette::ButtonText) << ThemeColor::DisabledText;
    QTest::newRow("selection") << active << int(QPalette::Highlight) << ThemeColor::HighlightBottom;
    QTest::newRow("selected text") << active << int(QPalette::HighlightedText)
                                   << ThemeColor::TextOnGold;
    QTest::newRow("tooltip face") << active << int(QPalette::ToolTipBase) << ThemeColor::ToolTipFace;
    QTest::newRow("tooltip text") << active << int(QPalette::ToolTipText) << ThemeColor::ToolTipText;
  }

  void palette()
  {
    QFETCH(int, group);
    QFETCH(int, role);
    QFETCH(QRgb, expected);
    const auto g = QPalette::ColorGroup(group);
    const auto r = QPalette::ColorRole(role);
    // The application palette is read first, then that of a newly made label, because Qt may give
    // widget classes palettes that differ from the general one.
    QCOMPARE(QApplication::palette().color(g, r).rgba(), expected);
    QLabel label;
    QCOMPARE(label.palette().color(g, r).rgba(), expected);
    // QToolTip keeps a palette of its own, so the two tooltip roles have to be right there as
    // well.
    if (r == QPalette::ToolTipBase || r == QPalette::ToolTipText)
      QCOMPARE(QToolTip::palette().color(g, r).rgba(), expected);
  }

  void tooltipPanel_isBlack()
  {
    QImage image(40, 20, QImage::Format_ARGB32);
    // Red is a marker: a pixel the style leaves unpainted stays red, so black at the centre can
    // only come from the drawing call.
    image.fill(Qt::red);
    QPainter painter(&image);
    QStyleOption option;
    option.rect = image.rect();
    QApplication::style()->drawPrimitive(QStyle::PE_PanelTipLabel, &option, &painter);
    // Painting has to end before the image is read.
    painter.end();
    QCOMPARE(image.pixel(20, 10), qRgb(0, 0, 0));
  }

  void toolButtonFace_data()
  {
    QTest::addColumn<int>("state");
    QTest::addColumn<QRgb>("top");
    QTest::addColumn<QRgb>("bottom");
    const int enabled = QStyle::State_Enabled;
    // The opaque red that the drawing slot fills its image with. A row expecting it says that the
    // style paints nothing there.
    const QRgb untouched = 0xFFFF0000;
    QTest::newRow("normal") << enabled << untouched << untouched;
    QTest::newRow("checked") << (enabled | QStyle::State_On) << 0xFF000000u << 0xFF000000u;
    QTest::newRow("highlighted") << (enabled | QStyle::State_MouseOver)
                                 << ThemeColor::HighlightTop << ThemeColor::HighlightBottom;
    // Filled black first, then covered by the highlight gradient.
    QTest::newRow("checked and highlighted")
      << (enabled | QStyle::State_On | QStyle::State_MouseOver) << ThemeColor::HighlightTop
      << ThemeColor::HighlightBottom;
    // State_Enabled is left out on purpose: a checked button keeps its black face even when
    // disabled.
    QTest::newRow("disabled, checked") << int(QStyle::State_On) << 0xFF000000u << 0xFF000000u;
  }

  // Draws the panel and then the frame onto the same image. Two pixels in the middle column, from
  // the first and the last row, stand for the ends of the face.
  void toolButtonFace()
  {
    QFETCH(int, state);
    QFETCH(QRgb, top);
    QFETCH(QRgb, bottom);
    QImage image(24, 22, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    QStyleOption option;
    option.rect = image.rect();
    option.state = QStyle::State(state);
    QApplication::style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter);
    QApplication::style()->drawPrimitive(QStyle::PE_FrameButtonTool, &option, &painter);
    painter.end();
    // The match is exact, so the gradient must reach its two end colours on rows 0 and 21 of the
    // 22 pixel high image, not merely come near them.
    QCOMPARE(image.pixel(12, 0), top);
    QCOMPARE(image.pixel(12, 21), bottom);
    // A frame would make the left edge differ from the middle of the same row. In the normal state
    // both are still red, which shows that the frame call draws nothing either.
    QCOMPARE(image.pixel(0, 11), image.pixel(12, 11));  // no border
  }

  void menu_itemColoursSeparatorAndBorder()
  {
    QMenu menu;
    QAction *normal = menu.addAction(QStringLiteral("New File"));
    normal->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    QAction *checked = menu.addAction(QStringLiteral("Word Wrap"));
    checked->setCheckable(true);
    checked->setChecked(true);
    QAction *disabled = menu.addAction(QStringLiteral("Paste"));
    disabled->setEnabled(false);
    QAction *separator = menu.addSeparator();
    QAction *highlighted = menu.addAction(QStringLiteral("Select All"));
    // popup() returns at once, whereas exec() would block in its own event loop and the image
    // could not be taken.
    menu.popup(QPoint(40, 40));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    // The active item is set after the menu is shown and before the snapshot, so that one image
    // holds all the item states.
    menu.setActiveAction(highlighted);
    const QImage image = snapshot(&menu);

    // Black border around a dark grey menu.
    QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(image.width() - 1, image.height() / 2), qRgb(0, 0, 0));

    const QRect n = menu.actionGeometry(normal);
    // Read close to the item's corner, since a glyph under the probe would spoil the exact match.
    QCOMPARE(image.pixel(n.right() - 2, n.top() + 1), ThemeColor::DarkFace);
    QVERIFY(hasPixel(image, n, isWhite));

    // Highlight gradient from top to bottom, black text.
    const QRect h = menu.actionGeometry(highlighted);
    // Some tolerance is needed because the first and last rows of the item need not hit the exact
    // end colours of the gradient.
    QVERIFY(near(image.pixel(h.right() - 2, h.top()), ThemeColor::HighlightTop, 10));
    QVERIFY(near(image.pixel(h.right() - 2, h.bottom()), ThemeColor::HighlightBottom, 10));
    QVERIFY(hasPixel(image, h, isBlack));
    // Not one pixel of the normal light text colour may remain, so the text must really have
    // changed colour and not just gained a new background.
    QVERIFY(!hasPixel(image, h, [](QRgb p) { return p == ThemeColor::TextOnDark; }));

    // Disabled text is grey: nothing brighter than the disabled colour.
    const QRect d = menu.actionGeometry(disabled);
    // The brightest pixel of the item stands for its text colour. It may differ by 6 grey levels
    // in either direction, so text that is too faint fails as well as text that is too bright.
    const int disabledGray = qGray(ThemeColor::DisabledText);
    QVERIFY(qAbs(brightest(image, d) - disabledGray) <= 6);

    // The check mark sits in the check column, in white on the dark face.
    const QRect c = menu.actionGeometry(checked);
    // The label's own glyphs could also pass as white, so the search is limited to the first 28
    // pixels of the item.
    QVERIFY(hasPixel(image, QRect(c.left(), c.top(), 28, c.height()), isWhite));

    // The separator is a black line.
    const QRect s = menu.actionGeometry(separator);
    // Scans a column one pixel wide over the full height of the separator, so the row on which the
    // line sits does not matter.
    QVERIFY(hasPixel(image, QRect(s.center().x(), s.top(), 1, s.height()),
                     [](QRgb p) { return p == qRgb(0, 0, 0); }));
  }

  void menuBar_darkWithWhiteTitles()
  {
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"));
    window.menuBar()->addMenu(QStringLiteral("&Edit"));
    window.resize(400, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage image = snapshot(window.menuBar());
    // The titles start at the left, so a point 5 pixels from the right end shows the bare bar.
    QCOMPARE(image.pixel(image.width() - 5, image.height() / 2), ThemeColor::DarkFace);
    QVERIFY(hasPixel(image, QRect(0, 0, 100, image.height()), isWhite));
  }

  void tabs_activeWhiteWithBlackText_othersDarkWithWhiteText()
  {
    QTabBar bar;
    // Without this the tabs could stretch over the bar's 500 pixels, and the probe at x = 480
    // would hit a tab instead of the empty strip.
    bar.setExpanding(false);
    bar.addTab(QStringLiteral("index.html"));
    bar.addTab(QStringLiteral("style.css"));
    bar.addTab(QStringLiteral("app.js"));
    bar.setCurrentIndex(1);
    bar.resize(500, bar.sizeHint().height());
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    const QImage image = snapshot(&bar);

    const QRect active = bar.tabRect(1);
    QCOMPARE(image.pixel(active.left() + 2, active.center().y()), qRgb(255, 255, 255));
    // Shrinking the rectangle by 3 pixels on each side leaves the tab's edges out, so any black
    // found belongs to the text.
    QVERIFY(hasPixel(image, active.adjusted(3, 3, -3, -3), isBlack));
    QCOMPARE(image.pixel(active.right() - 2, active.bottom() - 2), qRgb(255, 255, 255));

    const QRect other = bar.tabRect(0);
    QCOMPARE(image.pixel(other.left() + 2, other.center().y()), ThemeColor::DarkFace);
    QVERIFY(hasPixel(image, other.adjusted(3, 3, -3, -3), isWhite));

    // The strip beyond the tabs.
    QCOMPARE(image.pixel(480, image.height() / 2), ThemeColor::TabArea);
  }

  void toolBar_checkedButtonBlack_separatorBlackLine()
  {
    QMainWindow window;
    QToolBar *bar = window.addToolBar(QStringLiteral("Standard"));
    QAction *plain = bar->addAction(QStringLiteral("Run"));
    QAction *separator = bar->addSeparator();
    QAction *checked = bar->addAction(QStringLiteral("Wrap"));
    checked->setCheckable(true);
    checked->setChecked(true);
    window.resize(400, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage image = snapshot(bar);

    // widgetForAction() gives the widget the bar made for the action. Its geometry is relative to
    // the bar, which is also the origin of the snapshot.
    const QRect p = bar->widgetForAction(plain)->geometry();
    QCOMPARE(image.pixel(p.left() + 1, p.top() + 1), ThemeColor::DarkFace);
    QVERIFY(hasPixel(image, p, isWhite));

    const QRect c = bar->widgetForAction(checked)->geometry();
    QCOMPARE(image.pixel(c.left() + 1, c.top() + 1), qRgb(0, 0, 0));
    QVERIFY(hasPixel(image, c, isWhite));

    const QRect s = bar->widgetForAction(separator)->geometry();
    // The line is expected 4 pixels into the separator. The next check reads 2 pixels further left
    // and must find the plain face, so a separator filled with black would fail.
    QCOMPARE(image.pixel(s.left() + 4, s.center().y()), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(s.left() + 2, s.center().y()), ThemeColor::DarkFace);
  }

  void statusBar_panesGreyWithWhiteText()
  {
    QMainWindow window;
    auto *pane = new QLabel(QStringLiteral("Ln 12, Col 4"));
    // The extra width leaves room to the right of the short text, where the pane's own fill can be
    // read.
    pane->setMinimumWidth(140);
    window.statusBar()->addPermanentWidget(pane);
    window.resize(500, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStatusBar *bar = window.statusBar();
    const QImage image = snapshot(bar);
    const QRect r = pane->geometry();
    QCOMPARE(image.pixel(r.right() - 2, r.center().y()), ThemeColor::StatusBarPane);
    QVERIFY(hasPixel(image, r, isWhite));
    // Permanent widgets sit at the right end of a status bar, so x = 5 shows the bar itself.
    QCOMPARE(image.pixel(5, image.height() / 2), ThemeColor::DarkFace);
  }

  void dockCaption_greyWhileFocusInside()
  {
    QMainWindow window;
    auto *outside = new QLineEdit;
    window.setCentralWidget(outside);
    auto *dock = new QDockWidget(QStringLiteral("Files"), &window);
    auto *inside = new QLineEdit;
    dock->setWidget(inside);
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    window.resize(600, 400);
    window.show();
    // A widget reports focus only while its window is active, so the window must be activated
    // before focus is moved.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // A point of the caption away from the text and the caption buttons.
    const QPoint probe(dock->width() / 2, 4);
    // Focus starts outside the dock to get the plain caption. The same probe point is read again
    // once focus is inside, so only the focus change can explain a new colour.
    outside->setFocus();
    QTRY_VERIFY(outside->hasFocus());
    QImage image = snapshot(dock);
    QCOMPARE(image.pixel(probe), ThemeColor::DarkFace);
    QCOMPARE(image.pixel(probe.x(), 0), qRgb(0, 0, 0));

    inside->setFocus();
    QTRY_VERIFY(inside->hasFocus());
    image = snapshot(dock);
    QCOMPARE(image.pixel(probe), ThemeColor::ActivePaneCaption);
    // Row 0 is left out because it holds the black edge checked earlier; the left half of the
    // caption is where the title is.
    QVERIFY(hasPixel(image, QRect(0, 1, dock->width() / 2, 16), isWhite));
  }

  void header_darkStripAlongBottom()
  {
    QTableWidget table(2, 2);
    table.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size")});
    table.resize(300, 200);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QHeaderView *header = table.horizontalHeader();
    const QImage image = snapshot(header);
    // Takes the middle of the first section, away from the dividers between sections, in the
    // coordinates the header paints in.
    const int x = header->sectionViewportPosition(0) + header->sectionSize(0) / 2;
    QCOMPARE(image.pixel(x, image.height() - 1), ThemeColor::DarkFace);
    QCOMPARE(image.pixel(x, image.height() - 2), ThemeColor::DarkFace);
  }
};

ZARNIK_TEST_MAIN(TestVisualManager)
#include "tst_visualmanager.moc"
