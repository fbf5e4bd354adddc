// Prints figures of the editor page bridge on this machine:
//  - time from creating a CCodeEditor to the editor focused with a file's
//    text (empty, 1 MB, 10 MB);
//  - the text of 10 MB as a save takes it;
//  - the median of 1000 small page call round trips;
//  - the time until the page is idle after loading a 10 MB JavaScript file
//    (no long task for 1 s, measured in the page);
//  - the memory of extra editor views (PSS of all processes).
// Run: build/bench/bench_codeeditor   (offscreen unless QT_QPA_PLATFORM is set)
#include "benchutil.h"
#include "editor/codeeditor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

QString makeFile(const QTemporaryDir &dir, const QString &name, qint64 bytes)
{
  const QString path = dir.filePath(name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    return QString();
  const QByteArray line = "function f(a, b) { return a + b * 2; } // some text to fill the line\n";
  qint64 written = 0;
  while (written < bytes) {
    f.write(line);
    written += line.size();
  }
  return path;
}

using Bench::totalPssMb;
using Bench::waitFor;

// `script` run in the page through the editor's call queue, waited for.
QVariant run(CCodeEditor *editor, const QString &script)
{
  std::optional<CCodeEditor::CallResult> result;
  editor->PostCall(QStringLiteral("eval"), {script}, CCodeEditor::CallKind::Job, nullptr,
                   [&result](const CCodeEditor::CallResult &r) { result = r; });
  waitFor([&] { return result.has_value(); }, 120000);
  return result && result->ok() ? result->value : QVariant();
}

QString jobText(CCodeEditor *editor)
{
  std::optional<QString> text;
  editor->requestText(nullptr, [&text](const std::optional<CCodeEditor::TextSnapshot> &t, CEditorCallChannel::Failure) {
    text = t ? t->text() : QString();
  });
  waitFor([&] { return text.has_value(); }, 120000);
  return text.value_or(QString());
}

struct Loaded
{
  std::unique_ptr<QWidget> parent;
  CCodeEditor *editor = nullptr;
  double ms = 0;
};

Loaded load(const QString &path)
{
  Loaded l;
  l.parent = std::make_unique<QWidget>();
  l.parent->resize(1000, 700);
  QElapsedTimer t;
  t.start();
  l.editor = new CCodeEditor(l.parent.get());
  l.editor->resize(1000, 700);
  l.editor->setDocumentTitle(QStringLiteral("Source1"));
  l.editor->setUniqueDocId(1);
  if (!path.isEmpty())
    l.editor->SetFilePath(path);
  l.parent->show();
  if (!waitFor([&] { return l.editor->isLoaded(); }, 60000))
    std::printf("  (editor did not load in time)\n");
  l.ms = t.nsecsElapsed() / 1e6;
  return l;
}

} // namespace

int main(int argc, char **argv)
{
  Bench::prepareHeadless(argv[0]);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QTemporaryDir dir;

  // Warm the engine once so that the first figure is not its start-up.
  { Loaded warm = load(QString()); }

  const QString empty = makeFile(dir, QStringLiteral("empty.js"), 0);
  const QString oneMb = makeFile(dir, QStringLiteral("one.js"), 1 << 20);
  const QString tenMb = makeFile(dir, QStringLiteral("ten.js"), 10 << 20);

  std::printf("load to focused editor:\n");
  for (const auto &[label, path] : {std::pair{"empty", empty}, {"1 MB", oneMb}, {"10 MB", tenMb}}) {
    Loaded l = load(path);
    std::printf("  %-6s %8.1f ms%s\n", label, l.ms, l.editor->isLoaded() ? "" : " (not loaded!)");
    if (path == tenMb) {
      QElapsedTimer t;
      t.start();
      const QString text = jobText(l.editor);
      std::printf("text of 10 MB for a save: %.1f ms (%lld chars)\n", t.nsecsElapsed() / 1e6, static_cast<long long>(text.size()));
      t.restart();
      l.editor->SetText(text);
      run(l.editor, QStringLiteral("1")); // the posted text is in once this returns
      std::printf("SetText 10 MB: %.1f ms\n", t.nsecsElapsed() / 1e6);
      t.restart();
      run(l.editor, QStringLiteral("var s = editor.getValue(); editor.setValue(''); editor.setValue(s); 1"));
      std::printf("  of which the page's own setValue: %.1f ms\n", t.nsecsElapsed() / 1e6);

      // Idle: the page reports when no task longer than 50 ms ran for a second.
      QElapsedTimer idle;
      idle.start();
      run(l.editor, QStringLiteral(
        "window.__idleAt = 0; (function(){ var last = performance.now(), quietSince = last;"
        "function tick(){ var now = performance.now(); if (now - last > 60) quietSince = now; last = now;"
        " if (now - quietSince > 1000) { window.__idleAt = now - 1000; return; } setTimeout(tick, 10);} tick(); })(); 1"));
      if (!waitFor([&] { return run(l.editor, QStringLiteral("window.__idleAt")).toDouble() > 0; }, 120000))
        std::printf("  (page never became idle)\n");
      std::printf("idle after loading 10 MB: %.1f ms after the load finished (%.1f ms from creation)\n",
                  idle.nsecsElapsed() / 1e6 - 1000.0, l.ms + idle.nsecsElapsed() / 1e6 - 1000.0);
    }
  }

  {
    Loaded l = load(empty);
    std::vector<double> times;
    times.reserve(1000);
    for (int i = 0; i < 1000; ++i) {
      QElapsedTimer t;
      t.start();
      run(l.editor, QStringLiteral("1"));
      times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("page call round trip: median %.3f ms, p90 %.3f ms, max %.3f ms\n", times[500], times[900],
                times.back());
  }

  for (const auto &[label, path] : {std::pair{"empty", empty}, {"1 MB", oneMb}}) {
    const double before = totalPssMb();
    std::vector<Loaded> views;
    for (int i = 0; i < 5; ++i)
      views.push_back(load(path));
    waitFor([] { return false; }, 1000);
    const double after = totalPssMb();
    std::printf("memory: %.1f MB PSS before, %.1f MB with 5 more views (%s files): %.1f MB per view\n", before,
                after, label, (after - before) / 5.0);
    for (auto &v : views)
      v.parent->hide();
    waitFor([] { return false; }, 5000); // hidden pages freeze after 3 s
    std::printf("  with those views hidden (frozen): %.1f MB PSS\n", totalPssMb());
  }
  return 0;
}
