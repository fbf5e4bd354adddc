#pragma once
// CScreenCaptureThread: one recording of the primary screen into
// "output.wmv" in the current folder. The thread announces its start in the
// console, opens the file, and then writes every frame it is handed with the
// time it was taken, so that the video lasts as long as the recording did,
// until a stop request: the frame after the request is the last, and the
// file is finalized. Any failure
// (file not writable, a frame that cannot be taken or written) ends the
// recording without a word; a started file keeps the frames written so far.
//
// Frames come from the user-interface thread, the only one allowed to grab
// the screen (CScreenRecorder grabs on a timer). They pass through a one-frame
// mailbox: the grabber offers a frame only while the mailbox is empty, so the
// user-interface thread never waits for the encoder and at most one frame
// waits in memory, and a slow encoder simply gets fewer frames.
//
// Owner: CScreenRecorder, which keeps the object until its thread has ended.
// Thread: created and destroyed on the user-interface thread; run() and the
// encoder live on the recorder's own thread; wantsFrame(), offerFrame() and
// requestStop() are safe from any thread.

#include <QImage>
#include <QMutex>
#include <QSize>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <optional>

class CScreenCaptureThread : public QThread
{
  Q_OBJECT

public:
  static constexpr int FramesPerSecond = 20;          // nominal rate in the file
  static constexpr qint64 FrameDuration = 500000;     // 100 ns units: 50 ms, one nominal frame
  static constexpr int AverageBitRate = 800000;       // bits per second
  static constexpr const char *OutputFileName = "output.wmv";

  // `frameSize`: the primary screen's size in pixels, read by the caller when
  // the recording starts; an empty size means the screen cannot be captured,
  // and the thread then records nothing.
  explicit CScreenCaptureThread(QSize frameSize, QObject *parent = nullptr);
  ~CScreenCaptureThread() override;

  QSize frameSize() const { return m_frameSize; }
  // 1 from the start of run() until the stop request is seen.
  int recording() const { return m_recording.load(); }
  // Frames written to the file so far.
  int framesWritten() const { return m_framesWritten.load(); }

  // True while the recording waits for its next frame to be offered.
  bool wantsFrame() const;
  // Hands over the next frame, taken `time` after the recording's first
  // (100 ns units); a null image stands for a capture that failed and ends
  // the recording. Ignored when no frame is wanted.
  void offerFrame(const QImage &frame, qint64 time);
  // The stop request. `lastFrame` (may be null), taken at `time`, replaces a
  // frame still waiting and is written as the last one; without either, the
  // file is finalized with what it has.
  void requestStop(const QImage &lastFrame = QImage(), qint64 time = 0);

protected:
  void run() override;

private:
  struct Frame
  {
    QImage image;
    qint64 time = 0; // 100 ns units since the first frame
  };
  // Waits for a frame or the stop request. Returns the frame, if one was
  // there, and whether the stop was requested.
  std::optional<Frame> nextFrame(bool *stopRequested);

  const QSize m_frameSize;
  std::atomic<int> m_recording{0};
  std::atomic<int> m_framesWritten{0};

  mutable QMutex m_mailboxMutex;
  QWaitCondition m_mailboxChanged;
  std::optional<Frame> m_mailbox;  // guarded by m_mailboxMutex
  bool m_stopRequested = false;    // guarded by m_mailboxMutex
  bool m_ended = false;            // guarded by m_mailboxMutex: takes no more frames
};
