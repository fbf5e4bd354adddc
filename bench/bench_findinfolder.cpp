// Prints the goal table of Find in Folder, beside ripgrep alone on the same
// tree with the same command line (its output read and thrown away), warm
// cache, best of three rounds:
//  - /usr/include, a word with thousands of hits, and a generated tree of
//    50,000 files: time until the first row is in the results page, and
//    until the search has ended with every row in it;
//  - 100,000 matches: the memory of the whole program (this process and
//    the engine's processes it started: the distinct physical pages they
//    hold, as measure-app's "uniq") before the search and once its rows
//    are in, and how long Stop takes until ripgrep is gone;
//  - while searching: how late a 1 ms timer of the window's thread fires.
//
// Run: build/bench/bench_findinfolder   (offscreen unless QT_QPA_PLATFORM is
// set; as root for "uniq", else PSS is printed in its place). The 50,000
// files are made in a temporary folder and removed at the end.
#include "benchutil.h"
#include "search/findinfolder.h"
#include "search/findresultwnd.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// Distinct physical pages resident in the tree, in MB; -1 when the kernel
// hides frame numbers (not root).
double uniqMb()
{
  QSet<quint64> frames;
  bool hidden = false;
  const qint64 page = sysconf(_SC_PAGESIZE);
  for (const QString &pid : Bench::processTree()) {
    const int fd = ::open(QStringLiteral("/proc/%1/pagemap").arg(pid).toLocal8Bit().constData(), O_RDONLY);
    if (fd < 0)
      continue;
    quint64 first = 0, count = 0;
    for (const QByteArray &line : Bench::procFile(pid, "smaps").split('\n')) {
      const int dash = line.indexOf('-');
      const int space = line.indexOf(' ');
      if (dash > 0 && space > dash && line.left(dash).toULongLong(nullptr, 16) != 0) {
        const quint64 start = line.left(dash).toULongLong(nullptr, 16);
        const quint64 end = line.mid(dash + 1, space - dash - 1).toULongLong(nullptr, 16);
        first = start / page;
        count = (end - start) / page;
      } else if (line.startsWith("Rss:") && count > 0 && line.mid(4).trimmed().split(' ').first().toLong() > 0) {
        std::vector<quint64> entries(4096);
        for (quint64 done = 0; done < count;) {
          const quint64 n = std::min<quint64>(entries.size(), count - done);
          if (::pread(fd, entries.data(), n * 8, off_t((first + done) * 8)) != ssize_t(n * 8))
            break;
          for (quint64 i = 0; i < n; ++i) {
            if (entries[i] >> 63) {
              const quint64 frame = entries[i] & ((quint64(1) << 55) - 1);
              if (frame)
                frames.insert(frame);
              else
                hidden = true;
            }
          }
          done += n;
        }
        count = 0;
      }
    }
    ::close(fd);
  }
  if (frames.isEmpty() && hidden)
    return -1;
  return double(frames.size()) * double(page) / (1024.0 * 1024.0);
}

// PSS of this process and of the processes it started, in MB.
QString pssSplit()
{
  double host = 0, others = 0;
  const QString self = QString::number(getpid());
  for (const QString &pid : Bench::processTree())
    (pid == self ? host : others) += Bench::pssMb(pid);
  return QStringLiteral("host %1 MB, engine %2 MB").arg(host, 0, 'f', 0).arg(others, 0, 'f', 0);
}

double memoryMb()
{
  const double uniq = uniqMb();
  return uniq >= 0 ? uniq : Bench::treePssMb();
}

// ripgrep alone, with the command line the search gives it: its output is
// read (through a pipe: ripgrep stops early when it writes to /dev/null).
double ripgrepAlone(const QString &engine, const FolderSearchOptions &options)
{
  QProcess rg;
  rg.setProgram(engine);
  rg.setArguments(FolderSearch::searchArguments(options));
  QElapsedTimer t;
  t.start();
  rg.start();
  QObject::connect(&rg, &QProcess::readyReadStandardOutput, [&rg] { rg.readAllStandardOutput(); });
  Bench::waitFor([&] { return rg.state() == QProcess::NotRunning; }, 120000);
  return t.nsecsElapsed() / 1e6;
}

// How late a 1 ms timer of this thread fires, while it runs.
class LatenessProbe
{
public:
  LatenessProbe()
  {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      const double now = m_clock.nsecsElapsed() / 1e6;
      m_lateness.push_back(std::max(0.0, now - m_last - 1.0));
      m_last = now;
    });
  }
  void start()
  {
    m_lateness.clear();
    m_clock.start();
    m_last = 0;
    m_timer.start();
  }
  void stop() { m_timer.stop(); }
  double max() const { return m_lateness.empty() ? 0 : *std::max_element(m_lateness.begin(), m_lateness.end()); }
  double p99() const { return m_lateness.empty() ? 0 : Bench::percentile(m_lateness, 0.99); }

