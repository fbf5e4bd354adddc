// Prints how the program learns the editor's state, in the composed
// program with a 1 MB document:
//  - page calls made per status tick (the state is told by the page, so the
//    figure should be 0), over the real 500 ms timer for 5 s and over 100
//    direct ticks;
//  - typing latency: a key pressed in the page until the change shows in the
//    host's copy of the state, median and p95 over 200 keys.
// Run: build/bench/bench_editorstate   (offscreen unless QT_QPA_PLATFORM is set)
#include "benchutil.h"
#include "app/zarnikeditapp.h"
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
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

using Bench::percentile;
using Bench::waitFor;

} // namespace

int main(int argc, char **argv)
{
  QTemporaryDir home;
  Bench::prepareHeadless(argv[0], home.path());
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  CZarnikEditApp app(argc, argv);
  app.setQuitOnLastWindowClosed(false);

  const QString path = home.filePath(QStringLiteral("typing.js"));
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
      return 1;
    const QByteArray line = "function f(a, b) { return a + b * 2; } // some text to fill the line\n";
    while (f.size() < (1 << 20))
      f.write(line);
  }
  if (!app.InitInstance({path}))
    return 1;
  CMainFrame *frame = app.mainFrame();
  CCodeEditor *editor = frame->GetActiveEditorView()->GetEditor();
  if (!waitFor([&] { return editor->isLoaded(); }, 60000)) {
    std::printf("the editor did not load\n");
    return 1;
  }

  // Page calls per status tick.
  const qint64 before = editor->callsSent();
  auto *statusTimer = frame->findChild<QTimer *>(QStringLiteral("StatusTimer"));
  int ticks = 0;
  QObject::connect(statusTimer, &QTimer::timeout, frame, [&] { ++ticks; });
  waitFor([] { return false; }, 5000);
  const qint64 afterTimer = editor->callsSent();
  for (int i = 0; i < 100; ++i)
    frame->OnStatusTimer();
  const qint64 afterDirect = editor->callsSent();
  std::printf("page calls per status tick: %.2f over %d timer ticks, %.2f over 100 direct ticks\n",
              ticks ? double(afterTimer - before) / ticks : 0.0, ticks, double(afterDirect - afterTimer) / 100.0);

  // Typing latency: key press to the host's copy of the caret.
  editor->PostScript(QStringLiteral("editor.navigateFileEnd(); editor.insert('\\n');"));
  waitFor([&] { return editor->state().column == 0 && editor->CanUndo(); }, 10000);
  frame->activateWindow();
  editor->setFocus();
  QWidget *target = editor->focusProxy() ? editor->focusProxy() : editor;
  target->setFocus();
  std::vector<double> latencies;
  latencies.reserve(200);
  for (int i = 0; i < 200; ++i) {
    const int column = editor->state().column;
    QElapsedTimer t;
    t.start();
    QTest::keyClick(target, Qt::Key_A);
    if (!waitFor([&] { return editor->state().column == column + 1; }, 5000)) {
      std::printf("  key %d did not show (column %d)\n", i, editor->state().column);
      break;
    }
    latencies.push_back(t.nsecsElapsed() / 1e6);
  }
  if (!latencies.empty())
    std::printf("typing latency on a 1 MB document, key press to the host's state copy: median %.1f ms, p95 %.1f ms "
                "(%zu keys)\n",
                percentile(latencies, 0.5), percentile(latencies, 0.95), latencies.size());

  app.documentServices().saveQuestion = [](QWidget *, const QString &) { return CZarnikEditDoc::AnswerNo; };
  frame->close();
  app.ExitInstance();
  return 0;
}
