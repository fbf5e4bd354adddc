#include "ui/promptframes.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QTimerEvent>
#include <QWidget>

namespace {

constexpr int kGatherMs = 5; // QQuickWidget's pause before it draws

void drawPendingFrame()
{
  QWidget *focus = QApplication::focusWidget();
  if (!focus || !focus->inherits("QQuickWidget"))
    return;
  if (const int timer = PendingFrameTimer(focus)) {
    // The widget takes its own timer's event as the time to draw, and
    // stops that timer: the frame is drawn once.
    QTimerEvent due(timer);
    QCoreApplication::sendEvent(focus, &due);
  }
}

} // namespace

int PendingFrameTimer(QObject *quickWidget)
{
  auto *dispatcher = QAbstractEventDispatcher::instance(quickWidget->thread());
  if (!dispatcher)
    return 0;
  const auto timers = dispatcher->registeredTimers(quickWidget);
  for (const QAbstractEventDispatcher::TimerInfo &timer : timers)
    if (timer.interval == kGatherMs && timer.timerType == Qt::PreciseTimer)
      return timer.timerId;
  return 0;
}

void DrawFocusedFramesPromptly()
{
  static bool started = false;
  auto *dispatcher = QAbstractEventDispatcher::instance(qApp->thread());
  if (started || !dispatcher)
    return;
  started = true;
  // Emitted when every event that was waiting has been handled, before the
  // loop sleeps: the frame and whatever came with it are all in.
  QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, qApp, &drawPendingFrame);
}
