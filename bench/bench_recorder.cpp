// Screen recorder load: what a frame costs and how busy the processor is
// while recording. Needs a real X server (run it under xvfb-run).
//
//   bench_recorder [seconds]     (default 10)
//
// Scenarios, with a window on screen whose content changes every 20 ms:
//  1. per frame: grabbing the screen (user-interface thread) and encoding
//     it (the recorder's thread), each timed alone over 40 frames;
//  2. a real recording through CScreenRecorder for the given time: frames
//     written per second, the process's processor time per second of
//     recording, and the user-interface thread's share of it.
// The X server's own work for the grabs is not in these figures.
#include "recorder/screencapturethread.h"
#include "recorder/screenrecorder.h"
#include "recorder/wmvwriter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

// A bar sweeping across a 600 x 400 window, repainted every 20 ms.
class MovingBar : public QWidget
{
public:
  MovingBar()
  {
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, [this] {
      m_x = (m_x + 7) % width();
      update();
    });
    m_timer.start();
  }

protected:
  void paintEvent(QPaintEvent *) override
  {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(m_x, 0, 40, height(), Qt::darkGreen);
    p.drawText(20, 30, QString::number(m_x));
  }

private:
  QTimer m_timer;
  int m_x = 0;
};

double cpuSeconds(int who)
{
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void spin(int ms)
{
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
  // The encoder module sits in the build folder, above this program's.
  if (qEnvironmentVariableIsEmpty("ZARNIK_APP_DIR"))
    qputenv("ZARNIK_APP_DIR", QFile::encodeName(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath() + QStringLiteral("/..")));
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 10;
  if (CScreenRecorder::grabPrimaryScreen().isNull()) {
    std::fprintf(stderr, "this platform (%s) cannot capture the screen\n", qPrintable(app.platformName()));
    return 1;
  }
  MovingBar window;
  window.setGeometry(100, 100, 600, 400);
  window.show();
  spin(500);

  QTemporaryDir dir;
  QDir::setCurrent(dir.path());
  const QImage first = CScreenRecorder::grabPrimaryScreen();
  std::printf("screen %d x %d, platform %s\n", first.width(), first.height(), qPrintable(app.platformName()));

  // 1. One frame's parts, one after the other as in a recording.
  const int frames = 40;
  CWmvWriter writer;
  if (!writer.open(dir.filePath(QStringLiteral("bench.wmv")), {first.size(), 20, 800000}))
    return 1;
  QElapsedTimer timer;
  QList<qint64> grabNs;
  double grabCpu = 0;
  qint64 encodeNs = 0;
  for (int i = 0; i < frames; ++i) {
    const double cpu0 = cpuSeconds(RUSAGE_THREAD);
    timer.start();
    const QImage frame = CScreenRecorder::grabPrimaryScreen();
    grabNs.append(timer.nsecsElapsed());
    grabCpu += cpuSeconds(RUSAGE_THREAD) - cpu0;
    timer.start();
    if (!writer.writeFrame(frame, i * CScreenCaptureThread::FrameDuration, CScreenCaptureThread::FrameDuration))
      return 1;
    encodeNs += timer.nsecsElapsed();
    spin(20); // let the bar move
  }
  writer.finalize();
  std::sort(grabNs.begin(), grabNs.end());
  std::printf("grab   %6.1f ms per frame waited (median; slowest %.1f), %.1f ms of it processor time "
              "(user-interface thread; the rest is the X server's)\n",
              grabNs.at(frames / 2) / 1e6, grabNs.last() / 1e6, 1000 * grabCpu / frames);
  std::printf("encode %6.1f ms per frame (recorder thread)\n", encodeNs / 1e6 / frames);

  // 2. A recording.
  CScreenRecorder recorder;
  const double process0 = cpuSeconds(RUSAGE_SELF);
  const double ui0 = cpuSeconds(RUSAGE_THREAD);
  timer.start();
  recorder.Start();
  spin(seconds * 1000);
  CScreenCaptureThread *thread = recorder.current();
  const int written = thread ? thread->framesWritten() : 0;
  const double wall = timer.nsecsElapsed() / 1e9;
  const double process = cpuSeconds(RUSAGE_SELF) - process0;
  const double ui = cpuSeconds(RUSAGE_THREAD) - ui0;
  recorder.Stop();
  std::printf("recording %.1f s: %d frames (%.1f per second)\n", wall, written, written / wall);
  std::printf("processor: %.0f%% of one core in all, %.0f%% on the user-interface thread\n", 100 * process / wall,
              100 * ui / wall);
  return 0;
}
