// ctest-labels: web x11 slow
// Documents opened many at a time get their editor page only when first
// shown, and the editor pages share one render process. What that could
// break: a document never shown (no page, not modified, still searched by
// Find All in document order), the undo history of a document switched away
// from and back to, and a crash of the shared render process, which must
// bring back every document with its unsaved text. While documents wait to be
// shown, a page is made ahead; the next one shown takes it and must come up
// as if it had loaded its own. A page frozen behind another tab lets its
// syntax worker and its tokens go and keeps its marks and colours. A page
// hidden for long is put away and must come back as it was: text, undo
// history, modified flag, caret, folds and a language the user chose; a call
// to it brings it back, and a crash of the render process meanwhile leaves
// it be.

#include "common/apptest.h"
#include "editor/editordoc.h"

#include "core/appsettings.h"
#include "core/commandids.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "search/findall.h"
#include "search/findresultwnd.h"
#include "shell/mainframe.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>

namespace {
constexpr int kLoadTimeout = 30000;
}

class TestPagesOnDemand : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void openedTogether_onlyTheShownGetsAPage_allShareOneProcess();
  void undoHistory_keptAcrossTabSwitches();
  void findAll_searchesDocumentsNeverShown_inDocumentOrder();
  void sharedRendererCrash_restoresEveryDocument();
  void pageMadeAhead_takenByTheNextShown_asItsOwn();
  void syntaxWorker_restsWhileTextStill_marksKept();
  void pageHiddenLong_putAway_comesBackAsItWas();

private:
  // Opens the files one after another, as the command line does; the last
  // one is shown.
  QList<CZarnikEditDoc *> openAll(const QList<QPair<QString, QByteArray>> &files);
  bool show(CZarnikEditDoc *doc);
  CMainFrame *frame() const { return CZarnikEditApp::instance()->mainFrame(); }

  QTemporaryDir m_dir;
};

void TestPagesOnDemand::initTestCase()
{
  QVERIFY(m_dir.isValid());
  CZarnikEditApp::instance()->documentServices().saveQuestion = [](QWidget *, const QString &) { return CZarnikEditDoc::AnswerNo; };
  QVERIFY(CZarnikEditApp::instance()->InitInstance({}));
  frame()->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(frame()));
}

QList<CZarnikEditDoc *> TestPagesOnDemand::openAll(const QList<QPair<QString, QByteArray>> &files)
{
  QList<CZarnikEditDoc *> docs;
  for (const auto &file : files) {
    const QString path = ZarnikTest::writeFile(m_dir, file.first, file.second);
    docs << qobject_cast<CZarnikEditDoc *>(CZarnikEditApp::instance()->OpenDocumentFile(path));
  }
  return docs;
}

bool TestPagesOnDemand::show(CZarnikEditDoc *doc)
{
  frame()->ActivateFrameOf(doc->view());
  return ZarnikTest::waitFor([doc] { return doc->editor()->isLoaded(); }, kLoadTimeout);
}

void TestPagesOnDemand::openedTogether_onlyTheShownGetsAPage_allShareOneProcess()
{
  const QList<CZarnikEditDoc *> docs = openAll({{QStringLiteral("a0.js"), "let a0 = 0;\n"},
                                                {QStringLiteral("a1.js"), "let a1 = 1;\n"},
                                                {QStringLiteral("a2.js"), "let a2 = 2;\n"}});
  QCOMPARE(docs.size(), 3);
  for (CZarnikEditDoc *doc : docs)
    QVERIFY(doc);
  QVERIFY(ZarnikTest::waitFor([&] { return docs.at(2)->editor()->isLoaded(); }, kLoadTimeout));
  QCOMPARE(ZarnikTest::pageText(docs.at(2)->editor()), QStringLiteral("let a2 = 2;\n"));

  // The others have no page, and without one nothing can have changed them.
  for (CZarnikEditDoc *doc : {docs.at(0), docs.at(1)}) {
    QVERIFY(!doc->editor()->isPageStarted());
    QVERIFY(doc->editor()->stateKnown());
    QVERIFY(!doc->isModified());
  }

  // Shown, a document reads its file; its page lives in the same process.
  QVERIFY(show(docs.at(0)));
  QCOMPARE(ZarnikTest::pageText(docs.at(0)->editor()), QStringLiteral("let a0 = 0;\n"));
  QVERIFY(!docs.at(0)->isModified());
  QVERIFY(!docs.at(1)->editor()->isPageStarted());
  const qint64 pid = docs.at(2)->editor()->page()->renderProcessPid();
  QVERIFY(pid > 0);
  QCOMPARE(docs.at(0)->editor()->page()->renderProcessPid(), pid);
}

