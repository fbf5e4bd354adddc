// ctest-labels: web x11 slow
// The program while an editor page is busy or its calls wait: keys typed
// elsewhere in the window still arrive, the status bar says the page does
// not respond or that a save waits, no timer waits on a page, nothing typed
// is lost (keys typed just before Ctrl+S on a long line are saved),
// replacements in background documents mark them modified, closing waits for
// a save, and a window manager's close during a wait is taken up after it.

#include "common/apptest.h"
#include "common/x11.h"

#include "core/appevents.h"
#include "core/commandids.h"
#include "editor/savejob.h"
#include "ui/messagebox.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "shell/childframe.h"
#include "shell/docmanager.h"
#include "shell/mainframe.h"
#include "search/findall.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTabWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

namespace {
constexpr int kLoadTimeout = 30000;

// Counts the close requests a window gets.
struct CloseSeen : QObject
{
  int count = 0;
  bool eventFilter(QObject *, QEvent *event) override
  {
    if (event->type() == QEvent::Close)
      ++count;
    return false;
  }
};

QByteArray readFile(const QString &path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}
} // namespace

class TestPageResponsiveness : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void busyPage_keysStillArrive_statusSaysSo_documentStaysModified();
  void busyPage_saveWaits_inputArrives_statusSaysSaving();
  void longLine_typeThenSaveAtOnce_fiveTimes_savesEveryKey();
  void busyPage_findAndReplaceAll_inputArrives_rightResults();
  void close_waitsForSave_thenAsks();
  void typeAndSave_tabLosesStar_closeAsksNothing();
  void pluginSetThenAppend_bothTakeEffectInOrder();
  void replaceInFiles_marksBackgroundDocument_exitAsksForEach();
  void windowManagerClose_duringSave_isTakenUpAfterIt();

private:
  CZarnikEditDoc *open(const QString &name, const QByteArray &content);
  // A line edit in the frame's status bar, focused, for keys typed meanwhile.
  QLineEdit *frameLineEdit();
  static bool xdotool(const QStringList &args);
  CMainFrame *frame() const { return CZarnikEditApp::instance()->mainFrame(); }

  QTemporaryDir m_dir;
  QStringList m_questions;
  QStringList m_messages;
  QStringList m_busyQuestions;
};

void TestPageResponsiveness::initTestCase()
{
  QVERIFY(m_dir.isValid());
  CZarnikEditApp::instance()->documentServices().saveQuestion = [this](QWidget *, const QString &text) {
    m_questions << text;
    return CZarnikEditDoc::AnswerNo;
  };
  SetAppMessageResponder([this](const QString &text) {
    m_messages << text;
    return 1;
  });
  // A page at work for long, on a loaded machine: the save waits for it.
  CZarnikEditApp::instance()->documentServices().busyPageQuestion = [this](QWidget *, const QString &text, bool, bool) {
    m_busyQuestions << text;
    return CZarnikEditDoc::BusyWait;
  };
}

void TestPageResponsiveness::init()
{
  m_questions.clear();
  m_messages.clear();
  m_busyQuestions.clear();
  if (!frame()) {
    QVERIFY(CZarnikEditApp::instance()->InitInstance({}));
    frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frame()));
  }
}

CZarnikEditDoc *TestPageResponsiveness::open(const QString &name, const QByteArray &content)
{
  const QString path = ZarnikTest::writeFile(m_dir, name, content);
  auto *doc = qobject_cast<CZarnikEditDoc *>(CZarnikEditApp::instance()->OpenDocumentFile(path));
  if (!doc || !ZarnikTest::waitFor([doc] { return doc->editor()->isLoaded(); }, kLoadTimeout))
    return nullptr;
  return doc;
}

