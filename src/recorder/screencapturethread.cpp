/*
 * Records frames on a worker thread that sleeps until the mailbox holds a frame or a stop is
 * requested. Offering, stopping and fetching all take the same mutex, and each change wakes the
 * worker. run() opens the file, writes until a stop or a failed write, then finalizes it and
 * closes the mailbox for good.
 */
#include "recorder/screencapturethread.h"

#include "core/console.h"
#include "recorder/wmvwriter.h"

#include <QDir>
#include <QMutexLocker>

CScreenCaptureThread::CScreenCaptureThread(QSize frameSize, QObject *parent)
  : QThread(parent), m_frameSize(frameSize)
{
}

CScreenCaptureThread::~CScreenCaptureThread()
{
  // The owner deletes only ended recorders; should one still run, finish it
  // rather than pull the object from under its thread.
  if (isRunning()) {
    requestStop();
    wait();
  }
}

bool CScreenCaptureThread::wantsFrame() const
{
  QMutexLocker lock(&m_mailboxMutex);
  return !m_ended && !m_stopRequested && !m_mailbox;
}

void CScreenCaptureThread::offerFrame(const QImage &frame, qint64 time)
{
  QMutexLocker lock(&m_mailboxMutex);
  // Tested again under the lock, since things may have changed after wantsFrame() returned.
  if (m_ended || m_stopRequested || m_mailbox)
    return;
  m_mailbox = Frame{frame, time};
  m_mailboxChanged.wakeAll();
}

void CScreenCaptureThread::requestStop(const QImage &lastFrame, qint64 time)
{
  QMutexLocker lock(&m_mailboxMutex);
  if (m_ended)
    return;
  // The flag stays set, so a request made before run() reaches its loop is not lost.
  m_stopRequested = true;
  if (!lastFrame.isNull())
    m_mailbox = Frame{lastFrame, time};
  m_mailboxChanged.wakeAll();
}

std::optional<CScreenCaptureThread::Frame> CScreenCaptureThread::nextFrame(bool *stopRequested)
{
  QMutexLocker lock(&m_mailboxMutex);
  // The condition is tested again after each wake-up, because a wait can also end without cause.
  while (!m_mailbox && !m_stopRequested)
    m_mailboxChanged.wait(&m_mailboxMutex);
  *stopRequested = m_stopRequested;
  std::optional<Frame> frame;
  // The swap empties the mailbox, so wantsFrame() can be true again while this frame is being
  // encoded.
  frame.swap(m_mailbox);
  return frame;
}

void CScreenCaptureThread::run()
{
  PostConsoleText(QStringLiteral("Capture process startted."), ConsoleBlack);
  m_recording.store(1);

  CWmvWriter writer;
  const QString path = QDir::current().absoluteFilePath(QString::fromLatin1(OutputFileName));
  if (!m_frameSize.isEmpty() && writer.open(path, {m_frameSize, FramesPerSecond, AverageBitRate})) {
    while (m_recording.load() == 1) {
      bool stopRequested = false;
      const std::optional<Frame> frame = nextFrame(&stopRequested);
      if (stopRequested) {
        // Ends the loop only after this pass, so a frame that came with the request is still
        // written.
        m_recording.store(0);
        PostConsoleText(QStringLiteral("Capture Process is stopping..\n"), ConsoleBlack);
      }
      // With the request comes the screen as it was then: the last frame.
      if (frame) {
        // A frame taken 1.5 s into the recording has time 15000000; its duration is the nominal
        // 500000 whatever the gap to the next.
        if (!writer.writeFrame(frame->image, frame->time, FrameDuration))
          break;
        m_framesWritten.fetch_add(1);
      }
    }
    writer.finalize();
  }

  m_recording.store(0);
  // Reached on failure too. A frame accepted during finalizing is dropped here, and m_ended
  // refuses later ones.
  QMutexLocker lock(&m_mailboxMutex);
  m_ended = true;
  m_mailbox.reset();
}
