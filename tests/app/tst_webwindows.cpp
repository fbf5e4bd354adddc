// ctest-labels: web x11
// The program's other top-level windows that hold a web page reach the
// screen: what the X server shows where they are is their painting (toolbar
// and page), not a black rectangle, while they lie over the main window.

#include "common/apptest.h"

#include "core/commandids.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditview.h"
#include "online/tutorialbrowser.h"
#include "server/previewwindow.h"
#include "shell/mainframe.h"

#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// What the screen shows where `widget` is, read from the root window with
// the windows above it included, as the user sees it.
QImage onScreen(QWidget *widget)
{
  const QPoint at = widget->mapToGlobal(QPoint(0, 0));
  const QPixmap shot = widget->screen()->grabWindow(0, at.x(), at.y(), widget->width(), widget->height());
  return shot.toImage().convertToFormat(QImage::Format_RGB32);
}

// Share of the pixels of `image` for which `same(x, y, pixel)` holds.
template<typename Same>
double shareOf(const QImage &image, Same same)
{
  if (image.isNull() || image.width() == 0 || image.height() == 0)
    return 0;
  qint64 count = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      count += same(x, y, line[x] & 0xFFFFFF);
  }
  return double(count) / (qint64(image.width()) * image.height());
}

// Share of the pixels that are `rgb`.
double shareOfColour(const QImage &image, QRgb rgb)
{
  return shareOf(image, [rgb](int, int, QRgb pixel) { return pixel == (rgb & 0xFFFFFF); });
}

// Share of the pixels the screen shows as `widget` paints itself.
double shareAsPainted(QWidget *widget)
{
  const QImage painted = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage shown = onScreen(widget);
  if (painted.size() != shown.size())
    return 0;
  return shareOf(shown, [&painted](int x, int y, QRgb pixel) { return pixel == (painted.pixel(x, y) & 0xFFFFFF); });
}

template<typename Window>
Window *topLevel()
{
  for (QWidget *widget : QApplication::topLevelWidgets()) {
    if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible())
      return window;
  }
  return nullptr;
}

} // namespace

class TestWebWindows : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void tutorials_toolbarAndPageOnScreen();
  void preview_pageOnScreen();

private:
  QTemporaryDir m_dir;
  CMainFrame *m_frame = nullptr;
};

void TestWebWindows::initTestCase()
{
  QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
  const QString path = m_dir.filePath(QStringLiteral("a.txt"));
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write("hi\n");
  file.close();
  CZarnikEditApp *app = CZarnikEditApp::instance();
  QVERIFY(app->InitInstance({path}));
  m_frame = app->mainFrame();
  QVERIFY(QTest::qWaitForWindowExposed(m_frame));
}

void TestWebWindows::tutorials_toolbarAndPageOnScreen()
{
  // Help as the user gives it: through the frame's command dispatch.
  QVERIFY(m_frame->OnCommand(CommandId::Help));
  CTutorialBrowser *browser = topLevel<CTutorialBrowser>();
  QVERIFY(browser);
  QVERIFY(QTest::qWaitForWindowExposed(browser));

  // The toolbar as it paints itself; the program's own first page (no
  // tutorials page is set) in a colour the main window does not have.
  QTRY_VERIFY_WITH_TIMEOUT(shareAsPainted(browser->toolBar()) > 0.95, 20000);
  QVERIFY(ZarnikTest::waitFor([&] {
    return ZarnikTest::evalIn(browser->view(), QStringLiteral("document.title")).toString() == QStringLiteral("Getting started");
  }, 20000));
  ZarnikTest::evalIn(browser->view(), QStringLiteral("document.body.innerHTML = ''; "
                                                     "document.documentElement.style.background = '#cc6633'"));
  QTRY_VERIFY_WITH_TIMEOUT(shareOfColour(onScreen(browser->view()), qRgb(0xcc, 0x66, 0x33)) > 0.9, 20000);
  browser->close();
}

void TestWebWindows::preview_pageOnScreen()
{
  CZarnikEditView *view = m_frame->GetActiveEditorView();
  QVERIFY(view && view->GetEditor());
  // The window an editor page's window.open() gets, on the editor's profile.
  QWebEnginePage *page = CPreviewWindow::openWindow(view->GetEditor()->page()->profile());
  QVERIFY(page);
  QPointer<CPreviewWindow> preview = topLevel<CPreviewWindow>();
  QVERIFY(preview);
  QVERIFY(QTest::qWaitForWindowExposed(preview));
  page->setHtml(QStringLiteral("<!DOCTYPE html><body style=\"background:#3366cc\"></body>"));

  QTRY_VERIFY_WITH_TIMEOUT(shareOfColour(onScreen(preview->view()), qRgb(0x33, 0x66, 0xcc)) > 0.9, 20000);
  preview->close();
  QTRY_VERIFY(!preview);
}

ZARNIK_APP_TEST_MAIN(TestWebWindows)
#include "tst_webwindows.moc"