void TestPagesOnDemand::undoHistory_keptAcrossTabSwitches()
{
  const QList<CZarnikEditDoc *> docs =
    openAll({{QStringLiteral("u0.js"), "var kept = 1;\n"}, {QStringLiteral("u1.js"), "var other = 2;\n"}});
  QVERIFY(show(docs.at(0)));
  CCodeEditor *editor = docs.at(0)->editor();
  editor->InsertAtCursor(QStringLiteral("typed();"));
  QTRY_VERIFY_WITH_TIMEOUT(docs.at(0)->isModified(), 10000);
  const QString typed = editor->shadowText();
  QVERIFY(typed.contains(QStringLiteral("typed();")));

  // Away long enough for the hidden page to be frozen, then back.
  QVERIFY(show(docs.at(1)));
  QTRY_COMPARE_WITH_TIMEOUT(editor->page()->lifecycleState(), QWebEnginePage::LifecycleState::Frozen, 10000);
  QVERIFY(show(docs.at(0)));
  QCOMPARE(ZarnikTest::pageText(editor), typed);
  QVERIFY(docs.at(0)->isModified());

  {
    QVERIFY(docs.at(0)->view()->OnCommand(CommandId::Undo));
  }
  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(editor), QStringLiteral("var kept = 1;\n"), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(!docs.at(0)->isModified(), 10000);
  QVERIFY(!docs.at(1)->isModified());
}

void TestPagesOnDemand::findAll_searchesDocumentsNeverShown_inDocumentOrder()
{
  const QList<CZarnikEditDoc *> docs = openAll({{QStringLiteral("f0.js"), "// needle first\n"},
                                                {QStringLiteral("f1.js"), "nothing here\n"},
                                                {QStringLiteral("f2.js"), "needle();\nneedle = 2;\n"}});
  QVERIFY(ZarnikTest::waitFor([&] { return docs.at(2)->editor()->isLoaded(); }, kLoadTimeout));
  QVERIFY(!docs.at(0)->editor()->isPageStarted());
  QVERIFY(!docs.at(1)->editor()->isPageStarted());

  auto *results = frame()->findChild<CFindResultWnd *>();
  QVERIFY(results);
  QSignalSpy finished(CFindAll::instance(), &CFindAll::searchFinished);
  CFindAll::instance()->OnStartFindAll(QStringLiteral("{\"needle\":\"needle\",\"caseSensitive\":true}"));
  QVERIFY(!finished.isEmpty() || finished.wait(2 * kLoadTimeout));
  // The results page may first load now, with the rows waiting for it.
  QTRY_VERIFY_WITH_TIMEOUT(results->isPageReady(), kLoadTimeout);

  const QStringList headers =
    ZarnikTest::evalInPage(results->page(),
                           QStringLiteral("Array.prototype.map.call(document.querySelectorAll('#find-results strong'),"
                                          " function (e) { return e.textContent; })"))
      .toStringList();
  QCOMPARE(headers, (QStringList{QStringLiteral("1 hits in ") + docs.at(0)->editor()->GetFilePath() + QLatin1Char(' '),
                                 QStringLiteral("2 hits in ") + docs.at(2)->editor()->GetFilePath() + QLatin1Char(' ')}));
  const QStringList rows =
    ZarnikTest::evalInPage(results->page(),
                           QStringLiteral("Array.prototype.map.call(document.querySelectorAll('#find-results "
                                          ".find-result-anchor'), function (e) { return e.getAttribute('uniqueDocId'); })"))
      .toStringList();
  const QString first = QString::number(docs.at(0)->GetUniqueDocId());
  const QString last = QString::number(docs.at(2)->GetUniqueDocId());
  QCOMPARE(rows, (QStringList{first, last, last}));
  // Searching made no change.
  for (CZarnikEditDoc *doc : docs)
    QVERIFY(!doc->isModified());
}

