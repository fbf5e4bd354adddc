// Prints how long the user-interface thread stalls while the editor's jobs
// run: Save (a 2.4 MB one-line file and a 1 MB file), Find All and Replace
// All over 100 documents of 24 KB, each on a quiet page and on a busy one
// (the page's script loops for 3 s as the job starts). The stall is the
// longest lateness of a 1 ms timer on this thread.
// Run: build/bench/bench_editorjobs   (offscreen unless QT_QPA_PLATFORM is set)
#include "benchutil.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "search/findall.h"
#include "ui/messagebox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <memory>
#include <vector>

namespace {

using Bench::waitFor;

// The longest lateness of a 1 ms timer while it runs.
class StallMeter
{
public:
  // The handler reaches this meter through its captured pointer and the timer is a member, so the
  // connection ends with the meter and no tick can arrive after it is gone.
  StallMeter()
  {
    // The default coarse timer may shift its ticks by some percent, which would blur lateness
    // counted from a 1 ms interval.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      const qint64 now = m_clock.nsecsElapsed();
      // Lateness is the gap between ticks less the 1 ms that was due: ticks at 5 ms and 12 ms give
      // 7 - 1 = 6 ms.
      m_longest = std::max(m_longest, now - m_last - 1000000);
      m_last = now;
    });
  }
  void start()
  {
    m_longest = 0;
    m_clock.start();
    m_last = 0;
    m_timer.start();
  }
  void stop()
  {
    // The stall until now counts too.
    const qint64 now = m_clock.nsecsElapsed();
    // A block still under way has had no tick to record it, so the gap since the last tick is
    // added here before the timer stops.
    m_longest = std::max(m_longest, now - m_last - 1000000);
    m_timer.stop();
  }
  double longestMs() const { return m_longest / 1e6; }
  // Reads the live clock, which stop() leaves running, so report a meter straight after stopping
  // it.
  double elapsedMs() const { return m_clock.nsecsElapsed() / 1e6; }

private:
  QTimer m_timer;
  QElapsedTimer m_clock;
  qint64 m_last = 0;
  qint64 m_longest = 0;
};

// An open document with its view, shown in a window. Loading goes on after the constructor
// returns, so wait for the editor's isLoaded() before starting a job.
struct Doc
{
  std::unique_ptr<CZarnikEditDoc> doc = std::make_unique<CZarnikEditDoc>();
  std::unique_ptr<CZarnikEditView> view;
  explicit Doc(const QString &path)
  {
    view = std::make_unique<CZarnikEditView>(doc.get());
    view->resize(900, 700);
    doc->OnOpenDocument(path);
    view->show();
  }
  ~Doc()
  {
    // The view was given a bare pointer to the document, so it has to go first.
    view.reset();
    doc.reset();
  }
  CCodeEditor *editor() const { return view->GetEditor(); }
};

// Only posts the loop and returns, so the caller can start its job while the page is still held.
// Whatever the job needs from that page has to wait for the loop to end, which lengthens the
// elapsed time but should not stall this thread.
void busyLoop(CCodeEditor *editor)
{
  editor->PostScript(QStringLiteral("var t = Date.now(); while (Date.now() - t < 3000) {} 1"));
}

void report(const char *what, const StallMeter &meter)
{
  std::printf("  %-36s %8.0f ms; longest stall %6.1f ms\n", what, meter.elapsedMs(), meter.longestMs());
}

void benchSave(const QString &label, const QString &path)
{
  Doc d(path);
  if (!waitFor([&] { return d.editor()->isLoaded(); }, 120000)) {
    std::printf("  (%s did not load)\n", qPrintable(label));
    return;
  }
  // A condition that never holds makes this a plain pause, letting work left over from loading
  // settle before anything is measured.
  waitFor([] { return false; }, 1000);
  for (bool busy : {false, true}) {
    // Gives each round a fresh change to save.
    d.editor()->AppendText(QStringLiteral("x"));
    waitFor([] { return false; }, 500);
    if (busy)
      busyLoop(d.editor());
    StallMeter meter;
    meter.start();
    // Empty until the callback runs, which tells a save still under way from one that failed. No
    // answer within the two minutes is labelled FAILED as well.
    std::optional<bool> saved;
    d.doc->DoFileSave([&saved](bool ok) { saved = ok; });
    waitFor([&] { return saved.has_value(); }, 120000);
    meter.stop();
    const QString what = QStringLiteral("Save %1, %2 page%3").arg(label, busy ? QStringLiteral("busy") : QStringLiteral("quiet"),
                                                                    saved.value_or(false) ? QString() : QStringLiteral(" FAILED"));
    report(qPrintable(what), meter);
    // Lets the 3 s loop run out before the page is used again.
    waitFor([&] { return d.editor()->isResponsive(); }, 10000);
  }
}

