// Prints, in the composed program:
//  - tab switch to a document never shown, until its page shows the document
//    and answers (it takes keys), median and p95: over 11 documents each
//    shown a second after the one before (a glance at each; the page made
//    ahead is ready), and over 11 more shown back to back;
//  - tab switch to a document already shown (frozen while hidden), until
//    its page answers, median and p95 over 40 switches;
//  - memory (PSS of the program and the engine's processes) with one
//    document shown, and once all were shown and the hidden ones froze;
//  - CPU then, while nothing happens;
//  - memory once the hidden pages were put away (as after long hidden), and
//    tab switch to a document put away, until its page answers again;
//  - a 50 MB text of 800,000 lines: the longest the window's event loop was
//    held (it cannot answer input for that long) from the open until the
//    page shows the text, the time until then, and Save.
// Run: build/bench/bench_tabswitch   (offscreen unless QT_QPA_PLATFORM is set;
// SKIP_BIG=1 leaves out the 50 MB part)
#include "benchutil.h"
#include "app/zarnikeditapp.h"
#include "core/engineflags.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "shell/mainframe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

using Bench::waitFor;

// Until the page runs a script and answers.
bool pageAnswers(CCodeEditor *editor, int timeoutMs)
{
  bool answered = false;
  editor->page()->runJavaScript(QStringLiteral("typeof editor !== 'undefined' && editor.isFocused()"),
                                [&answered](const QVariant &) { answered = true; });
  return waitFor([&] { return answered; }, timeoutMs);
}

using Bench::percentile;

bool writeText(const QString &path, qint64 size, const QByteArray &line)
{
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    return false;
  QByteArray block;
  while (block.size() < (1 << 20))
    block += line;
  while (f.size() < size)
    f.write(block.left(int(std::min<qint64>(block.size(), size - f.size()))));
  return true;
}

} // namespace