void TestPageResponsiveness::busyPage_keysStillArrive_statusSaysSo_documentStaysModified()
{
  CZarnikEditDoc *doc = open(QStringLiteral("busy.js"), "var a = 1;\n");
  QVERIFY(doc);
  CCodeEditor *editor = doc->editor();
  editor->AppendText(QStringLiteral("typed"));
  QTRY_VERIFY_WITH_TIMEOUT(doc->isModified(), 10000);

  // A line edit of the frame, where the user types while the page is busy.
  auto *edit = new QLineEdit(frame());
  frame()->statusBar()->addWidget(edit);
  edit->show();
  edit->setFocus();
  QTRY_VERIFY(edit->hasFocus());
  QElapsedTimer clock;
  QList<qint64> arrivals;
  connect(edit, &QLineEdit::textEdited, edit, [&] { arrivals << clock.elapsed(); });

  // The status tick runs all along.
  auto *statusTimer = frame()->findChild<QTimer *>(QStringLiteral("StatusTimer"));
  QVERIFY(statusTimer);
  int ticks = 0;
  connect(statusTimer, &QTimer::timeout, edit, [&] { ++ticks; });

  const QString typed = QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdefghijklmn");
  constexpr int BusyMs = 8000;
  editor->PostScript(QStringLiteral("var t = Date.now(); while (Date.now() - t < %1) {}").arg(BusyMs));
  clock.start();
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), typed});
  QVERIFY2(xdotool.waitForStarted(), "xdotool is needed for real X11 keys");

  // Every key arrives while the page still loops, none held back for long.
  QTRY_COMPARE_WITH_TIMEOUT(edit->text(), typed, 10000);
  QVERIFY2(arrivals.last() < BusyMs, qPrintable(QString::number(arrivals.last())));
  qint64 longestGap = arrivals.first();
  for (int i = 1; i < arrivals.size(); ++i)
    longestGap = std::max(longestGap, arrivals.at(i) - arrivals.at(i - 1));
  // A key held back by a wait for the page would wait a query's time-out.
  QVERIFY2(longestGap < CEditorCallChannel::timeout(CEditorCallChannel::Kind::Query) / 2,
           qPrintable(QString::number(longestGap)));

  // The page missed its time-out: the status says so, the edits are kept.
  QTRY_COMPARE_WITH_TIMEOUT(frame()->caretPane()->text(), QStringLiteral("Not responding"), 6000);
  QVERIFY(doc->isModified());
  // And it comes back when the loop ends.
  QTRY_VERIFY_WITH_TIMEOUT(frame()->caretPane()->text().startsWith(QStringLiteral("Ln: ")), 10000);
  QVERIFY(editor->isResponsive());
  QVERIFY(doc->isModified());
  QVERIFY(ticks > 0);
  QVERIFY(xdotool.state() == QProcess::NotRunning || xdotool.waitForFinished(10000));
  delete edit;
}

QLineEdit *TestPageResponsiveness::frameLineEdit()
{
  auto *edit = new QLineEdit(frame());
  frame()->statusBar()->addWidget(edit);
  edit->show();
  edit->setFocus();
  return ZarnikTest::waitFor([edit] { return edit->hasFocus(); }, 5000) ? edit : nullptr;
}

bool TestPageResponsiveness::xdotool(const QStringList &args)
{
  QProcess process;
  process.start(QStringLiteral("xdotool"), args);
  return process.waitForFinished(30000) && process.exitCode() == 0;
}