private:
  QTimer m_timer;
  QElapsedTimer m_clock;
  double m_last = 0;
  std::vector<double> m_lateness;
};

struct Round
{
  double firstRow = -1; // ms
  double ended = -1;    // the search has ended, every row handed to the window
  double finished = -1; // and every row is in the page
  qint64 matches = 0;
  int files = 0;
  double lateMax = 0;
  double lateP99 = 0;
};

Round searchOnce(CFindInFolder &search, CFindResultWnd *results, const FolderSearchOptions &options)
{
  Round round;
  LatenessProbe probe;
  QElapsedTimer t;
  const auto first = QObject::connect(&search, &CFindInFolder::progressed, [&] {
    if (round.firstRow < 0)
      round.firstRow = t.nsecsElapsed() / 1e6;
  });
  const auto ended =
    QObject::connect(&search, &CFindInFolder::finished, [&] { round.ended = t.nsecsElapsed() / 1e6; });
  bool shown = false;
  const auto done = QObject::connect(&search, &CFindInFolder::outcomeShown, [&] {
    round.finished = t.nsecsElapsed() / 1e6;
    shown = true;
  });
  probe.start();
  t.start();
  search.start(options);
  Bench::waitFor([&] { return shown; }, 300000);
  probe.stop();
  QObject::disconnect(first);
  QObject::disconnect(ended);
  QObject::disconnect(done);
  round.matches = search.matches();
  round.files = search.files();
  round.lateMax = probe.max();
  round.lateP99 = probe.p99();
  // Let the page settle before the next round.
  Bench::waitFor([&] { return false; }, 300);
  results->ClearResults();
  return round;
}

// 50,000 files in 250 folders; each file's third line holds "alpha" once,
// its seventh "beta" twice, one file in ten "gamma" once; every line holds
// "line".
void makeTree(const QString &root)
{
  QByteArray filler;
  for (int i = 0; i < 20; ++i)
    filler += "line " + QByteArray::number(i) + " of a file with some words to search through\n";
  for (int d = 0; d < 250; ++d) {
    const QString folder = QStringLiteral("%1/d%2").arg(root).arg(d);
    QDir().mkpath(folder);
    for (int f = 0; f < 200; ++f) {
      QByteArray content = filler;
      content.replace("line 2 of", "line 2 alpha of");
      content.replace("line 6 of", "line 6 beta of beta");
      if (f % 10 == 0)
        content.replace("line 9 of", "line 9 gamma of");
      QFile file(QStringLiteral("%1/f%2.txt").arg(folder).arg(f));
      if (file.open(QIODevice::WriteOnly))
        file.write(content);
    }
  }
}

FolderSearchOptions optionsFor(const QString &folder, const QString &text)
{
  FolderSearchOptions options;
  options.folder = folder;
  options.text = text;
  options.matchCase = true;
  return options;
}

} // namespace