void TestPagesOnDemand::sharedRendererCrash_restoresEveryDocument()
{
  const QList<CZarnikEditDoc *> docs = openAll({{QStringLiteral("c0.js"), "zero();\n"},
                                                {QStringLiteral("c1.js"), "one();\n"},
                                                {QStringLiteral("c2.js"), "two();\n"}});
  QVERIFY(show(docs.at(0)));
  QVERIFY(show(docs.at(2)));
  QVERIFY(!docs.at(1)->editor()->isPageStarted());
  for (CZarnikEditDoc *doc : {docs.at(0), docs.at(2)})
    doc->editor()->AppendText(QStringLiteral("unsaved();\n"));
  for (CZarnikEditDoc *doc : {docs.at(0), docs.at(2)})
    QTRY_VERIFY_WITH_TIMEOUT(doc->isModified() && doc->editor()->shadowText().endsWith(QStringLiteral("unsaved();\n")),
                             10000);
  const QString zero = docs.at(0)->editor()->shadowText();
  const QString two = docs.at(2)->editor()->shadowText();

  const qint64 pid = docs.at(2)->editor()->page()->renderProcessPid();
  QVERIFY(pid > 0);
  QCOMPARE(docs.at(0)->editor()->page()->renderProcessPid(), pid);
  // The page made ahead for the hidden one goes down with them.
  QTRY_VERIFY_WITH_TIMEOUT(CCodeEditor::sparePageWaiting(), 10000);
  QSignalSpy recovering0(docs.at(0)->editor(), &CCodeEditor::pageRecovering);
  QSignalSpy recovering2(docs.at(2)->editor(), &CCodeEditor::pageRecovering);
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  QTRY_VERIFY_WITH_TIMEOUT(recovering0.count() == 1 && recovering2.count() == 1, 10000);

  // Both come back with what was typed, still modified; the hidden one too.
  for (CZarnikEditDoc *doc : {docs.at(0), docs.at(2)})
    QVERIFY(ZarnikTest::waitFor([doc] { return doc->editor()->isLoaded(); }, kLoadTimeout));
  QCOMPARE(ZarnikTest::pageText(docs.at(0)->editor()), zero);
  QCOMPARE(ZarnikTest::pageText(docs.at(2)->editor()), two);
  QTRY_VERIFY_WITH_TIMEOUT(docs.at(0)->isModified() && docs.at(2)->isModified(), 10000);
  // The one never shown is still without a page, and comes up from its file.
  QVERIFY(!docs.at(1)->isModified());
  QVERIFY(show(docs.at(1)));
  QCOMPARE(ZarnikTest::pageText(docs.at(1)->editor()), QStringLiteral("one();\n"));
}

