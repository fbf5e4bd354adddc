#pragma once
// CScreenRecorder: starts and stops the screen recording, one at a time.
// Start makes a CScreenCaptureThread for the primary screen; while it runs,
// a 50 ms timer grabs the screen and offers the picture to the thread, with
// the time it was taken (Qt grabs the screen only on the user-interface
// thread, so the grabbing stays here and the encoding goes to the thread). Stop asks the thread to end
// with one last picture, waits up to 5000 ms for it, and discards it.
//
// A recorder that does not end in time is kept, never deleted under its
// thread, and discarded once its thread has ended; until then no new
// recording starts, since both would write the same file.
//
// Owner: the application. Thread: user-interface thread only.

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

class CScreenCaptureThread;

class CScreenRecorder : public QObject
{
  Q_OBJECT

public:
  static constexpr int GrabIntervalMs = 50;
  static constexpr int StopWaitMs = 5000;

  explicit CScreenRecorder(QObject *parent = nullptr);
  // Shutdown().
  ~CScreenRecorder() override;

  // Command 33313: starts a recording unless one runs. Returns false when it
  // did nothing. A screen that cannot be captured gives a recording that
  // ends at once and writes nothing.
  bool Start();
  // Command 33314: stops the running recording (see the class comment).
  // Returns true when its thread ended within the wait.
  bool Stop();
  // Application exit: stops the recording so that its file is finalized.
  // A recorder that still does not end is left to the process's end.
  void Shutdown();

  // Whether Start would start a recording: no recorder thread is alive.
  bool canStart() const;
  // Whether a recording runs that Stop can stop.
  bool isRecording() const;
  // The running (or last, not yet discarded) recording; nullptr when none.
  CScreenCaptureThread *current() const { return m_current.get(); }
  // Recorders that did not end within the wait and are still kept.
  int stuckRecorders() const { return int(m_stuck.size()); }

  // The primary screen as it is now; null when it cannot be captured (no
  // screen, a platform that cannot grab it, or one without a display, such
  // as offscreen).
  static QImage grabPrimaryScreen();

signals:
  // A recording started or ended: the commands' states changed.
  void recordingChanged();

private:
  void onGrabTick();
  void onThreadFinished(CScreenCaptureThread *thread);
  // 100 ns units since the recording's first frame was taken.
  qint64 sinceStart() const;

  std::unique_ptr<CScreenCaptureThread> m_current;
  std::vector<std::unique_ptr<CScreenCaptureThread>> m_stuck;
  QTimer m_grabTimer;
  QElapsedTimer m_clock;
};