// Save on a page that loops for 8 s: the window takes keys all along, the
// status bar says a save waits, and the file gets the text the page ends
// up with, change made by the loop included.
void TestPageResponsiveness::busyPage_saveWaits_inputArrives_statusSaysSaving()
{
  CZarnikEditDoc *doc = open(QStringLiteral("saving.js"), "var a = 1;\n");
  QVERIFY(doc);
  frame()->ActivateFrameOf(CZarnikEditApp::instance()->docManager()->frameOf(doc));
  doc->editor()->PostScript(QStringLiteral(
    "editor.session.insert({row: 1, column: 0}, 'late();'); var t = Date.now(); while (Date.now() - t < 8000) {} 1"));
  std::optional<bool> saved;
  doc->DoFileSave([&saved](bool ok) { saved = ok; });
  QTRY_COMPARE_WITH_TIMEOUT(frame()->caretPane()->text(), QStringLiteral("Saving\u2026 (the editor is busy)"), 5000);

  QLineEdit *edit = frameLineEdit();
  QVERIFY(edit);
  const QString typed = QStringLiteral("typedwhilesaving");
  QVERIFY2(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), typed}), "xdotool");
  QTRY_COMPARE_WITH_TIMEOUT(edit->text(), typed, 5000);
  QVERIFY(!saved); // typed while the page still loops

  QVERIFY(ZarnikTest::waitFor([&] { return saved.has_value(); }, 30000));
  QCOMPARE(saved, std::optional<bool>(true));
  QCOMPARE(readFile(doc->pathName()), QByteArray("var a = 1;\nlate();"));
  QTRY_VERIFY_WITH_TIMEOUT(frame()->caretPane()->text().startsWith(QStringLiteral("Ln: ")), 5000);
  QVERIFY(m_messages.isEmpty());
  delete edit;
}

// Find All and Replace All while one page loops for 8 s: the window takes
// keys all along, and both jobs finish after the loop with what the page
// holds then (the loop's own change included).
void TestPageResponsiveness::busyPage_findAndReplaceAll_inputArrives_rightResults()
{
  CZarnikEditDoc *busy = open(QStringLiteral("busyfind.txt"), "a needle here\n");
  CZarnikEditDoc *other = open(QStringLiteral("otherfind.txt"), "needle there\n");
  QVERIFY(busy && other);
  QLineEdit *edit = frameLineEdit();
  QVERIFY(edit);
  CFindAll *search = CFindAll::instance();
  QSignalSpy finished(search, &CFindAll::searchFinished);
  const QString loop = QStringLiteral("editor.session.insert({row: 1, column: 0}, 'late needle'); "
                                      "var t = Date.now(); while (Date.now() - t < 8000) {} 1");
  busy->editor()->PostScript(loop);
  search->OnStartFindAll(QStringLiteral("{\"needle\":\"needle\"}"));
  QVERIFY2(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("findwhilebusy")}),
           "xdotool");
  QTRY_COMPARE_WITH_TIMEOUT(edit->text(), QStringLiteral("findwhilebusy"), 5000);
  QVERIFY(search->isSearching());
  QVERIFY(finished.wait(30000));
  QCOMPARE(finished.count(), 1);

  edit->clear();
  busy->editor()->PostScript(loop);
  search->OnStartReplaceAll(QStringLiteral("{\"needle\":\"needle\",\"replacement\":\"pin\"}"));
  QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("replacewhilebusy")}));
  QTRY_COMPARE_WITH_TIMEOUT(edit->text(), QStringLiteral("replacewhilebusy"), 5000);
  QVERIFY(search->isSearching());
  QVERIFY(finished.wait(30000));
  QCOMPARE(ZarnikTest::pageText(busy->editor()), QStringLiteral("a pin here\nlate pinlate pin"));
  QCOMPARE(ZarnikTest::pageText(other->editor()), QStringLiteral("pin there\n"));
  QVERIFY(m_messages.isEmpty());
  delete edit;
}