void TestPagesOnDemand::pageMadeAhead_takenByTheNextShown_asItsOwn()
{
  const QList<CZarnikEditDoc *> docs = openAll({{QStringLiteral("s0.js"), "let s0 = 0;\n"},
                                                {QStringLiteral("s1.css"), "body { color: red; }\n"},
                                                {QStringLiteral("s2.js"), "let s2 = 2;\n"}});
  QVERIFY(ZarnikTest::waitFor([&] { return docs.at(2)->editor()->isLoaded(); }, kLoadTimeout));
  QTRY_VERIFY_WITH_TIMEOUT(CCodeEditor::sparePageWaiting(), 10000);
  // Made ahead in the old theme; the document is shown in the new one.
  AppSettings settings;
  const QString oldTheme = settings.theme();
  settings.setTheme(QStringLiteral("Monokai"));

  struct Case
  {
    CZarnikEditDoc *doc;
    QString text;
    QString mode;
  };
  const Case cases[] = {{docs.at(0), QStringLiteral("let s0 = 0;\n"), QStringLiteral("ace/mode/javascript")},
                        {docs.at(1), QStringLiteral("body { color: red; }\n"), QStringLiteral("ace/mode/css")}};
  for (const Case &c : cases) {
    QTRY_VERIFY_WITH_TIMEOUT(CCodeEditor::sparePageWaiting(), 10000);
    const qint64 pid = docs.at(2)->editor()->page()->renderProcessPid();
    QVERIFY(show(c.doc));
    QVERIFY(!CCodeEditor::sparePageWaiting()); // taken
    CCodeEditor *editor = c.doc->editor();
    QCOMPARE(editor->page()->renderProcessPid(), pid);
    QCOMPARE(ZarnikTest::pageText(editor), c.text);
    QCOMPARE(ZarnikTest::evalInPage(editor->page(), QStringLiteral("editor.session.$modeId")).toString(), c.mode);
    QCOMPARE(ZarnikTest::evalInPage(editor->page(), QStringLiteral("editor.getTheme()")).toString(),
             QStringLiteral("ace/theme/monokai"));
    QCOMPARE(ZarnikTest::evalInPage(editor->page(), QStringLiteral("filePath")).toString(),
             c.doc->pathName());
    QVERIFY(!c.doc->isModified());

    // Its changes reach the host, and undo stops at the file's text.
    editor->InsertAtCursor(QStringLiteral("typed"));
    QTRY_VERIFY_WITH_TIMEOUT(c.doc->isModified() && editor->shadowText().contains(QStringLiteral("typed")), 10000);
    {
      QVERIFY(c.doc->view()->OnCommand(CommandId::Undo));
      QVERIFY(c.doc->view()->OnCommand(CommandId::Undo));
    }
    QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(editor), c.text, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!c.doc->isModified(), 10000);
  }
  settings.setTheme(oldTheme);
}

