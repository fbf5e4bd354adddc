// Look demo: a main window in the dark theme (menu bar with one menu open,
// toolbar, tabs, two dock panes, status bar with the zoom slider) and a
// skinned message box, captured to PNG files, with a pixel probe of the
// colours that matter printed as a table.
//
// Usage: bench_lookdemo [output-folder]   (run on a real X server, e.g. under
// xvfb-run; tools/screenshot-look.sh does that). Writes look-screen.png (the
// whole screen), look-main.png, look-menu.png and look-message.png.

#include "ui/zarnikbutton.h"
#include "ui/zarnikmessagebox.h"
#include "ui/themecolors.h"
#include "ui/visualmanagerex.h"
#include "ui/zoomslider.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// One row of the colour check: the pixel to read and the colour it should have. The image pointer
// is borrowed, so the grab it points to must stay alive until the last row has been compared.
struct Probe
{
  const char *what;
  const QImage *image;  // grab of the window the element is in
  QPoint at;            // in that window's coordinates
  // Compared on red, green and blue alone; the alpha byte plays no part, so 0xFF000000 simply
  // means black.
  QRgb expected;
};

// The mask drops alpha before formatting, and padding to six digits keeps leading zeros:
// 0xFF000000 gives #000000, not #0.
QString hex(QRgb rgb)
{
  return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace

int main(int argc, char **argv)
{
  QApplication app(argc, argv);
  const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(outDir);
  // Done before the first widget is built, so that all of them are created under the installed
  // look.
  CVisualManagerEx::install(&app);

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Zarnik"));
  QMenu *file = window.menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("&New"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
  file->addAction(QStringLiteral("&Open..."))->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
  QMenu *edit = window.menuBar()->addMenu(QStringLiteral("&Edit"));
  edit->addAction(QStringLiteral("&Undo"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
  // Besides showing a disabled item, this row gives the height at which the plain menu face is
  // probed, so it must not be the highlighted one.
  QAction *paste = edit->addAction(QStringLiteral("&Paste"));
  paste->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
  paste->setEnabled(false);
  edit->addSeparator();
  QAction *wrap = edit->addAction(QStringLiteral("&Word Wrap"));
  wrap->setCheckable(true);
  wrap->setChecked(true);
  // The item made active later on; the two highlight probes read the top and bottom pixel rows of
  // its rectangle.
  QAction *selectAll = edit->addAction(QStringLiteral("Select &All"));
  selectAll->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
  edit->addMenu(QStringLiteral("&Convert Case"))->addAction(QStringLiteral("UPPER"));
  window.menuBar()->addMenu(QStringLiteral("&View"));
  window.menuBar()->addMenu(QStringLiteral("&Help"));

  QToolBar *toolBar = window.addToolBar(QStringLiteral("Standard"));
  toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  toolBar->addAction(QStringLiteral("New"));
  toolBar->addAction(QStringLiteral("Save"));
  toolBar->addSeparator();
  // Checked so that the probe of a pressed-in toolbar button has something to read.
  QAction *run = toolBar->addAction(QStringLiteral("Run"));
  run->setCheckable(true);
  run->setChecked(true);
  toolBar->addAction(QStringLiteral("Stop"))->setEnabled(false);

  auto *tabs = new QTabWidget;
  for (const char *name : {"index.html", "style.css", "app.js"}) {
    auto *text = new QPlainTextEdit(QStringLiteral("// %1\n").arg(QLatin1String(name)));
    tabs->addTab(text, QLatin1String(name));
  }
  // The probes rely on this choice: tab 1 is read as the active tab and tab 0 as an inactive one.
  tabs->setCurrentIndex(1);
  tabs->setTabsClosable(true);
  window.setCentralWidget(tabs);

  auto *browser = new QDockWidget(QStringLiteral("File Browser"), &window);
  auto *tree = new QTreeWidget;
  tree->setHeaderLabel(QStringLiteral("Name"));
  tree->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("www")}));
  browser->setWidget(tree);
  window.addDockWidget(Qt::LeftDockWidgetArea, browser);
  auto *output = new QDockWidget(QStringLiteral("Output"), &window);
  output->setWidget(new QPlainTextEdit(QStringLiteral("Server started on port 8080")));
  window.addDockWidget(Qt::BottomDockWidgetArea, output);

  auto *caret = new QLabel(QStringLiteral("Ln 1, Col 1"));
  window.statusBar()->addPermanentWidget(caret);
  auto *zoomText = new QLabel(CZoomSlider::zoomText(100));
  // Reserves room for the text 1000% plus 8 pixels, so the label keeps its width, and the slider
  // beside it its place, while shorter values such as 100% come and go.
  zoomText->setMinimumWidth(zoomText->fontMetrics().horizontalAdvance(QStringLiteral("1000%")) + 8);
  zoomText->setAlignment(Qt::AlignCenter);
  window.statusBar()->addPermanentWidget(zoomText);
  auto *slider = new CZoomSlider;
  window.statusBar()->addPermanentWidget(slider);
  // The label is also the context object, so the connection ends with it and the lambda cannot
  // write to a deleted label.
  QObject::connect(slider, &CZoomSlider::zoomChanged, zoomText,
                   [zoomText](int percent) { zoomText->setText(CZoomSlider::zoomText(percent)); });

  window.setGeometry(0, 0, 900, 640);
  window.show();
  tree->setFocus();  // the file browser's caption shows as active

  CZarnikMessageBox box(
    QStringLiteral("The file index.html has been changed by another program. Do you want to "
                   "reload it and lose the changes made in the editor?"));
  // The main window is placed at y 0 with a height of 640, so a box starting at y 700 lies below
  // it and leaves it uncovered in the screen picture.
  box.move(760, 700);
  // Shown without a nested modal loop; control goes on to the timers below, and the box is still
  // open when they fire.
  box.show();

  // The main window is captured before the menu opens (an open menu takes the
  // focus from the file browser pane); the menu and the screen afterwards.
  QImage mainShot;
  // The steps are chained by delay alone: focus at 600 ms, main grab and menu opening at 1000,
  // highlight at 1400, pictures and probes at 2200. Each gap gives the event loop time to paint
  // the previous step, so a changed delay must keep this order. The lambdas capture locals of main
  // by reference, which stay alive while app.exec() runs.
  QTimer::singleShot(600, &window, [&] {
    window.activateWindow();
    tree->setFocus();
  });
  QTimer::singleShot(1000, &window, [&] {
    mainShot = window.grab().toImage();
    // Opens the Edit menu from the menu bar; its item is highlighted in a separate, later step,
    // once the menu is up.
    window.menuBar()->setActiveAction(edit->menuAction());
  });
  QTimer::singleShot(1400, &window, [&] { edit->setActiveAction(selectAll); });
  QTimer::singleShot(2200, &window, [&] {
    QScreen *screen = QGuiApplication::primaryScreen();
    screen->grabWindow(0).save(outDir + QStringLiteral("/look-screen.png"));
    mainShot.save(outDir + QStringLiteral("/look-main.png"));
    // Grabbed while the menu is still open, so the picture includes the highlighted item.
    const QImage menuShot = edit->grab().toImage();
    menuShot.save(outDir + QStringLiteral("/look-menu.png"));
    const QImage boxShot = box.grab().toImage();
    boxShot.save(outDir + QStringLiteral("/look-message.png"));

    // Each probe reads the grab of its own window, in that window's coordinates.
    auto in = [&window](QWidget *w, QPoint p) { return w->mapTo(&window, p); };
    // Already in the menu's own coordinates, which are those of menuShot, so no mapping is needed.
    const QRect selected = edit->actionGeometry(selectAll);
    const QRect sliderChannel = slider->channelRect();
    // Relative to the tab widget, while tabRect() is relative to the tab bar. The tab probes add
    // the two before mapping the sum to the window.
    const QRect tabArea = tabs->tabBar()->geometry();
    // Points are widget coordinates used directly as image pixels, which holds at a device pixel
    // ratio of 1. Most sit a few pixels from an edge: a menu bar 900 wide is read at x 895, y 5.
    const QList<Probe> probes = {
      {"menu bar", &mainShot, in(window.menuBar(), QPoint(window.menuBar()->width() - 5, 5)),
       ThemeColor::DarkFace},
      {"menu border", &menuShot, QPoint(0, 0), 0xFF000000},
      {"menu face", &menuShot, QPoint(edit->width() - 4, edit->actionGeometry(paste).center().y()),
       ThemeColor::DarkFace},
      {"highlighted item, top", &menuShot, QPoint(selected.right() - 2, selected.top()),
       ThemeColor::HighlightTop},
      {"highlighted item, bottom", &menuShot, QPoint(selected.right() - 2, selected.bottom()),
       ThemeColor::HighlightBottom},
      {"toolbar face", &mainShot, in(toolBar, QPoint(toolBar->width() - 4, toolBar->height() / 2)),
       ThemeColor::DarkFace},
      {"checked toolbar button", &mainShot, in(toolBar->widgetForAction(run), QPoint(1, 1)),
       0xFF000000},
      {"active tab", &mainShot, in(tabs, tabs->tabBar()->tabRect(1).topLeft() + tabArea.topLeft() + QPoint(2, 6)),
       ThemeColor::ActiveTabFace},
      {"inactive tab", &mainShot, in(tabs, tabs->tabBar()->tabRect(0).topLeft() + tabArea.topLeft() + QPoint(2, 8)),
       ThemeColor::DarkFace},
      {"tab strip", &mainShot, in(tabs, QPoint(tabs->width() - 6, tabArea.center().y())),
       ThemeColor::TabArea},
      {"active pane caption", &mainShot, in(browser, QPoint(browser->width() / 2 + 20, 5)),
       ThemeColor::ActivePaneCaption},
      {"inactive pane caption", &mainShot, in(output, QPoint(output->width() / 2, 5)),
       ThemeColor::DarkFace},
      {"status bar", &mainShot, in(window.statusBar(), QPoint(5, window.statusBar()->height() / 2)),
       ThemeColor::DarkFace},
      {"status pane", &mainShot, in(caret, QPoint(caret->width() - 2, 2)), ThemeColor::StatusBarPane},
      {"zoom slider ground", &mainShot, in(slider, QPoint(slider->width() / 2, 1)), 0xFF000000},
      {"slider channel", &mainShot, in(slider, QPoint(sliderChannel.left() + 5, sliderChannel.center().y())),
       ThemeColor::SliderChannel},
      {"dialog frame", &boxShot, QPoint(2, 2), ThemeColor::DialogFrame},
      {"dialog client", &boxShot, box.contentsRect().topLeft() + QPoint(3, 3),
       ThemeColor::DialogBackground},
      {"close button red", &boxShot, box.closeButtonRect().topLeft() + QPoint(1, 1),
       ThemeColor::CloseButtonRed},
      {"dialog button face", &boxShot, box.okButton()->geometry().topLeft() + QPoint(3, 3),
       ThemeColor::ButtonFace},
    };
    QTextStream out(stdout);
    int mismatches = 0;
    // Negative field widths align to the left; the rows below use the same widths to stay under
    // these headings.
    out << QStringLiteral("%1 %2 %3 %4\n")
             .arg(QStringLiteral("element"), -26)
             .arg(QStringLiteral("expected"), -9)
             .arg(QStringLiteral("seen"), -9)
             .arg(QStringLiteral("result"));
    for (const Probe &probe : probes) {
      // The bounds check keeps pixel() from being called with a position outside the grab.
      const QRgb seen = probe.image->rect().contains(probe.at) ? probe.image->pixel(probe.at) : 0;
      // An exact match without tolerance: a difference of one step in a single channel counts as a
      // mismatch.
      const bool ok = (seen & 0xFFFFFF) == (probe.expected & 0xFFFFFF);
      mismatches += ok ? 0 : 1;
      out << QStringLiteral("%1 %2 %3 %4\n")
               .arg(QLatin1String(probe.what), -26)
               .arg(hex(probe.expected), -9)
               .arg(hex(seen), -9)
               .arg(ok ? QStringLiteral("ok") : QStringLiteral("DIFFERS"));
    }
    out << "screen: " << outDir << "/look-screen.png\n";
    out.flush();
    // Ends app.exec() below, whose result main returns. The exit code tells only whether there
    // were mismatches, not how many: three of them still give 1.
    QApplication::exit(mismatches == 0 ? 0 : 1);
  });
  return app.exec();
}