void benchSearch(const QTemporaryDir &dir)
{
  std::vector<std::unique_ptr<Doc>> docs;
  QByteArray text;
  // Each line has 75 bytes and two hits, so the loop stops at 328 lines: 24,600 bytes and 656 hits
  // a document, 65,600 over all 100.
  while (text.size() < 24 * 1024)
    text += "function needle(a, b) { return a + b * 2; } // some text around the needle\n";
  for (int i = 0; i < 100; ++i) {
    const QString path = dir.filePath(QStringLiteral("doc%1.js").arg(i));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
      return;
    f.write(text);
    f.close();
    docs.push_back(std::make_unique<Doc>(path));
    CFindAll::instance()->attachEditor(docs.back()->editor());
  }
  if (!waitFor([&] {
        for (auto &d : docs)
          if (!d->editor()->isLoaded())
            return false;
        return true;
      }, 300000)) {
    std::printf("  (the 100 documents did not load)\n");
    return;
  }
  waitFor([] { return false; }, 2000);
  int rows = 0;
  QObject::connect(docs.front()->editor(), &CCodeEditor::findResultReady, [&rows] { ++rows; });
  for (bool busy : {false, true}) {
    if (busy)
      busyLoop(docs.at(50)->editor());
    StallMeter meter;
    meter.start();
    bool done = false;
    // Connected before the search starts so that its end can't be missed, and disconnected each
    // round because the handler writes to a flag local to that round.
    auto c = QObject::connect(CFindAll::instance(), &CFindAll::searchFinished, [&done] { done = true; });
    CFindAll::instance()->FindAllInDocuments(QStringLiteral("{\"needle\":\"needle\"}"));
    waitFor([&] { return done; }, 120000);
    QObject::disconnect(c);
    meter.stop();
    report(busy ? "Find All 100 x 24 KB, one busy page" : "Find All 100 x 24 KB, quiet pages", meter);
    waitFor([&] { return docs.at(50)->editor()->isResponsive(); }, 10000);
  }
  for (bool busy : {false, true}) {
    if (busy)
      busyLoop(docs.at(50)->editor());
    StallMeter meter;
    meter.start();
    bool done = false;
    auto c = QObject::connect(CFindAll::instance(), &CFindAll::searchFinished, [&done] { done = true; });
    // The quiet round turns needle into pin and the busy round turns it back, so both replace the
    // same number of hits. This depends on the quiet round running first.
    const QString options = busy ? QStringLiteral("{\"needle\":\"pin\",\"replacement\":\"needle\"}")
                                 : QStringLiteral("{\"needle\":\"needle\",\"replacement\":\"pin\"}");
    CFindAll::instance()->ReplaceAllInDocuments(options);
    waitFor([&] { return done; }, 300000);
    QObject::disconnect(c);
    meter.stop();
    report(busy ? "Replace All 100 x 24 KB, one busy" : "Replace All 100 x 24 KB, quiet", meter);
    waitFor([&] { return docs.at(50)->editor()->isResponsive(); }, 10000);
  }
}

} // namespace

int main(int argc, char **argv)
{
  QTemporaryDir home;
  // Has to come before QApplication, which reads QT_QPA_PLATFORM as it is built.
  Bench::prepareHeadless(argv[0], home.path());
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  // Nobody is there to answer a message, so it is printed and answered at once and the run goes
  // on.
  SetAppMessageResponder([](const QString &text) {
    std::printf("  message: %s\n", qPrintable(text));
    return 1;
  });
  QTemporaryDir dir;

  // Five copies of Ace's minified script on one line, and 1 MB of short lines.
  QFile ace(QStringLiteral(ZARNIK_SOURCE_DIR "/page/node_modules/ace-builds/src-min-noconflict/ace.js"));
  // If the script can't be read the file stays empty and its label shows 0.0 MB.
  QByteArray one = ace.open(QIODevice::ReadOnly) ? ace.readAll() : QByteArray();
  one.replace('\n', "");
  one.replace('\r', "");
  const QString oneLine = dir.filePath(QStringLiteral("oneline.js"));
  QFile f(oneLine);
  if (f.open(QIODevice::WriteOnly))
    f.write(one + one + one + one + one);
  // Closing flushes the buffered writes, so the size read for the label below is the full one.
  f.close();
  const QString lines = dir.filePath(QStringLiteral("lines.js"));
  QFile g(lines);
  if (g.open(QIODevice::WriteOnly))
    for (int i = 0; i < 16000; ++i)
      g.write("function f(a, b) { return a + b * 2; } // some text to fill the line\n");
  g.close();

  std::printf("stalls of the user-interface thread (1 ms timer lateness):\n");
  benchSave(QStringLiteral("%1 MB one line").arg(QFileInfo(oneLine).size() / 1e6, 0, 'f', 1), oneLine);
  // 16,000 lines of 69 bytes are 1,104,000 bytes, shown as 1.1 MB.
  benchSave(QStringLiteral("%1 MB lines").arg(QFileInfo(lines).size() / 1e6, 0, 'f', 1), lines);
  benchSearch(dir);
  return 0;
}