int main(int argc, char **argv)
{
  QTemporaryDir home;
  Bench::prepareHeadless(argv[0], home.path());
  QApplication app(argc, argv);
  QMainWindow frame;
  auto *results = new CFindResultWnd(&frame);
  frame.setCentralWidget(results);
  frame.resize(1000, 400);
  frame.show();
  if (!Bench::waitFor([&] { return results->isPageReady(); }, 60000)) {
    std::printf("the results page did not load\n");
    return 1;
  }
  CFindInFolder search;
  search.setResultsWindow(results);
  const QString engine = search.enginePath();
  if (engine.isEmpty()) {
    std::printf("ripgrep (rg) is not installed\n");
    return 1;
  }

  QTemporaryDir treeDir;
  QElapsedTimer made;
  made.start();
  makeTree(treeDir.path());
  std::printf("generated tree: 50,000 files in %.1f s\n\n", made.nsecsElapsed() / 1e9);

  struct Case
  {
    const char *label;
    FolderSearchOptions options;
  };
  const QList<Case> cases{
    {"/usr/include, \"uint32_t\"", optionsFor(QStringLiteral("/usr/include"), QStringLiteral("uint32_t"))},
    {"50,000 files, \"gamma\"", optionsFor(treeDir.path(), QStringLiteral("gamma"))},
    {"50,000 files, \"beta\" (100,000)", optionsFor(treeDir.path(), QStringLiteral("beta"))},
  };

  // Memory: the whole program before the search and with its rows in.
  Bench::waitFor([&] { return false; }, 2000);
  const double before = memoryMb();
  const QString pssBefore = pssSplit();
  bool shown = false;
  const auto done = QObject::connect(&search, &CFindInFolder::outcomeShown, [&] { shown = true; });
  search.start(cases.at(2).options);
  Bench::waitFor([&] { return shown; }, 300000);
  QObject::disconnect(done);
  Bench::waitFor([&] { return false; }, 2000);
  const double after = memoryMb();
  std::printf("PSS before: %s; after: %s\n", qPrintable(pssBefore), qPrintable(pssSplit()));
  const QString heap = Bench::evalInPage(results->page(),
                                        QStringLiteral("[performance.memory.usedJSHeapSize >> 20,"
                                                       " performance.memory.totalJSHeapSize >> 20,"
                                                       " document.getElementsByTagName('*').length].join(', ')"),
                                        10000)
                           .toString();
  std::printf("the page's script heap used, total (MB), its elements: %s\n", qPrintable(heap));
  Bench::waitFor([&] { return false; }, 10000);
  std::printf("10 s later: %.0f MB, %s\n", memoryMb(), qPrintable(pssSplit()));
  const bool uniq = uniqMb() >= 0;
  std::printf("\n100,000 matches: the whole program %.0f MB before, %.0f MB with the rows in (+%.0f MB, %s)\n", before,
              after, after - before, uniq ? "uniq" : "PSS: run as root for uniq");
  results->ClearResults();

  std::printf("\n%-34s %8s %6s %9s %10s %9s %10s %9s %9s\n", "case", "matches", "files", "rg alone", "first row",
              "ended", "all in page", "late max", "late p99");
  std::vector<std::pair<Case, Round>> best;
  std::vector<double> alone;
  for (const Case &c : cases) {
    double rg = 1e9;
    for (int i = 0; i < 3; ++i)
      rg = std::min(rg, ripgrepAlone(engine, c.options));
    Round bestRound;
    for (int i = 0; i < 3; ++i) {
      const Round r = searchOnce(search, results, c.options);
      if (bestRound.ended < 0 || r.ended < bestRound.ended)
        bestRound = r;
    }
    std::printf("%-34s %8lld %6d %6.0f ms %7.0f ms %6.0f ms %8.0f ms %6.1f ms %6.1f ms\n", c.label,
                static_cast<long long>(bestRound.matches), bestRound.files, rg, bestRound.firstRow, bestRound.ended,
                bestRound.finished, bestRound.lateMax, bestRound.lateP99);
    std::fflush(stdout);
    best.push_back({c, bestRound});
    alone.push_back(rg);
  }

  // Stop: a search of every line (1,000,000 matches), stopped once rows show.
  std::vector<double> stops;
  for (int i = 0; i < 3; ++i) {
    QElapsedTimer t;
    bool gone = false;
    const auto stopped = QObject::connect(&search, &CFindInFolder::engineStopped, [&] { gone = true; });
    search.start(optionsFor(treeDir.path(), QStringLiteral("line")));
    Bench::waitFor([&] { return search.matches() > 0; }, 60000);
    t.start();
    search.stop();
    const double ended = t.nsecsElapsed() / 1e6;
    Bench::waitFor([&] { return gone; }, 10000);
    stops.push_back(t.nsecsElapsed() / 1e6);
    QObject::disconnect(stopped);
    std::printf("stop: the search ended in %.1f ms, ripgrep gone after %.1f ms (%lld matches so far)\n", ended,
                stops.back(), static_cast<long long>(search.matches()));
    results->ClearResults();
  }
  const double worstStop = *std::max_element(stops.begin(), stops.end());

  double lateMax = 0;
  for (const auto &[c, r] : best)
    lateMax = std::max(lateMax, r.lateMax);

  std::printf("\n| case | goal | measured | ripgrep alone |\n|---|---|---|---|\n");
  for (size_t i = 0; i < 2; ++i) {
    const Round &r = best.at(i).second;
    std::printf("| %s (%lld hits) | first row <= 300 ms; finished <= 1.5 x ripgrep (%.0f ms) | first row %.0f ms, "
                "finished %.0f ms (%.1f x), every row in the page %.0f ms | %.0f ms |\n",
                best.at(i).first.label, static_cast<long long>(r.matches), 1.5 * alone.at(i), r.firstRow, r.ended,
                r.ended / alone.at(i), r.finished, alone.at(i));
  }
  std::printf("| 100,000 matches | <= 300 MB more; Stop <= 200 ms | +%.0f MB; Stop %.0f ms (worst of 3) | %.0f ms |\n",
              after - before, worstStop, alone.at(2));
  std::printf("| while searching | input answered within 50 ms | 1 ms timer late by %.1f ms at most | |\n", lateMax);
  return 0;
}
