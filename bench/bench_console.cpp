// Console throughput: how fast the output pane's console takes a flood of
// output, and how long the user-interface thread stays blocked meanwhile.
//
//   bench_console [chunks] [chunkBytes]     (default 100000 x 500 = 50 MB)
//
// Scenarios:
//  1. a producer thread posts chunks as fast as it can (like the runner's
//     MSG_SHELL_OUTPUT), the console inserts them; a 5 ms timer on the UI
//     thread measures the longest stall;
//  2. the same chunks appended one insert per chunk (no coalescing), for
//     comparison, on a tenth of the volume;
//  3. one very long line (10 MB without a break).
#include "run/messagewnd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {
const QEvent::Type ChunkEvent = static_cast<QEvent::Type>(QEvent::User + 77);

class Chunk : public QEvent
{
public:
  Chunk(QString text, int colour) : QEvent(ChunkEvent), text(std::move(text)), colour(colour) {}
  QString text;
  int colour;
};

class Receiver : public QObject
{
public:
  explicit Receiver(CMessageWnd *console) : m_console(console) {}
  bool event(QEvent *event) override
  {
    if (event->type() != ChunkEvent)
      return QObject::event(event);
    auto *chunk = static_cast<Chunk *>(event);
    m_console->appendConsoleText(chunk->text, chunk->colour);
    ++received;
    return true;
  }
  int received = 0;

private:
  CMessageWnd *m_console;
};

QString makeChunk(int index, int bytes)
{
  QString line = QStringLiteral("out %1: ").arg(index);
  while (line.size() < bytes - 1)
    line += QStringLiteral("lorem ipsum dolor sit amet ");
  line.truncate(bytes - 1);
  line += QLatin1Char('\n');
  return line;
}

struct StallMeter
{
  QTimer timer;
  QElapsedTimer clock;
  qint64 last = 0;
  qint64 worst = 0;
  void start()
  {
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, &timer, [this] {
      const qint64 now = clock.elapsed();
      worst = qMax(worst, now - last);
      last = now;
    });
    clock.start();
    timer.start();
  }
};

double mb(qint64 chars) { return double(chars) / (1024.0 * 1024.0); }

// CPU time of this process in ms: on a loaded machine the wall-clock figures
// include time spent waiting for a core.
qint64 cpuMs()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

double loadAverage()
{
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}
} // namespace

int main(int argc, char **argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int chunks = argc > 1 ? atoi(argv[1]) : 100000;
  const int chunkBytes = argc > 2 ? atoi(argv[2]) : 500;

  std::vector<QString> texts;
  texts.reserve(chunks);
  for (int i = 0; i < chunks; ++i)
    texts.push_back(makeChunk(i, chunkBytes));
  const qint64 totalChars = qint64(chunks) * chunkBytes;

  // 1. Flood through posted events.
  {
    CMessageWnd console;
    console.resize(900, 300);
    console.show();
    Receiver receiver(&console);
    int batches = 0;
    QObject::connect(&console, &CMessageWnd::textShown, &console, [&batches] { ++batches; });
    StallMeter stall;
    stall.start();
    QElapsedTimer clock;
    clock.start();
    const qint64 cpuStart = cpuMs();
    QThread *producer = QThread::create([&] {
      for (int i = 0; i < chunks; ++i)
        QCoreApplication::postEvent(&receiver, new Chunk(texts[size_t(i)], i % 10 == 0 ? ConsoleRed : ConsoleBlue));
    });
    producer->start();
    while (receiver.received < chunks || console.hasPendingText())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const qint64 elapsed = clock.elapsed();
    producer->wait();
    delete producer;
    std::printf("load average %.1f\n", loadAverage());
    std::printf("flood:     %d chunks, %.1f MB in %lld ms wall, %lld ms CPU (%.1f MB/s wall), %d inserts, "
                "longest UI stall %lld ms, %d lines\n",
                chunks, mb(totalChars), elapsed, cpuMs() - cpuStart, mb(totalChars) * 1000.0 / qMax<qint64>(1, elapsed),
                batches, stall.worst, console.document()->blockCount());
    if (console.document()->characterCount() - 1 != totalChars)
      std::printf("  MISMATCH: %lld characters in the console\n", qint64(console.document()->characterCount() - 1));
    QElapsedTimer clearClock;
    clearClock.start();
    console.clearConsole();
    std::printf("clear:     %lld ms\n", clearClock.elapsed());
  }

  // 2. One insert per chunk, a tenth of the volume.
  {
    CMessageWnd console;
    console.resize(900, 300);
    console.show();
    const int few = qMax(1, chunks / 10);
    QElapsedTimer clock;
    clock.start();
    const qint64 cpuStart = cpuMs();
    for (int i = 0; i < few; ++i) {
      console.appendConsoleText(texts[size_t(i)], i % 10 == 0 ? ConsoleRed : ConsoleBlue);
      console.flushPendingText();
    }
    const qint64 elapsed = clock.elapsed();
    std::printf("unbatched: %d chunks, %.1f MB in %lld ms wall, %lld ms CPU\n", few, mb(qint64(few) * chunkBytes),
                elapsed, cpuMs() - cpuStart);
  }

  // 3. A 10 MB line.
  {
    CMessageWnd console;
    console.resize(900, 300);
    console.show();
    StallMeter stall;
    stall.start();
    const QString line(10 * 1024 * 1024, QLatin1Char('x'));
    QElapsedTimer clock;
    clock.start();
    const qint64 cpuStart = cpuMs();
    console.appendConsoleText(line, ConsoleBlue);
    while (console.hasPendingText())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    std::printf("long line: 10 MB in %lld ms wall, %lld ms CPU, longest UI stall %lld ms\n", clock.elapsed(),
                cpuMs() - cpuStart, stall.worst);
  }
  return 0;
}
