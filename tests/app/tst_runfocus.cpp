// ctest-labels: web x11
// The console takes the focus when a run starts, and never again because of
// output: keys typed into the editor while a script prints stay there. The
// line typed into the console can be corrected before Enter sends it.

#include "common/apptest.h"

#include "core/commandids.h"
#include "core/console.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "run/messagewnd.h"
#include "shell/docmanager.h"
#include "shell/mainframe.h"

#include <QStandardPaths>
#include <QTemporaryDir>

class TestRunFocus : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void typingInEditorWhileScriptPrints_keysStayInEditor();
  void consoleLine_correctedBeforeEnter_reachesProgram();
};

void TestRunFocus::initTestCase()
{
  if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
    QSKIP("python3 is not installed");
}

void TestRunFocus::typingInEditorWhileScriptPrints_keysStayInEditor()
{
  QTemporaryDir dir;
  const QString script = ZarnikTest::writeFile(
    dir, QStringLiteral("ticks.py"),
    "import sys, time\nfor i in range(400):\n    print('tick', i, flush=True)\n    time.sleep(0.02)\n"
    "line = sys.stdin.readline()\nprint('got', repr(line))\n");
  CZarnikEditApp *app = CZarnikEditApp::instance();
  QVERIFY(app->InitInstance({script}));
  CMainFrame *frame = app->mainFrame();
  frame->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(frame));
  CZarnikEditDoc *doc = frame->GetActiveEditorView()->document();
  QVERIFY(ZarnikTest::waitFor([&] { return doc->editor()->isLoaded(); }, 30000));
  auto *console = dynamic_cast<CMessageWnd *>(RegisteredConsoleSink());
  QVERIFY(console);

  QVERIFY(app->OnCommand(CommandId::Run));
  // The run takes the focus for its input.
  QTRY_VERIFY_WITH_TIMEOUT(console->hasFocus(), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(console->consoleText().contains(QLatin1String("> tick 3\n")), 15000);

  CCodeEditor *editor = doc->editor();
  editor->setFocus();
  QWidget *page = editor->focusProxy() ? editor->focusProxy() : editor;
  page->setFocus();
  QVERIFY(QTest::qWaitFor([&] { return page->hasFocus(); }, 5000));
  // Type while output keeps arriving, a key every few lines.
  const QString typed = QStringLiteral("zqzq");
  for (const QChar key : typed) {
    const int lines = console->consoleText().count(QLatin1Char('\n'));
    QVERIFY(ZarnikTest::waitFor([&] { return console->consoleText().count(QLatin1Char('\n')) >= lines + 3; }, 10000));
    QVERIFY2(page->hasFocus(), qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none"));
    QTest::keyClicks(page, QString(key));
  }
  QTRY_VERIFY_WITH_TIMEOUT(ZarnikTest::pageText(editor).contains(typed), 10000);
  QVERIFY(page->hasFocus());
  // Nothing of it reached the program (the first line is the command, whose
  // temporary folder name may hold any letter).
  const QString afterCommand = console->consoleText().section(QLatin1Char('\n'), 1);
  QVERIFY2(!afterCommand.contains(QLatin1Char('z')), qPrintable(afterCommand.right(200)));
  QVERIFY(!console->consoleText().contains(QLatin1String("got")));
  app->OnCommand(CommandId::Stop);
}

void TestRunFocus::consoleLine_correctedBeforeEnter_reachesProgram()
{
  QTemporaryDir dir;
  const QString script = ZarnikTest::writeFile(
    dir, QStringLiteral("prompt.py"),
    "import sys\nname = input('Name: ')\nprint('Hello', repr(name))\nprint('rest', repr(sys.stdin.read()))\n");
  CZarnikEditApp *app = CZarnikEditApp::instance();
  if (!app->mainFrame())
    QVERIFY(app->InitInstance({}));
  CMainFrame *frame = app->mainFrame();
  auto *doc = qobject_cast<CZarnikEditDoc *>(app->docManager()->OpenDocumentFile(script));
  QVERIFY(doc);
  QVERIFY(ZarnikTest::waitFor([&] { return doc->editor()->isLoaded(); }, 30000));
  auto *console = dynamic_cast<CMessageWnd *>(RegisteredConsoleSink());
  QVERIFY(console);

  QVERIFY(app->OnCommand(CommandId::Run));
  QTRY_VERIFY_WITH_TIMEOUT(console->hasFocus(), 10000);
  // The prompt shows before anything is typed, without a line end.
  QTRY_VERIFY_WITH_TIMEOUT(console->consoleText().endsWith(QLatin1String("> Name: ")), 15000);
  QTest::keyClicks(console, QStringLiteral("bpx"));
  QTest::keyClick(console, Qt::Key_Backspace);
  QTest::keyClick(console, Qt::Key_Backspace);
  QTest::keyClicks(console, QStringLiteral("b"));
  QTest::keyClick(console, Qt::Key_Left);
  QTest::keyClicks(console, QStringLiteral("o"));
  // Shown while typed, after the prompt.
  QVERIFY(console->document()->toPlainText().endsWith(QLatin1String("> Name: bob")));
  QTest::keyClick(console, Qt::Key_Return);
  QTRY_VERIFY_WITH_TIMEOUT(console->consoleText().contains(QLatin1String("> Name: bob\n> Hello 'bob'\n")), 15000);
  // Ctrl+D hands over the unfinished line and ends the input.
  QTest::keyClicks(console, QStringLiteral("x"));
  QTest::keyClick(console, Qt::Key_D, Qt::ControlModifier);
  QTRY_VERIFY_WITH_TIMEOUT(console->consoleText().contains(QLatin1String("> rest 'x'\n")), 15000);
  QTRY_VERIFY_WITH_TIMEOUT(console->consoleText().contains(QLatin1String("Exit with code 0")), 15000);
  QVERIFY(!console->isInputOpen());
  frame->FocusActiveView();
}

ZARNIK_APP_TEST_MAIN(TestRunFocus)
#include "tst_runfocus.moc"