void TestPagesOnDemand::syntaxWorker_restsWhileTextStill_marksKept()
{
  const QList<CZarnikEditDoc *> docs =
    openAll({{QStringLiteral("w0.js"), "var a = 1\nvar b = 2\n"}, {QStringLiteral("w1.js"), "var fine = 1;\n"}});
  QVERIFY(show(docs.at(0)));
  CCodeEditor *editor = docs.at(0)->editor();
  QWebEnginePage *page = editor->page();
  const QString state = QStringLiteral("[!!editor.session.$worker, editor.session.getAnnotations().length]");
  const auto workerAndMarks = [&] { return ZarnikTest::evalInPage(page, state).toList(); };
  // A missing semicolon is a mark on each line. Once the worker has looked
  // and the text stays as it was, it stops; the marks stay.
  QTRY_COMPARE_WITH_TIMEOUT(workerAndMarks(), (QVariantList{true, 2}), 10000);
  QTRY_COMPARE_WITH_TIMEOUT(workerAndMarks(), (QVariantList{false, 2}), 10000);

  // A change starts a new one, which looks at the whole text, then rests.
  editor->AppendText(QStringLiteral("var c = 3\n"));
  QTRY_COMPARE_WITH_TIMEOUT(workerAndMarks(), (QVariantList{true, 3}), 10000);
  QTRY_COMPARE_WITH_TIMEOUT(workerAndMarks(), (QVariantList{false, 3}), 10000);

  // Frozen behind another tab, then woken and changed while hidden, as by a
  // replace: no worker starts there. Its tokens went as it froze; the rows
  // are coloured as before when asked for.
  const QString colours = QStringLiteral("JSON.stringify([0, 1, 2].map(function (row) {"
                                         " return editor.session.getTokens(row); }))");
  const QString coloured = ZarnikTest::evalInPage(page, colours).toString();
  QVERIFY(coloured.contains(QLatin1String("keyword")));
  QVERIFY(show(docs.at(1)));
  QTRY_COMPARE_WITH_TIMEOUT(page->lifecycleState(), QWebEnginePage::LifecycleState::Frozen, 10000);
  page->setLifecycleState(QWebEnginePage::LifecycleState::Active);
  QCOMPARE(ZarnikTest::evalInPage(page, QStringLiteral("editor.session.bgTokenizer.lines.filter(Boolean).length")).toInt(), 0);
  QCOMPARE(ZarnikTest::evalInPage(page, colours).toString(), coloured);
  editor->AppendText(QStringLiteral("var d = 4\n"));
  QCOMPARE(workerAndMarks(), (QVariantList{false, 3}));

  // Shown again, it looks at what changed meanwhile.
  QVERIFY(show(docs.at(0)));
  QTRY_COMPARE_WITH_TIMEOUT(workerAndMarks(), (QVariantList{true, 4}), 10000);

  // Marks kept by a worker at rest go with their mode.
  QTRY_COMPARE_WITH_TIMEOUT(workerAndMarks(), (QVariantList{false, 4}), 10000);
  editor->SetLanguage(QStringLiteral("Text"), QStringLiteral("ace/mode/text"));
  QTRY_COMPARE_WITH_TIMEOUT(workerAndMarks(), (QVariantList{false, 0}), 10000);
}