int main(int argc, char **argv)
{
  QTemporaryDir home;
  Bench::prepareHeadless(argv[0], home.path());
  PrepareWebEngineFlags();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  CZarnikEditApp app(argc, argv);
  CZarnikEditApp::useSoftwareSceneWithoutGpu();
  app.setQuitOnLastWindowClosed(false);
  app.documentServices().saveQuestion = [](QWidget *, const QString &) { return CZarnikEditDoc::AnswerNo; };

  constexpr int kDocuments = 23;
  constexpr int kGlanced = 11; // the first shown after a pause, the rest back to back
  QStringList files;
  for (int i = 0; i < kDocuments; ++i) {
    files << home.filePath(QStringLiteral("part%1.js").arg(i));
    if (!writeText(files.last(), 24 * 1024, "function f(a, b) { return a + b * 2; } // filler for the line\n"))
      return 1;
  }
  if (!app.InitInstance(files))
    return 1;
  CMainFrame *frame = app.mainFrame();
  frame->resize(1280, 860); // a desktop window's size, whatever the platform gives
  QList<CZarnikEditDoc *> docs;
  for (CZarnikEditDoc *doc : CZarnikEditDoc::allDocuments())
    if (doc->view() && files.contains(doc->pathName()))
      docs << doc;
  if (docs.size() != kDocuments || !waitFor([&] { return docs.last()->editor()->isLoaded(); }, 60000)) {
    std::printf("the documents did not open\n");
    return 1;
  }

  // Memory with the last one shown, once the page made ahead rests.
  waitFor([] { return false; }, 4000);
  const Bench::PssSplit oneShown = Bench::pssSplit();
  const double pssOneShown = oneShown.total();

  // Shows `doc` until its page shows the document and answers: the time in
  // ms, or -1.
  const auto showUntilAnswered = [frame](CZarnikEditDoc *doc) {
    QElapsedTimer t;
    t.start();
    frame->ActivateFrameOf(doc->view());
    if (!waitFor([&] { return doc->editor()->isLoaded(); }, 30000) || !pageAnswers(doc->editor(), 30000))
      return -1.0;
    return t.nsecsElapsed() / 1e6;
  };

  std::vector<double> glanced, first;
  for (CZarnikEditDoc *doc : docs) {
    if (doc->editor()->isPageStarted())
      continue;
    const bool glance = glanced.size() < kGlanced;
    if (glance)
      waitFor([] { return false; }, 1000);
    const double ms = showUntilAnswered(doc);
    if (ms < 0) {
      std::printf("  a document did not load\n");
      return 1;
    }
    (glance ? glanced : first).push_back(ms);
  }
  if (!glanced.empty())
    std::printf("tab switch to a document never shown, a second after the last, until its page answers: "
                "median %.0f ms, p95 %.0f ms (%zu)\n",
                percentile(glanced, 0.5), percentile(glanced, 0.95), glanced.size());
  if (!first.empty())
    std::printf("tab switch to a document never shown, back to back, until its page answers: "
                "median %.0f ms, p95 %.0f ms (%zu)\n",
                percentile(first, 0.5), percentile(first, 0.95), first.size());

  std::vector<double> again;
  for (int i = 0; i < 40; ++i) {
    CZarnikEditDoc *doc = docs.at((i * 5) % docs.size());
    if (i % 10 == 0)
      waitFor([] { return false; }, 3500); // hidden pages freeze meanwhile
    QElapsedTimer t;
    t.start();
    frame->ActivateFrameOf(doc->view());
    if (!pageAnswers(doc->editor(), 30000)) {
      std::printf("  a shown document did not answer\n");
      return 1;
    }
    again.push_back(t.nsecsElapsed() / 1e6);
  }
  std::printf("tab switch to a document already shown, until its page answers: median %.0f ms, p95 %.0f ms (%zu)\n",
              percentile(again, 0.5), percentile(again, 0.95), again.size());

  waitFor([] { return false; }, 4000); // every hidden page frozen
  const Bench::PssSplit allShown = Bench::pssSplit();
  const double pssAllShown = allShown.total();
  std::printf("memory: %.0f MB PSS with one document shown (%s), %.0f MB once all %d were shown (hidden ones "
              "frozen; %s): %.1f MB for each further document shown\n",
              pssOneShown, qPrintable(Bench::describe(oneShown)), pssAllShown, kDocuments,
              qPrintable(Bench::describe(allShown)), (pssAllShown - pssOneShown) / (kDocuments - 1));
  // Counted once the script engine's collection after the switches is over
  // (a third of a second of CPU, once, up to some 15 s after the last), in
  // an event loop of its own: waitFor's polling would be counted.
  const auto rest = [](int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
  };
  rest(15000);
  const qint64 ticksBefore = Bench::totalCpuTicks();
  rest(5000);
  std::printf("CPU with all %d shown once, nothing happening: %.1f %% of a core\n", kDocuments,
              double(Bench::totalCpuTicks() - ticksBefore) * 100.0 / (5.0 * sysconf(_SC_CLK_TCK)));

  // Pages put away: each one hidden from now on goes a second after its hide
  // (ten minutes in use).
  CCodeEditor::setPutAwayDelay(1000);
  for (CZarnikEditDoc *doc : docs) {
    frame->ActivateFrameOf(doc->view());
    if (!pageAnswers(doc->editor(), 30000)) {
      std::printf("  a shown document did not answer\n");
      return 1;
    }
  }
  const auto hiddenAway = [&] {
    return std::all_of(docs.begin(), docs.end() - 1, [](CZarnikEditDoc *doc) { return doc->editor()->isPageAway(); });
  };
  if (!waitFor(hiddenAway, 120000)) {
    std::printf("the hidden pages were not put away\n");
    return 1;
  }
  // The engine lets the pages' memory go at its next collection, some 10 s
  // later.
  rest(15000);
  const Bench::PssSplit away = Bench::pssSplit();
  std::printf("memory once the %d hidden were put away: %.0f MB (%s): %.1f MB for each further document\n",
              kDocuments - 1, away.total(), qPrintable(Bench::describe(away)),
              (away.total() - pssOneShown) / (kDocuments - 1));
  std::vector<double> back;
  for (int i = 0; i < 10; ++i) {
    CZarnikEditDoc *doc = docs.at(i * 2);
    waitFor(hiddenAway, 30000); // the one shown before is put away meanwhile
    const double ms = showUntilAnswered(doc);
    if (ms < 0) {
      std::printf("  a document put away did not come back\n");
      return 1;
    }
    back.push_back(ms);
    frame->ActivateFrameOf(docs.last()->view());
  }
  std::printf("tab switch to a document put away, until its page answers: median %.0f ms, p95 %.0f ms (%zu)\n",
              percentile(back, 0.5), percentile(back, 0.95), back.size());

  if (qEnvironmentVariableIntValue("SKIP_BIG") != 1) {
    const QString big = home.filePath(QStringLiteral("big.txt"));
    // 800,000 lines of 64 bytes: 50 MB.
    if (!writeText(big, 800000LL * 64, QByteArray("plain text line that fills sixty-four bytes of the file ....\n").left(63) + '\n'))
      return 1;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer beat;
    QStringList holds; // each hold over 100 ms: when it ended, how long it was
    QObject::connect(&beat, &QTimer::timeout, &beat, [&] {
      const qint64 now = clock.elapsed();
      longest = std::max(longest, now - last);
      if (now - last > 100)
        holds << QStringLiteral("%1 ms at %2 s").arg(now - last).arg(now / 1000.0, 0, 'f', 2);
      last = now;
    });
    clock.start();
    beat.start(10);
    auto *doc = qobject_cast<CZarnikEditDoc *>(app.OpenDocumentFile(big));
    const qint64 opened = clock.elapsed();
    longest = std::max(longest, opened);
    last = opened;
    const bool loaded = doc && waitFor([&] { return doc->editor()->isLoaded(); }, 120000)
                        && pageAnswers(doc->editor(), 60000);
    beat.stop();
    std::printf("50 MB, 800,000 lines: %s after %.1f s; the event loop was held at most %lld ms (the open itself %lld ms)\n",
                loaded ? "editable" : "NOT editable", clock.elapsed() / 1000.0, longest, opened);
    if (!holds.isEmpty())
      std::printf("  holds over 100 ms: %s\n", qPrintable(holds.join(QStringLiteral(", "))));
    if (loaded) {
      doc->editor()->AppendText(QStringLiteral("x"));
      waitFor([&] { return doc->isModified(); }, 30000);
      QElapsedTimer save;
      save.start();
      std::optional<bool> saved;
      doc->DoFileSave([&saved](bool ok) { saved = ok; });
      waitFor([&] { return saved.has_value(); }, 300000);
      std::printf("50 MB Save: %s in %.1f s\n", saved.value_or(false) ? "saved" : "FAILED", save.nsecsElapsed() / 1e9);

      // Reload (as after a change on disk): until the host's copy has the
      // page's text again, and the longest hold meanwhile.
      doc->editor()->AppendText(QStringLiteral("y"));
      // The copy's last line, not its whole text: joining 50 MB on every
      // look would itself hold the loop.
      const auto endsWithY = [&] {
        const ShadowText content = doc->editor()->shadowSnapshot().content;
        return content.line(content.lineCount() - 1).endsWith(QLatin1Char('y'));
      };
      waitFor(endsWithY, 60000);
      holds.clear();
      longest = 0;
      clock.restart();
      last = 0;
      beat.start(10);
      doc->editor()->Reload();
      const bool reloaded =
        waitFor([&] { return !endsWithY(); }, 120000);
      beat.stop();
      std::printf("50 MB Reload: %s after %.1f s; the event loop was held at most %lld ms\n",
                  reloaded ? "in step" : "NOT in step", clock.elapsed() / 1000.0, longest);
      if (!holds.isEmpty())
        std::printf("  holds over 100 ms: %s\n", qPrintable(holds.join(QStringLiteral(", "))));
    }
  }

  frame->close();
  app.ExitInstance();
  return 0;
}
