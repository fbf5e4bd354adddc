#include "recorder/screenrecorder.h"

#include "recorder/screencapturethread.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>

#include <algorithm>

CScreenRecorder::CScreenRecorder(QObject *parent) : QObject(parent)
{
  m_grabTimer.setInterval(GrabIntervalMs);
  connect(&m_grabTimer, &QTimer::timeout, this, &CScreenRecorder::onGrabTick);
}

CScreenRecorder::~CScreenRecorder()
{
  Shutdown();
}

QImage CScreenRecorder::grabPrimaryScreen()
{
  // These platforms show nothing: their "screen" is a black canvas with the
  // program's own windows painted on it, which nobody sees.
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
    return QImage();
  QScreen *screen = QGuiApplication::primaryScreen();
  if (!screen)
    return QImage();
  // Window 0: the whole screen, in device pixels.
  const QPixmap pixmap = screen->grabWindow(0);
  return pixmap.isNull() ? QImage() : pixmap.toImage();
}

bool CScreenRecorder::canStart() const
{
  if (isRecording())
    return false;
  return std::none_of(m_stuck.begin(), m_stuck.end(), [](const auto &thread) { return thread->isRunning(); });
}

bool CScreenRecorder::isRecording() const
{
  return m_current && m_current->isRunning();
}

bool CScreenRecorder::Start()
{
  if (!canStart())
    return false;
  m_current.reset(); // a recording that ended by itself

  // The frame size is the screen's as grabbed, in pixels; this first picture
  // is also the first frame. Nothing grabbed: the recording writes nothing.
  const QImage first = grabPrimaryScreen();
  m_clock.start(); // frames are stamped from this first one
  m_current = std::make_unique<CScreenCaptureThread>(first.size());
  CScreenCaptureThread *thread = m_current.get();
  // The thread is the context: a queued notice of a thread already deleted is dropped with it.
  QPointer<CScreenRecorder> self(this);
  connect(thread, &QThread::finished, thread, [self, thread] {
    if (self)
      self->onThreadFinished(thread);
  });
  if (!first.isNull())
    thread->offerFrame(first, 0);
  thread->start();
  if (!first.isNull())
    m_grabTimer.start();
  emit recordingChanged();
  return true;
}

bool CScreenRecorder::Stop()
{
  if (!m_current)
    return true;
  m_grabTimer.stop();
  CScreenCaptureThread *thread = m_current.get();
  if (thread->isRunning()) {
    const qint64 time = sinceStart();
    thread->requestStop(thread->frameSize().isEmpty() ? QImage() : grabPrimaryScreen(), time);
  }
  const bool ended = thread->wait(QDeadlineTimer(StopWaitMs));
  if (ended)
    m_current.reset();
  else
    m_stuck.push_back(std::move(m_current)); // still in use by its thread
  emit recordingChanged();
  return ended;
}

void CScreenRecorder::Shutdown()
{
  if (isRecording())
    Stop();
  m_current.reset();
  for (auto &thread : m_stuck) {
    if (thread->wait(QDeadlineTimer(0)))
      continue;
    // It had its wait; the process's end takes it. Never deleted while its
    // thread may still use it.
    thread->disconnect();
    (void)thread.release();
  }
  m_stuck.clear();
}

void CScreenRecorder::onGrabTick()
{
  CScreenCaptureThread *thread = m_current.get();
  if (!thread || !thread->isRunning()) {
    m_grabTimer.stop();
    return;
  }
  if (thread->wantsFrame()) {
    const qint64 time = sinceStart();
    thread->offerFrame(grabPrimaryScreen(), time); // a null picture ends the recording
  }
}

qint64 CScreenRecorder::sinceStart() const
{
  return m_clock.nsecsElapsed() / 100;
}

void CScreenRecorder::onThreadFinished(CScreenCaptureThread *thread)
{
  if (m_current.get() == thread) {
    // Ended by itself (a failure): kept until the next Start or Stop.
    m_grabTimer.stop();
    emit recordingChanged();
    return;
  }
  const auto it = std::find_if(m_stuck.begin(), m_stuck.end(),
                               [thread](const auto &stuck) { return stuck.get() == thread; });
  if (it != m_stuck.end()) {
    (*it)->wait(); // finished is emitted just before the thread's very end
    m_stuck.erase(it);
    emit recordingChanged();
  }
}