void TestPagesOnDemand::pageHiddenLong_putAway_comesBackAsItWas()
{
  CCodeEditor::setPutAwayDelay(300);
  const auto longAgain = qScopeGuard([] { CCodeEditor::setPutAwayDelay(10 * 60 * 1000); });
  const QString original = QStringLiteral("function a() {\n  return 1;\n}\nvar b = 2;\n");
  const QList<CZarnikEditDoc *> docs = openAll({{QStringLiteral("p0.js"), original.toUtf8()},
                                                {QStringLiteral("p1.js"), "var still = 0;\n"},
                                                {QStringLiteral("p2.js"), "var other = 3;\n"}});
  QVERIFY(show(docs.at(1)));
  QVERIFY(show(docs.at(0)));
  CCodeEditor *editor = docs.at(0)->editor();
  QWebEnginePage *page = editor->page();
  // Two changes, the caret moved, the function folded, and a language chosen.
  editor->AppendText(QStringLiteral("first();\n"));
  QTRY_VERIFY_WITH_TIMEOUT(editor->shadowText().endsWith(QStringLiteral("first();\n")), 10000);
  ZarnikTest::evalInPage(page, QStringLiteral("editor.session.getUndoManager().startNewGroup(), 1"));
  editor->AppendText(QStringLiteral("second();\n"));
  editor->GoToLine(4, 3);
  // Folding takes the script mode's rules, which the page may still be
  // loading; the language is changed only once the fold is there.
  QTRY_COMPARE_WITH_TIMEOUT(
    ZarnikTest::evalInPage(page, QStringLiteral("editor.session.$mode.$id === 'ace/mode/javascript' && "
                                                "!editor.session.getAllFolds().length && editor.session.foldAll(), "
                                                "editor.session.getAllFolds().length"))
      .toInt(),
    1, 10000);
  editor->SetLanguage(QStringLiteral("Text"), QStringLiteral("ace/mode/text"));
  editor->SetWordWrap(false);
  editor->SetZoom(150);
  const QString looks =
    QStringLiteral("JSON.stringify([editor.session.getUndoManager().$undoStack.length, "
                   "editor.session.getAllFolds().length, editor.session.$modeId, editor.session.getOption('wrap'), "
                   "window.devicePixelRatio])");
  const QString looked = QStringLiteral("[2,1,\"ace/mode/text\",\"off\",1.5]");
  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::evalInPage(page, looks).toString(), looked, 10000);
  QTRY_VERIFY_WITH_TIMEOUT(editor->state().row == 3 && docs.at(0)->isModified(), 10000);
  const QString typed = editor->shadowText();
  const EditorState before = editor->state();
  ZarnikTest::evalInPage(page, QStringLiteral("window.zarnikSamePage = true"));

  // Hidden, both are put away; neither's modified flag moves meanwhile.
  QSignalSpy modified0(docs.at(0), &CZarnikEditDoc::modifiedChanged);
  QSignalSpy modified1(docs.at(1), &CZarnikEditDoc::modifiedChanged);
  QVERIFY(show(docs.at(2)));
  QTRY_VERIFY_WITH_TIMEOUT(editor->isPageAway() && docs.at(1)->editor()->isPageAway(), 10000);
  QCOMPARE(page->lifecycleState(), QWebEnginePage::LifecycleState::Discarded);
  QVERIFY(docs.at(0)->isModified());
  QVERIFY(!docs.at(1)->isModified());
  // New settings wait for them to come back.
  frame()->NotifyViewsOptionsChanged();
  QVERIFY(editor->isPageAway() && docs.at(1)->editor()->isPageAway());

  // The render process dies meanwhile: the shown page comes back, the pages
  // put away stay away.
  const qint64 pid = docs.at(2)->editor()->page()->renderProcessPid();
  QVERIFY(pid > 0);
  QSignalSpy recovering(docs.at(2)->editor(), &CCodeEditor::pageRecovering);
  ::kill(static_cast<pid_t>(pid), SIGKILL);
  QTRY_VERIFY_WITH_TIMEOUT(recovering.count() == 1, 10000);
  QVERIFY(ZarnikTest::waitFor([&] { return docs.at(2)->editor()->isLoaded(); }, kLoadTimeout));
  QVERIFY(editor->isPageAway());

  // A call brings a page back: the unchanged one answers with its file's text.
  {
    QCOMPARE(EditorTest::jobText(docs.at(1)->editor()), std::optional<QString>(QStringLiteral("var still = 0;\n")));
  }
  QVERIFY(!docs.at(1)->editor()->isPageAway());
  QVERIFY(!docs.at(1)->isModified() && !docs.at(1)->editor()->CanUndo());
  // Still hidden, it is put away again.
  QTRY_VERIFY_WITH_TIMEOUT(docs.at(1)->editor()->isPageAway(), 10000);

  // Shown, the other comes back as it was.
  QVERIFY(show(docs.at(0)));
  QVERIFY(!editor->isPageAway());
  QCOMPARE(ZarnikTest::evalInPage(page, QStringLiteral("!!window.zarnikSamePage")), QVariant(false));
  QCOMPARE(ZarnikTest::pageText(editor), typed);
  QCOMPARE(ZarnikTest::evalInPage(page, looks).toString(), looked);
  QCOMPARE(editor->GetLanguageName(), QStringLiteral("Text"));
  QTRY_VERIFY_WITH_TIMEOUT(editor->state() == before, 10000);
  QCOMPARE(modified0.count(), 0);
  QCOMPARE(modified1.count(), 0);

  // Its history undoes both changes, one at a time, back to the file.
  {
    QVERIFY(docs.at(0)->view()->OnCommand(CommandId::Undo));
  }
  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(editor), original + QStringLiteral("first();\n"), 10000);
  {
    QVERIFY(docs.at(0)->view()->OnCommand(CommandId::Undo));
  }
  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(editor), original, 10000);
  QTRY_VERIFY_WITH_TIMEOUT(!docs.at(0)->isModified(), 10000);
}

ZARNIK_APP_TEST_MAIN(TestPagesOnDemand)
#include "tst_pagesondemand.moc"
