// ctest-labels: web
// The web view that has the keyboard draws each new frame of its page once
// the event loop has nothing else to do, instead of after the toolkit's
// 5 ms pause; other web views keep the pause.
#include "common/testenv.h"

#include "ui/promptframes.h"

#include <QAbstractEventDispatcher>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWidget>

namespace {

// Counts the frame draws of one view's widget, and how many of them came
// while the event loop was about to sleep (from DrawFocusedFramesPromptly)
// rather than from the toolkit's own timer.
class DrawWatch : public QObject
{
public:
  QWidget *watched = nullptr;
  int drawn = 0;
  int drawnPromptly = 0;
  bool looping = false; // inside aboutToBlock

  bool eventFilter(QObject *object, QEvent *event) override
  {
    if (object == watched && event->type() == QEvent::Timer
        && static_cast<QTimerEvent *>(event)->timerId() == PendingFrameTimer(watched)) {
      ++drawn;
      if (looping)
        ++drawnPromptly;
    }
    return false;
  }
};

} // namespace

class TestPromptFrames : public QObject
{
  Q_OBJECT

private slots:
  void focusedView_drawsItsFrameWithoutThePause()
  {
    auto *dispatcher = QAbstractEventDispatcher::instance();
    DrawWatch focusedWatch, otherWatch;
    // The watches learn when the loop is about to sleep: one connection
    // before the prompt drawing's, one after.
    const auto enter = [&] { focusedWatch.looping = otherWatch.looping = true; };
    const auto leave = [&] { focusedWatch.looping = otherWatch.looping = false; };
    QMetaObject::Connection before = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, enter);
    DrawFocusedFramesPromptly();
    DrawFocusedFramesPromptly(); // once per process, however often asked
    QMetaObject::Connection after = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, leave);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QWebEngineView focused, other;
    layout->addWidget(&focused);
    layout->addWidget(&other);
    window.resize(600, 500);
    const QString page = QStringLiteral("<html><body><p id='n'>0</p></body></html>");
    focused.setHtml(page);
    other.setHtml(page);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto loaded = [](QWebEngineView &view) {
      return ZarnikTest::evalIn(&view, QStringLiteral("document.getElementById('n') ? 1 : 0")).toInt() == 1;
    };
    QVERIFY(ZarnikTest::waitFor([&] { return loaded(focused) && loaded(other); }, 30000));
    QVERIFY(ZarnikTest::waitFor([&] { return focused.focusProxy() && other.focusProxy(); }, 10000));
    QVERIFY(focused.focusProxy()->inherits("QQuickWidget"));
    window.activateWindow();
    focused.setFocus();
    QVERIFY(ZarnikTest::waitFor([&] { return focused.focusProxy()->hasFocus(); }, 10000));

    focusedWatch.watched = focused.focusProxy();
    otherWatch.watched = other.focusProxy();
    focusedWatch.watched->installEventFilter(&focusedWatch);
    otherWatch.watched->installEventFilter(&otherWatch);
    // Each change is a new frame of both pages. A busy machine may hold the
    // loop past the pause now and then; most frames must come at once.
    const QString change = QStringLiteral("document.getElementById('n').textContent = '%1'; 1");
    for (int i = 1; i <= 10; ++i) {
      const int focusedBefore = focusedWatch.drawn, otherBefore = otherWatch.drawn;
      ZarnikTest::evalIn(&focused, change.arg(i));
      ZarnikTest::evalIn(&other, change.arg(i));
      QVERIFY(ZarnikTest::waitFor(
        [&] { return focusedWatch.drawn > focusedBefore && otherWatch.drawn > otherBefore; }, 10000));
    }
    QVERIFY2(focusedWatch.drawnPromptly >= focusedWatch.drawn / 2,
             qPrintable(QStringLiteral("%1 of %2 frames at once").arg(focusedWatch.drawnPromptly).arg(focusedWatch.drawn)));
    QCOMPARE(otherWatch.drawnPromptly, 0);
    disconnect(before);
    disconnect(after);
  }
};

ZARNIK_TEST_MAIN(TestPromptFrames)
#include "tst_promptframes.moc"