// Five times: keys typed at the end of a 2.4 MB line, then Ctrl+S at once.
// The page takes about a second a key there; each save writes every key.
void TestPageResponsiveness::longLine_typeThenSaveAtOnce_fiveTimes_savesEveryKey()
{
  QFile ace(ZarnikTest::dataDir() + QStringLiteral("/../../page/node_modules/ace-builds/src-min-noconflict/ace.js"));
  QVERIFY(ace.open(QIODevice::ReadOnly));
  QByteArray line = ace.readAll();
  line.replace('\n', "").replace('\r', "");
  line = line.repeated(5);
  CZarnikEditDoc *doc = open(QStringLiteral("oneline.js"), line);
  QVERIFY(doc);
  frame()->ActivateFrameOf(CZarnikEditApp::instance()->docManager()->frameOf(doc));
  frame()->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(frame()));
  doc->editor()->setFocus();
  ZarnikTest::evalIn(doc->editor(), QStringLiteral("editor.focus(); editor.navigateFileEnd(); 1"));
  QByteArray expected = line;
  for (int round = 0; round < 5; ++round) {
    QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("xyz")}));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
    expected += "xyz";
    QVERIFY2(ZarnikTest::waitFor([&] { return readFile(doc->pathName()).size() == expected.size(); }, 120000),
             qPrintable(QStringLiteral("round %1").arg(round)));
    QVERIFY(readFile(doc->pathName()) == expected);
  }
  QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
  if (!m_busyQuestions.isEmpty())
    qInfo("the page was silent long enough to be asked about %lld times", qlonglong(m_busyQuestions.size()));
  CZarnikEditApp::instance()->docManager()->frameOf(doc)->closeWithoutPrompt(); // the later tests search all
}

// Closing a document whose save waits for its page: the close waits, then
// asks as before (here about what was typed after the save).
void TestPageResponsiveness::close_waitsForSave_thenAsks()
{
  CZarnikEditDoc *doc = open(QStringLiteral("closewait.txt"), "text\n");
  QVERIFY(doc);
  QPointer<CZarnikEditDoc> guard(doc);
  CChildFrame *child = CZarnikEditApp::instance()->docManager()->frameOf(doc);
  doc->editor()->PostScript(QStringLiteral("var t = Date.now(); while (Date.now() - t < 3000) {} 1"));
  doc->DoFileSave();
  doc->editor()->AppendText(QStringLiteral("after the save"));
  QVERIFY(!child->close()); // waits for the save
  QVERIFY(doc->isSaving());
  QVERIFY(m_questions.isEmpty());
  QTRY_COMPARE_WITH_TIMEOUT(m_questions.size(), 1, 20000);
  QCOMPARE(readFile(m_dir.filePath(QStringLiteral("closewait.txt"))), QByteArray("text\n"));
  QTRY_VERIFY_WITH_TIMEOUT(!guard, 10000);
}

// As a new user tries it: type, Ctrl+S; the tab loses its "*", Close asks
// nothing. Undo after the save brings the "*" back.
void TestPageResponsiveness::typeAndSave_tabLosesStar_closeAsksNothing()
{
  CZarnikEditDoc *doc = open(QStringLiteral("star.txt"), "first\n");
  QVERIFY(doc);
  QPointer<CZarnikEditDoc> guard(doc);
  CChildFrame *child = CZarnikEditApp::instance()->docManager()->frameOf(doc);
  frame()->ActivateFrameOf(child);
  frame()->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(frame()));
  doc->editor()->setFocus();
  ZarnikTest::evalIn(doc->editor(), QStringLiteral("editor.focus(); editor.navigateFileEnd(); 1"));
  QTabWidget *tabs = frame()->tabWidget();
  const auto tabText = [&] { return tabs->tabText(tabs->indexOf(child)); };
  QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("second")}));
  QTRY_COMPARE_WITH_TIMEOUT(tabText(), QStringLiteral("star.txt*"), 10000);
  QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
  QTRY_COMPARE_WITH_TIMEOUT(readFile(doc->pathName()), QByteArray("first\nsecond"), 10000);
  QTRY_COMPARE_WITH_TIMEOUT(tabText(), QStringLiteral("star.txt"), 10000);
  QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+z")}));
  QTRY_COMPARE_WITH_TIMEOUT(tabText(), QStringLiteral("star.txt*"), 10000);
  QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+y")}));
  QTRY_COMPARE_WITH_TIMEOUT(tabText(), QStringLiteral("star.txt"), 10000);
  QVERIFY(frame()->OnCommand(CommandId::Close));
  QTRY_VERIFY_WITH_TIMEOUT(!guard, 10000);
  QVERIFY(m_questions.isEmpty());
}

