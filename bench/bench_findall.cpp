// Prints what Find All costs over one long line: "color" in a 150 KB
// one-line stylesheet (five copies of the editor library's ace.css with its
// line breaks removed) and "prototype" in a 2.4 MB one-line script (five
// copies of the minified ace.js, likewise). For each: the time until every
// row is in the results page and laid out, and the results page's memory
// (PSS of its render process) before, at its peak and after.
//
// Run: build/bench/bench_findall   (offscreen unless QT_QPA_PLATFORM is set)
// A case whose processes pass 6 GB in all ends the bench, so a machine
// shared with others is never pushed into swapping.
#include "benchutil.h"
#include "editor/codeeditor.h"
#include "editor/editorcallchannel.h"
#include "search/findall.h"
#include "search/findresultwnd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWebEnginePage>

#include <cstdio>
#include <memory>

namespace {

constexpr double MemoryLimitMb = 6000;

QByteArray oneLine(const QString &path, int copies)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QByteArray text = file.readAll();
  text.replace("\r", "").replace("\n", "");
  return text.repeated(copies);
}

struct Case
{
  const char *label;
  QString fileName;
  QByteArray text;
  QString needle;
};

void run(const Case &c, const QTemporaryDir &dir, CFindResultWnd *results, QWidget *parent)
{
  const QString path = dir.filePath(c.fileName);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(c.text) != c.text.size()) {
    std::printf("%s: cannot write the fixture\n", c.label);
    return;
  }
  file.close();
  const int hits = c.text.count(c.needle.toUtf8());

  auto *editor = new CCodeEditor(parent);
  editor->resize(1000, 500);
  editor->setUniqueDocId(1);
  editor->SetFilePath(path);
  editor->show();
  if (!Bench::waitFor([&] { return editor->isLoaded(); }, 120000)) {
    std::printf("%s: the editor did not load\n", c.label);
    delete editor;
    return;
  }
  CFindAll::instance()->attachEditor(editor);
  CFindAll::instance()->setOpenEditorsProvider([editor] { return QList<IEditorHandle *>{editor}; });
  results->ClearResults();
  Bench::evalInPage(results->page(), QStringLiteral("true"), 60000);
  const qint64 resultsPid = results->page()->renderProcessPid();
  const double before = Bench::pssMb(QString::number(resultsPid));
  double peak = before;
  double peakAll = Bench::treePssMb();

  QElapsedTimer t;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    peak = std::max(peak, Bench::pssMb(QString::number(resultsPid)));
    const double all = Bench::treePssMb();
    peakAll = std::max(peakAll, all);
    if (all > MemoryLimitMb) {
      std::printf("%s: over %.0f MB in all after %.1f s (results page %.0f MB): stopped\n", c.label, MemoryLimitMb,
                  t.nsecsElapsed() / 1e9, peak);
      std::fflush(stdout);
      _exit(2);
    }
  });
  watch.start(100);

  double handed = -1;
  const QMetaObject::Connection appended =
    QObject::connect(results, &CFindResultWnd::rowsAppended, [&] { handed = t.nsecsElapsed() / 1e6; });
  t.start();
  bool finished = false;
  const QMetaObject::Connection done =
    QObject::connect(CFindAll::instance(), &CFindAll::searchFinished, [&finished] { finished = true; });
  CFindAll::instance()->OnStartFindAll(QStringLiteral("{\"needle\":\"%1\",\"caseSensitive\":true}").arg(c.needle));
  Bench::waitFor([&finished] { return finished; }, 600000); // a job: the window runs meanwhile
  QObject::disconnect(done);
  const double searched = t.nsecsElapsed() / 1e6;
  std::printf("%-28s editors searched in %.0f ms, rows handed to the results page at %.0f ms\n", c.label, searched,
              handed);
  std::fflush(stdout);
  // The rows are in and laid out once the page can tell how tall it is.
  QString count;
  const QString expected = QString::number(hits);
  Bench::waitFor(
    [&] {
      count = Bench::evalInPage(results->page(),
                         QStringLiteral("var n = document.querySelectorAll('.find-result-anchor').length;"
                                        "document.body.scrollHeight; String(n)"),
                         600000)
                .toString();
      return count == expected;
    },
    300000);
  QObject::disconnect(appended);
  const double shown = t.nsecsElapsed() / 1e6;
  watch.stop();
  const double after = Bench::pssMb(QString::number(resultsPid));
  std::printf("%-28s %5d hits  editors searched %8.0f ms  rows shown %8.0f ms%s\n", c.label, hits, searched, shown,
              count == expected ? "" : qPrintable(QStringLiteral(" (only %1 rows)").arg(count)));
  std::printf("%-28s results page %4.0f MB before, peak %5.0f MB, after %5.0f MB; all processes peak %5.0f MB\n", "",
              before, peak, after, peakAll);
  std::fflush(stdout);
  delete editor;
}

} // namespace

int main(int argc, char **argv)
{
  Bench::prepareHeadless(argv[0]);
  QApplication app(argc, argv);
  // The old rows took minutes: let the search's call wait for them.
  CEditorCallChannel::setTimeout(CEditorCallChannel::Kind::Transfer, 600000);
  QTemporaryDir dir;

  const QString ace = QStringLiteral(ZARNIK_SOURCE_DIR "/page/node_modules/ace-builds/");
  const QList<Case> cases{
    {"150 KB CSS line, \"color\"", QStringLiteral("line.css"), oneLine(ace + QStringLiteral("css/ace.css"), 5),
     QStringLiteral("color")},
    {"2.4 MB JS line, \"prototype\"", QStringLiteral("line.js"),
     oneLine(ace + QStringLiteral("src-min-noconflict/ace.js"), 5), QStringLiteral("prototype")},
  };

  QWidget parent;
  parent.resize(1000, 800);
  auto *results = new CFindResultWnd(&parent);
  results->resize(1000, 250);
  results->move(0, 520);
  parent.show();
  results->show();
  if (!Bench::waitFor([&] { return results->isPageReady(); }, 60000)) {
    std::printf("the results page did not load\n");
    return 1;
  }
  CFindAll::instance()->setResultsWindow(results);

  const QStringList only = app.arguments().mid(1);
  for (const Case &c : cases) {
    if (!only.isEmpty() && !only.contains(QFileInfo(c.fileName).suffix()))
      continue;
    run(c, dir, results, &parent);
  }
  return 0;
}
