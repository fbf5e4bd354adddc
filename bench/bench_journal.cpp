// Prints what journalling a 10 MB document costs on this machine:
//  - the time the user-interface thread spends per entry (taking the
//    shadow's lines) and the writer thread's time (join, encode, checksum,
//    write, sync, rename);
//  - the longest stall of the user-interface thread, measured by a 1 ms
//    timer, over typing, the quiet period, the entry's write and the next
//    change (whose first edit of the shared lines copies their list), next
//    to the same edits without a journal.
// Run: build/bench/bench_journal   (offscreen unless QT_QPA_PLATFORM is set)
#include "benchutil.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "journal/crashjournal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

using Bench::waitFor;

// The longest gap between two ticks of a 1 ms timer on this thread.
class StallProbe : public QObject
{
public:
  StallProbe()
  {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
      const qint64 now = m_clock.nsecsElapsed();
      m_longest = std::max(m_longest, now - m_last);
      m_last = now;
    });
  }
  void start()
  {
    m_longest = 0;
    m_clock.start();
    m_last = 0;
    m_timer.start(1);
  }
  double stop()
  {
    m_timer.stop();
    return m_longest / 1e6;
  }

private:
  QTimer m_timer;
  QElapsedTimer m_clock;
  qint64 m_last = 0;
  qint64 m_longest = 0;
};

} // namespace

int main(int argc, char **argv)
{
  Bench::prepareHeadless(argv[0]);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QTemporaryDir dir;

  const QString path = dir.filePath(QStringLiteral("ten.js"));
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
      return 1;
    const QByteArray line = "function f(a, b) { return a + b * 2; } // some text to fill the line\n";
    for (qint64 written = 0; written < (10 << 20); written += line.size())
      f.write(line);
  }
  CZarnikEditDoc doc;
  CZarnikEditView view(&doc);
  view.resize(800, 600);
  doc.OnOpenDocument(path);
  view.show();
  CCodeEditor *editor = view.GetEditor();
  if (!waitFor([&] { return editor->isLoaded(); }, 120000)) {
    std::printf("the 10 MB document did not load\n");
    return 1;
  }
  waitFor([] { return false; }, 2000); // let the page settle

  // The same edits without a journal: what the page's own traffic costs.
  StallProbe baseline;
  double baselineStall = 0;
  for (int round = 0; round < 3; ++round) {
    baseline.start();
    editor->AppendText(QStringLiteral("x"));
    waitFor([] { return false; }, CCrashJournal::kQuietMs + 300);
    editor->AppendText(QStringLiteral("y"));
    waitFor([] { return false; }, 300);
    baselineStall = std::max(baselineStall, baseline.stop());
  }
  std::printf("the same edits without a journal: longest ui stall %.2f ms\n", baselineStall);

  CCrashJournal journal(nullptr, dir.filePath(QStringLiteral("journal")));
  if (!journal.start())
    return 1;
  journal.track(&doc);

  std::printf("journalling a 10 MB document (%d rounds):\n", 5);
  StallProbe probe;
  double worstStall = 0;
  for (int round = 0; round < 5; ++round) {
    int written = 0;
    QMetaObject::Connection c = QObject::connect(&journal, &CCrashJournal::entryWritten, [&] { ++written; });
    probe.start();
    // Typing, the quiet period, the write, then the next change.
    editor->AppendText(QStringLiteral("x"));
    waitFor([&] { return written > 0; }, 30000);
    editor->AppendText(QStringLiteral("y"));
    waitFor([] { return false; }, 300);
    const double stall = probe.stop();
    QObject::disconnect(c);
    worstStall = std::max(worstStall, stall);
    std::printf("  round %d: ui %6.2f ms, writer %7.1f ms, longest ui stall %6.2f ms%s\n", round + 1,
                journal.lastUiMicros() / 1000.0, journal.lastWriterMicros() / 1000.0, stall,
                written ? "" : " (no entry written!)");
  }
  std::printf("longest ui stall over all rounds: %.2f ms (target < 16 ms)\n", worstStall);
  journal.shutdown();
  return 0;
}