void TestPageResponsiveness::pluginSetThenAppend_bothTakeEffectInOrder()
{
  CZarnikEditDoc *doc = open(QStringLiteral("plugin.txt"), "first\n");
  QVERIFY(doc);
  QCoreApplication::postEvent(CZarnikEditApp::instance(),
                              new AppTextEvent(MSG_PLUGIN_SET_TEXT, QStringLiteral("alpha\n"), doc->GetUniqueDocId()));
  QCoreApplication::postEvent(CZarnikEditApp::instance(),
                              new AppTextEvent(MSG_PLUGIN_APPEND_TEXT, QStringLiteral("beta"), doc->GetUniqueDocId()));
  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(doc->editor()), QStringLiteral("alpha\nbeta"), 10000);
}

void TestPageResponsiveness::replaceInFiles_marksBackgroundDocument_exitAsksForEach()
{
  CZarnikEditDoc *front = open(QStringLiteral("front.txt"), "needle in front\n");
  CZarnikEditDoc *back = open(QStringLiteral("back.txt"), "needle at the back\n");
  QVERIFY(front && back);
  frame()->ActivateFrameOf(CZarnikEditApp::instance()->docManager()->frameOf(front));
  QVERIFY(!front->isModified() && !back->isModified());

  // "Replace in files" in the front document's search box.
  front->editor()->PostScript(QStringLiteral(
    "window.external.OnStartReplaceAll('{\"needle\":\"needle\",\"replacement\":\"pin\"}')"));
  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(back->editor()), QStringLiteral("pin at the back\n"), 20000);
  QTRY_VERIFY_WITH_TIMEOUT(back->isModified(), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(front->isModified(), 10000);

  // Exit asks about both; neither replacement is lost without a word.
  const QString frontName = front->pathName();
  const QString backName = back->pathName();
  QPointer<CMainFrame> window = frame();
  window->close(); // once the pages have told what they did
  QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
  const QString asked = m_questions.join(QLatin1Char('|'));
  QCOMPARE(asked.count(frontName), 1);
  QCOMPARE(asked.count(backName), 1);
  delete frame();
}

// A window manager's close while a save waits for its busy page: nothing
// closes under the save, and once it is written the questions come as usual
// and the window goes.
void TestPageResponsiveness::windowManagerClose_duringSave_isTakenUpAfterIt()
{
  CZarnikEditDoc *doc = open(QStringLiteral("closing.txt"), "text\n");
  QVERIFY(doc);
  QPointer<CMainFrame> window = frame();
  QPointer<CZarnikEditDoc> guard(doc);
  doc->editor()->PostScript(QStringLiteral("editor.session.insert({row: 1, column: 0}, 'saved'); "
                                           "var t = Date.now(); while (Date.now() - t < 2000) {} 1"));
  std::optional<bool> saved;
  doc->DoFileSave([&saved](bool ok) { saved = ok; });
  doc->editor()->AppendText(QStringLiteral(" and more"));
  CloseSeen closes;
  window->installEventFilter(&closes);
  QVERIFY(ZarnikTest::sendWindowManagerClose(window));
  QTRY_VERIFY_WITH_TIMEOUT(closes.count > 0, 5000);
  QVERIFY(!saved);
  QVERIFY(guard && window->isVisible());
  QVERIFY(m_questions.isEmpty());
  QTRY_COMPARE_WITH_TIMEOUT(saved, std::optional<bool>(true), 20000);
  window->removeEventFilter(&closes);
  QTRY_COMPARE_WITH_TIMEOUT(m_questions.size(), 1, 10000);
  QVERIFY(m_questions.first().contains(QStringLiteral("closing.txt")));
  QTRY_VERIFY_WITH_TIMEOUT(!window || !window->isVisible(), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(!guard, 10000);
  QCOMPARE(readFile(m_dir.filePath(QStringLiteral("closing.txt"))), QByteArray("text\nsaved"));
}

ZARNIK_APP_TEST_MAIN(TestPageResponsiveness)
#include "tst_pageresponsiveness.moc"
