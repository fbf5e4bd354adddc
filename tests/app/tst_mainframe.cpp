// ctest-labels: web
// The main frame as the application composes it, with real source documents:
// menu texts and ids, every command served or disabled, the menu that follows
// the active document, accelerators, the tab commands, the status bar's caret
// pane and zoom controls, and routing to the active view.

#include "common/apptest.h"
#include "common/eventcounter.h"

#include "core/commandids.h"
#include "core/commandregistry.h"
#include "core/commandtable.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "recorder/screenrecorder.h"
#include "shell/childframe.h"
#include "shell/docmanager.h"
#include "settings/optiondock.h"
#include "ui/propertygrid.h"
#include "shell/mainframe.h"
#include "texttools/colormenubutton.h"
#include "texttools/colorpalettegrid.h"
#include "ui/mfcpopupmenuex.h"
#include "ui/zoomslider.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

namespace {

// Finds the item of `id` in a menu tree; `path` gets the popup titles.
QAction *findItem(const QList<QMenu *> &menus, int id, QStringList *path = nullptr)
{
  // The search goes depth first and the first match wins. Each level puts its own title in front
  // of what the level below found: for the LF item the inner call gives "Line Endings" and the
  // outer one makes it "&Edit", "Line Endings". When nothing matches, path is left as it was.
  for (QMenu *menu : menus) {
    for (QAction *a : menu->actions()) {
      // An item that opens a submenu is only descended into; its own data is not compared with the
      // id.
      if (a->menu()) {
        QStringList sub;
        if (QAction *found = findItem({a->menu()}, id, &sub)) {
          if (path)
            *path = QStringList{menu->title()} + sub;
          return found;
        }
      } else if (!a->isSeparator() && a->data().toInt() == id) {
        if (path)
          *path = QStringList{menu->title()};
        return a;
      }
    }
  }
  return nullptr;
}

// Gives null for a null pointer as well as for an object of another class, so callers check the
// result once for both cases.
CZarnikEditDoc *asDoc(QObject *o)
{
  return qobject_cast<CZarnikEditDoc *>(o);
}

} // namespace

// All slots work on the one application, frame and document manager set up in initTestCase. Each
// starts without an open document because cleanup closes them after every slot and every data row,
// so a test must not count on tabs left by the one before it.
class TestMainFrame : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanup();
  void menuItems_data();
  void menuItems();
  void menu128_lacksConfigureAndHelp();
  void accelerators_data();
  void accelerators();
  void menusFollowActiveDocument();
  void recorderCommands_followTheRecording();
  void closeAllButThis_keepsActiveTab();
  void statusBar_caretAndZoomFollowEditor();
  void editorState_caretPaneAndCommandsFollowAtOnce();
  void caretMoves_layNothingOut();
  void statusBar_encodingAndLineEndsFollowEditor();
  void zoomSlider_withoutEditor_onlyChangesText();
  void tabSwitch_languageRowFollowsActiveDocument();
  void commands_routeToActiveView();
  void commandTable_everyCommandServedOrDisabled();
  void toolbar_colorButtonRunsColorPickerOfActiveView();

private:
  // Returns null when the file can't be written, the document can't be opened or its page does not
  // load in time; callers verify the pointer before they use it.
  CZarnikEditDoc *openLoaded(const QString &name, const QByteArray &content);

  QTemporaryDir m_dir;
  CDocManagerEx *m_manager = nullptr;
  CMainFrame *m_frame = nullptr;
};

void TestMainFrame::initTestCase()
{
  QVERIFY(CZarnikEditApp::instance()->InitInstance({}));
  m_manager = CZarnikEditApp::instance()->docManager();
  m_frame = CZarnikEditApp::instance()->mainFrame();
  QVERIFY(m_manager && m_frame);
  cleanup(); // without the new document start-up made
}

// QtTest calls this after each test, and initTestCase calls it once by hand. The tab count is
// polled with the event loop running, so the next test does not start while tabs are still on
// their way out.
void TestMainFrame::cleanup()
{
  m_manager->CloseAllDocuments();
  QTRY_COMPARE(m_frame->tabWidget()->count(), 0);
}

CZarnikEditDoc *TestMainFrame::openLoaded(const QString &name, const QByteArray &content)
{
  // Opened without the Text flag, so the bytes reach the disk exactly as given. The line end and
  // encoding test depends on that for its CR LF pairs and its byte order mark.
  QFile f(m_dir.filePath(name));
  if (!f.open(QIODevice::WriteOnly))
    return nullptr;
  f.write(content);
  // Closing writes out what is still buffered; the program opens the same path right after.
  f.close();
  CZarnikEditDoc *doc = asDoc(m_manager->OpenDocumentFile(f.fileName()));
  if (!doc)
    return nullptr;
  // Opening returns before the page has loaded. Tests that read the caret, the zoom or the text
  // need the loaded page, so the wait is done here for all of them.
  if (!ZarnikTest::waitFor([&] { return doc->editor()->isLoaded(); }, 30000))
    return nullptr;
  return doc;
}

void TestMainFrame::menuItems_data()
{
  // The column types must match what the rows stream in exactly, which is why each command is cast
  // to int.
  QTest::addColumn<int>("id");
  QTest::addColumn<QString>("text");
  // The titles of the menus on the way to the item, outermost first and joined with a slash.
  // "&Edit/Format.." is the popup "Format.." inside "&Edit".
  QTest::addColumn<QString>("path");
  QTest::newRow("new") << int(CommandId::New) << "&New\tCtrl+N" << "&File";
  QTest::newRow("new project") << int(CommandId::NewProject) << "New Project" << "&File";
  QTest::newRow("close all") << int(CommandId::CloseAll) << "Close All\tCtrl+Shit+W" << "&File";
  QTest::newRow("save as") << int(CommandId::SaveAs) << "Save &As...\tCtrl+Alt+S" << "&File";
  QTest::newRow("save all") << int(CommandId::SaveAll) << "Save All\tShit+Ctrl+S" << "&File";
  QTest::newRow("print setup") << int(CommandId::PrintSetup) << "P&rint Setup..." << "&File";
  QTest::newRow("exit") << int(CommandId::AppExit) << "E&xit" << "&File";
  QTest::newRow("undo") << int(CommandId::Undo) << "&Undo\tCtrl+Z" << "&Edit";
  QTest::newRow("find previous") << int(CommandId::FindPrevious) << "Find Previous\tCtrl+Shift+K" << "&Edit";
  QTest::newRow("go to line") << int(CommandId::GoToLine) << "Go to Line..." << "&Edit";
  // Texts are compared character by character: this one ends its label with the single ellipsis
  // character, while "Go to Line..." has three dots. The tab separates the label from the key
  // shown beside it.
  QTest::newRow("find in folder") << int(CommandId::FindInFolder) << "Find in Folder…\tCtrl+Shift+F" << "&Edit";
  QTest::newRow("block comments") << int(CommandId::ToggleBlockComments) << "Toggle Block Comments\tCtrl+Shift+/" << "&Edit/Format..";
  QTest::newRow("fold all") << int(CommandId::FoldAll) << "Fold all\tAlt+O" << "&Edit/Format..";
  QTest::newRow("extra spaces") << int(CommandId::RemoveExtraSpaces) << "Remove only Extra Spaces" << "&Edit/Advanced";
  QTest::newRow("inline editor") << int(CommandId::OpenInlineEditor) << "Open Inline Editor" << "&Edit";
  QTest::newRow("line endings lf") << int(CommandId::LineEndingsLf) << "LF" << "&Edit/Line Endings";
  QTest::newRow("line endings cr lf") << int(CommandId::LineEndingsCrLf) << "CR LF" << "&Edit/Line Endings";
  QTest::newRow("indent guides") << int(CommandId::ShowIndentGuide) << "Show Indent Guid" << "&View";
  QTest::newRow("file browser") << int(CommandId::FileBrowser) << "File Browser" << "&View/Other Windows";
  QTest::newRow("run") << int(CommandId::Run) << "Run" << "Run";
  QTest::newRow("stop") << int(CommandId::Stop) << "Stop" << "Run";
  // Two items read "Stop". The id and the path tell them apart: one is directly in Run, this one
  // in its Server popup.
  QTest::newRow("server stop") << int(CommandId::ServerStop) << "Stop" << "Run/Server";
  QTest::newRow("configure") << int(CommandId::Configure) << "Configure" << "Run";
  QTest::newRow("start recording") << int(CommandId::StartRecording) << "Start Screen Recording" << "Run";
  QTest::newRow("stop recording") << int(CommandId::SendStopMessage) << "Send Stop Message\tCtrl+Q" << "Run";
  QTest::newRow("new window") << int(CommandId::NewWindow) << "New Window" << "Window";
  QTest::newRow("windows dialog") << int(CommandId::WindowsDialog) << "&Windows..." << "Window";
  QTest::newRow("help") << int(CommandId::Help) << "&Help" << "&Help";
  QTest::newRow("about") << int(CommandId::About) << "&About Zarnik..." << "&Help";
}

void TestMainFrame::menuItems()
{
  QFETCH(int, id);
  QFETCH(QString, text);
  QFETCH(QString, path);
  QStringList where;
  // No document is open here, so the menus are asked for by number instead of taken from the
  // frame's current state. 130 is the set the frame uses while a document is active.
  QAction *item = findItem(m_frame->menus(130), id, &where);
  QVERIFY(item);
  QCOMPARE(item->text(), text);
  QCOMPARE(where.join(QLatin1Char('/')), path);
  // Menu, toolbar and keys share one action per command.
  QCOMPARE(m_frame->commandAction(id), item);
}

void TestMainFrame::menu128_lacksConfigureAndHelp()
{
  // 128 is the set the frame uses while no document is open.
  const QList<QMenu *> menus = m_frame->menus(128);
  QStringList titles;
  for (QMenu *m : menus)
    titles.append(m->title());
  QCOMPARE(titles, (QStringList{"&File", "&Edit", "&View", "Run", "Window", "&Help"}));
  QVERIFY(!findItem(menus, CommandId::Configure));
  QVERIFY(!findItem(menus, CommandId::Help));
  QVERIFY(findItem(menus, CommandId::About));
  QVERIFY(findItem(menus, CommandId::Run));
  QVERIFY(findItem(menus, CommandId::StartRecording));
  QVERIFY(findItem(menus, CommandId::SendStopMessage));
  QVERIFY(findItem(menus, CommandId::NewProject)); // the way to the first project
  // The tab menu 423.
  QStringList tabItems;
  // Each entry is flattened to its id and its label, and a separator to a dash, so one comparison
  // covers order, ids and texts. section() cuts the text at the first tab, so a key shown behind
  // the label does not count.
  for (QAction *a : m_frame->tabContextMenu()->actions())
    tabItems.append(a->isSeparator() ? QStringLiteral("-")
                                     : QString::number(a->data().toInt()) + QLatin1Char(' ')
                                         + a->text().section(QLatin1Char('\t'), 0, 0));
  QCOMPARE(tabItems, (QStringList{"57602 &Close", "32810 Close All", "32942 Close All But This", "-",
                                  "33350 New Vertical Tab Group", "33351 Move to Next Tab Group",
                                  "33352 Move to Previous Tab Group"}));
}

void TestMainFrame::accelerators_data()
{
  // Each row is a key and the one command it has to reach; the keys are stated here on their own
  // and not read from the menu texts.
  QTest::addColumn<QKeySequence>("key");
  QTest::addColumn<int>("id");
  QTest::newRow("Ctrl+Shift+R") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R) << int(CommandId::Run);
  QTest::newRow("Ctrl+R") << QKeySequence(Qt::CTRL | Qt::Key_R) << int(CommandId::TestOnBrowser);
  QTest::newRow("Ctrl+Shift+W") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W) << int(CommandId::CloseAll);
  QTest::newRow("Ctrl+Alt+S") << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S) << int(CommandId::SaveAs);
  QTest::newRow("Ctrl+Q") << QKeySequence(Qt::CTRL | Qt::Key_Q) << int(CommandId::SendStopMessage);
  QTest::newRow("Ctrl+Shift+Q") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q) << int(CommandId::AppExit);
  QTest::newRow("Ctrl+/") << QKeySequence(Qt::CTRL | Qt::Key_Slash) << int(CommandId::ToggleComments);
  // With Shift held, the slash key of a US keyboard reports a question mark, so the key shown in
  // the menu as Ctrl+Shift+/ is registered in this form.
  QTest::newRow("Ctrl+Shift+?") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Question) << int(CommandId::ToggleBlockComments);
  QTest::newRow("Ctrl+Tab") << QKeySequence(Qt::CTRL | Qt::Key_Tab) << int(CommandId::Indent);
  // Qt reports Tab pressed with Shift as Key_Backtab, so a sequence made with Key_Tab would not
  // match the key press.
  QTest::newRow("Shift+Tab") << QKeySequence(Qt::SHIFT | Qt::Key_Backtab) << int(CommandId::Outdent);
  QTest::newRow("Alt+Shift+L") << QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_L) << int(CommandId::UnfoldSelection);
  QTest::newRow("Ctrl+G") << QKeySequence(Qt::CTRL | Qt::Key_G) << int(CommandId::GoToLine);
  QTest::newRow("Ctrl+Shift+F") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F) << int(CommandId::FindInFolder);
  QTest::newRow("F6") << QKeySequence(Qt::Key_F6) << int(CommandId::NextPane);
  QTest::newRow("Shift+F6") << QKeySequence(Qt::SHIFT | Qt::Key_F6) << int(CommandId::PrevPane);
  QTest::newRow("Ctrl+PgDn") << QKeySequence(Qt::CTRL | Qt::Key_PageDown) << int(CommandId::NextDocument);
  QTest::newRow("Ctrl+PgUp") << QKeySequence(Qt::CTRL | Qt::Key_PageUp) << int(CommandId::PreviousDocument);
  QTest::newRow("Ctrl+Shift+PgDn") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown) << int(CommandId::MoveTabRight);
  QTest::newRow("Ctrl+Shift+PgUp") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp) << int(CommandId::MoveTabLeft);
}

void TestMainFrame::accelerators()
{
  QFETCH(QKeySequence, key);
  QFETCH(int, id);
  // Exactly one window action carries the key (two would cancel each other).
  QList<int> owners;
  // The search covers every action below the frame, at any depth, and looks at all shortcuts of an
  // action, not just its first. A second owner hidden in a pane or as an alternative key is
  // therefore found too.
  for (QAction *a : m_frame->findChildren<QAction *>()) {
    if (a->shortcuts().contains(key))
      owners.append(a->data().toInt());
  }
  // Comparing the whole list fails in three cases: no owner, more than one owner, or a single
  // owner with another id.
  QCOMPARE(owners, QList<int>{id});
  // With this context the key works wherever the focus is inside the window, not only in the
  // widget that holds the action.
  QCOMPARE(m_frame->commandAction(id)->shortcutContext(), Qt::WindowShortcut);
}

void TestMainFrame::menusFollowActiveDocument()
{
  // Cleanup has left no document, so this is the idle state: Save and Undo have nothing to act on,
  // while Open needs no document.
  QCOMPARE(m_frame->currentMenuId(), 128);
  QCOMPARE(m_frame->windowTitle(), QStringLiteral("Zarnik"));
  QVERIFY(!m_frame->isCommandEnabled(CommandId::Save));
  QVERIFY(!m_frame->isCommandEnabled(CommandId::Undo));
  QVERIFY(m_frame->isCommandEnabled(CommandId::Open));
  CZarnikEditDoc *doc = asDoc(m_manager->OnFileNew());
  QVERIFY(doc);
  // Menu and title are compared without waiting: they have to be switched by the time OnFileNew
  // returns.
  QCOMPARE(m_frame->currentMenuId(), 130);
  QCOMPARE(m_frame->windowTitle(), doc->title() + QStringLiteral(" - Zarnik"));
  // Save needs the page: enabled once it has loaded.
  QTRY_VERIFY_WITH_TIMEOUT(m_frame->isCommandEnabled(CommandId::Save), 30000);
  QCOMPARE(m_frame->GetActiveEditorView(), doc->view());
  m_frame->OnCommand(CommandId::Close);
  // Closing may finish through the event loop, so the return to the idle menu is polled for. The
  // view is checked after that, when the document is gone.
  QTRY_COMPARE(m_frame->currentMenuId(), 128);
  QVERIFY(!m_frame->GetActiveEditorView());
}

void TestMainFrame::recorderCommands_followTheRecording()
{
  // Offscreen nothing can be captured: a recording starts and ends at once.
  CScreenRecorder *recorder = CZarnikEditApp::instance()->screenRecorder();
  QVERIFY(recorder);
  // Brings the enabled states up to date by hand, so the first two checks do not depend on when
  // the status timer last ran.
  m_frame->UpdateCommandStates();
  QVERIFY(m_frame->commandAction(CommandId::StartRecording)->isEnabled());
  QVERIFY(!m_frame->commandAction(CommandId::SendStopMessage)->isEnabled());
  QVERIFY(m_frame->OnCommand(CommandId::StartRecording));
  QVERIFY(recorder->current());
  QTRY_VERIFY(!recorder->isRecording());
  // No update is called by hand this time: the program itself has to notice that the recording
  // ended and offer Start again.
  QTRY_VERIFY(m_frame->commandAction(CommandId::StartRecording)->isEnabled());
  QVERIFY(!m_frame->commandAction(CommandId::SendStopMessage)->isEnabled());
}

void TestMainFrame::closeAllButThis_keepsActiveTab()
{
  QList<CZarnikEditDoc *> docs;
  // The fourth document is in front after this loop. The test keeps the second, so tabs have to go
  // on both sides of it: one before and two after.
  for (int i = 0; i < 4; ++i)
    docs.append(asDoc(m_manager->OnFileNew()));
  // The command takes the tab in front as the one to keep, so the choice is made by activating its
  // frame.
  m_frame->ActivateFrameOf(m_manager->frameOf(docs.at(1)));
  m_frame->OnCommand(CommandId::CloseAllButThis);
  QTRY_COMPARE(m_manager->documentCount(), 1);
  QCOMPARE(m_manager->documents().first(), docs.at(1));
  QCOMPARE(m_frame->tabWidget()->count(), 1);
  QCOMPARE(m_frame->GetActiveEditorView(), docs.at(1)->view());
}

void TestMainFrame::statusBar_caretAndZoomFollowEditor()
{
  CZarnikEditDoc *first = openLoaded(QStringLiteral("caret.js"), "line one\nline two\n");
  QVERIFY(first);
  CCodeEditor *editor = first->editor();
  // The 500 ms timer fills the caret pane from the page.
  QTRY_VERIFY_WITH_TIMEOUT(!m_frame->caretPane()->text().isEmpty(), 5000);
  // Both sides are read again on every try, so the pane is compared with the caret text of that
  // moment and not with an early one.
  QTRY_COMPARE_WITH_TIMEOUT(m_frame->caretPane()->text(), editor->GetCaretText(), 5000);

  // The slider sets the active editor's zoom and shows the value.
  emit m_frame->zoomSlider()->zoomChanged(150);
  QCOMPARE(m_frame->zoomTextPane()->text(), QStringLiteral("150%"));
  QTRY_COMPARE_WITH_TIMEOUT(editor->GetZoom(), 150, 5000);

  // Another document at 100: the slider follows the active one.
  CZarnikEditDoc *second = openLoaded(QStringLiteral("other.js"), "x\n");
  QVERIFY(second);
  // Called by hand so that the result does not hang on the next tick of the timer. The second
  // document was never zoomed, so 100 has to replace the 150 of the first.
  m_frame->UpdateZoomFromActiveView();
  QCOMPARE(m_frame->zoomSlider()->zoom(), 100);
  QCOMPARE(m_frame->zoomTextPane()->text(), QStringLiteral("100%"));
  m_frame->ActivateFrameOf(m_manager->frameOf(first));
  m_frame->UpdateZoomFromActiveView();
  QCOMPARE(m_frame->zoomSlider()->zoom(), 150);
  QCOMPARE(m_frame->zoomTextPane()->text(), QStringLiteral("150%"));

  // A zoom above 200 is brought back to 200.
  editor->SetZoom(250);
  // Waited for, so that the update below reads 250 and not the earlier 150. That update then has
  // to correct both sides, the slider at once and the editor soon after.
  QTRY_COMPARE_WITH_TIMEOUT(editor->GetZoom(), 250, 5000);
  m_frame->UpdateZoomFromActiveView();
  QCOMPARE(m_frame->zoomSlider()->zoom(), 200);
  QTRY_COMPARE_WITH_TIMEOUT(editor->GetZoom(), 200, 5000);
}

// Without the status timer: a caret that moves shows in the pane, and an
// undo history or a selection that changes shows in the commands, as soon
// as the page tells.
void TestMainFrame::editorState_caretPaneAndCommandsFollowAtOnce()
{
  CZarnikEditDoc *doc = openLoaded(QStringLiteral("follow.js"), "alpha\nbeta\n");
  QVERIFY(doc);
  CCodeEditor *editor = doc->editor();
  auto *timer = m_frame->findChild<QTimer *>(QStringLiteral("StatusTimer"));
  QVERIFY(timer);
  // With the timer stopped, a change seen below can only come from what the page reports by
  // itself.
  timer->stop();
  QAction *undo = m_frame->commandAction(CommandId::Undo);
  QAction *copy = m_frame->commandAction(CommandId::Copy);
  // Each script ends in 1, so its result is a plain number whatever the editor call before it
  // returns.
  const auto page = [editor](const char *script) { ZarnikTest::evalIn(editor, QString::fromLatin1(script)); };

  page("editor.gotoLine(2, 2); 1");
  QTRY_COMPARE_WITH_TIMEOUT(m_frame->caretPane()->text(), QStringLiteral("Ln: 2  Col:3"), 5000);
  QVERIFY(!undo->isEnabled());
  page("editor.insert('x'); 1");
  QTRY_VERIFY_WITH_TIMEOUT(undo->isEnabled(), 5000);
  // The inserted character moves the caret from column 3 to 4. The pane is compared without
  // another wait, so it must be up to date by the time Undo is enabled.
  QCOMPARE(m_frame->caretPane()->text(), QStringLiteral("Ln: 2  Col:4"));
  // Moving the caret must leave the undo history alone and select nothing, which the two checks
  // after the wait confirm.
  page("editor.gotoLine(1, 0); 1");
  QTRY_COMPARE_WITH_TIMEOUT(m_frame->caretPane()->text(), QStringLiteral("Ln: 1  Col:1"), 5000);
  QVERIFY(undo->isEnabled());
  QVERIFY(!copy->isEnabled());
  page("editor.selection.selectWord(); 1");
  QTRY_VERIFY_WITH_TIMEOUT(copy->isEnabled(), 5000);
  // The insertion was the only edit, so undoing it empties the history; with the selection cleared
  // as well, both commands have to go off.
  page("editor.clearSelection(); editor.undo(); 1");
  QTRY_VERIFY_WITH_TIMEOUT(!undo->isEnabled() && !copy->isEnabled(), 5000);
  // The frame is shared, and later tests wait for values that this timer fills in.
  timer->start();
}

// Every key moves the caret: its new place shows in the caret pane without
// the status bar or the window being laid out again, in the pane's place.
void TestMainFrame::caretMoves_layNothingOut()
{
  // Two hundred lines let the line number grow from one digit to three, and each is long enough
  // for the caret to stand at column 6.
  CZarnikEditDoc *doc = openLoaded(QStringLiteral("moves.js"), QByteArray("let x = 1;\n").repeated(200));
  QVERIFY(doc);
  CCodeEditor *editor = doc->editor();
  QLabel *pane = m_frame->caretPane();
  ZarnikTest::evalIn(editor, QStringLiteral("editor.gotoLine(1, 0); 1"));
  QTRY_COMPARE_WITH_TIMEOUT(pane->text(), QStringLiteral("Ln: 1  Col:1"), 5000);
  // Layout requests are posted events. Those still queued from opening the document are delivered
  // before counting starts, or they would be charged to the caret moves.
  QCoreApplication::sendPostedEvents();
  const QRect place = pane->parentWidget()->geometry();
  // One counter watches the window and one the status bar, since a layout request can reach either
  // of them.
  ZarnikTest::EventCounter window(m_frame, QEvent::LayoutRequest), bar(m_frame->statusBar(), QEvent::LayoutRequest);

  // The lines visited are 2, 35, 68, 101, 134, 167 and 200, so the text in the pane gets wider
  // twice on the way.
  for (int line = 2; line <= 200; line += 33) {
    ZarnikTest::evalIn(editor, QStringLiteral("editor.gotoLine(%1, 5); 1").arg(line));
    QTRY_COMPARE_WITH_TIMEOUT(pane->text(), QStringLiteral("Ln: %1  Col:6").arg(line), 5000);
    // A request caused by this move may still be queued; without this call it could escape the
    // counters.
    QCoreApplication::sendPostedEvents();
  }
  QCOMPARE(window.count, 0);
  QCOMPARE(bar.count, 0);
  // The counters tell that nothing was laid out again; this tells that the pane's surroundings
  // also kept their place and size.
  QCOMPARE(pane->parentWidget()->geometry(), place);
  QVERIFY(pane->isVisible());
}

// The status bar tells the active document's encoding and line ends; Edit >
// Line Endings converts them, checked as they are, and Undo takes them back.
void TestMainFrame::statusBar_encodingAndLineEndsFollowEditor()
{
  // The first three bytes are the UTF-8 byte order mark. The last escape ends before the o because
  // that is no hexadecimal digit; a word starting with a to f would be read as part of the escape.
  CZarnikEditDoc *windows = openLoaded(QStringLiteral("windows.txt"), "\xef\xbb\xbfone\r\ntwo\r\n");
  QVERIFY(windows);
  QTRY_COMPARE_WITH_TIMEOUT(m_frame->lineEndPane()->text(), QStringLiteral("CRLF"), 5000);
  QCOMPARE(m_frame->encodingPane()->text(), QStringLiteral("UTF-8 BOM"));
  // The check marks are set in the enabling pass, so it is run by hand before they are read, here
  // and after the conversion.
  m_frame->UpdateCommandStates();
  QVERIFY(m_frame->commandAction(CommandId::LineEndingsCrLf)->isChecked());
  QVERIFY(!m_frame->commandAction(CommandId::LineEndingsLf)->isChecked());

  QVERIFY(m_frame->OnCommand(CommandId::LineEndingsLf));
  QTRY_COMPARE_WITH_TIMEOUT(m_frame->lineEndPane()->text(), QStringLiteral("LF"), 5000);
  m_frame->UpdateCommandStates();
  QVERIFY(m_frame->commandAction(CommandId::LineEndingsLf)->isChecked());
  // Converting the line ends counts as an edit: the document becomes modified, and the Undo below
  // can take it back.
  QTRY_VERIFY_WITH_TIMEOUT(windows->isModified(), 10000);
  QVERIFY(m_frame->OnCommand(CommandId::Undo));
  QTRY_COMPARE_WITH_TIMEOUT(m_frame->lineEndPane()->text(), QStringLiteral("CRLF"), 5000);

  CZarnikEditDoc *plain = openLoaded(QStringLiteral("unix.txt"), "one\n");
  QVERIFY(plain);
  QTRY_COMPARE_WITH_TIMEOUT(m_frame->lineEndPane()->text(), QStringLiteral("LF"), 5000);
  // Without the mark the pane names plain UTF-8, so the text of the first document must not linger
  // after the switch.
  QCOMPARE(m_frame->encodingPane()->text(), QStringLiteral("UTF-8"));
}

void TestMainFrame::zoomSlider_withoutEditor_onlyChangesText()
{
  QVERIFY(!m_frame->GetActiveEditorView());
  // Kept for the comparison at the end; the pane may still show text from an earlier test, so no
  // fixed value is expected.
  const QString caret = m_frame->caretPane()->text();
  // setZoom places the slider and the signal stands for the user's move. Both are needed, since
  // the slider's own value is checked again after the updates.
  m_frame->zoomSlider()->setZoom(40);
  emit m_frame->zoomSlider()->zoomChanged(40);
  QCOMPARE(m_frame->zoomTextPane()->text(), QStringLiteral("40%"));
  // Without an editor the timer and the enabling pass change nothing.
  m_frame->OnStatusTimer();
  m_frame->UpdateZoomFromActiveView();
  // With no view to read from, the update has to leave the slider at 40 and not fall back to 100.
  QCOMPARE(m_frame->zoomSlider()->zoom(), 40);
  QCOMPARE(m_frame->caretPane()->text(), caret);
}

void TestMainFrame::tabSwitch_languageRowFollowsActiveDocument()
{
  auto *options = qobject_cast<COptionDock *>(m_frame->optionsPane());
  QVERIFY(options);
  CZarnikEditDoc *python = openLoaded(QStringLiteral("tool.py"), "x = 1\n");
  QVERIFY(python);
  CZarnikEditDoc *script = openLoaded(QStringLiteral("page.js"), "x\n");
  QVERIFY(script);
  // The document opened last is the active one, so the row shows the language of page.js, taken
  // from its extension.
  QCOMPARE(options->languageProperty()->value(), QStringLiteral("JavaScript"));
  m_frame->ActivateFrameOf(m_manager->frameOf(python));
  QCOMPARE(options->languageProperty()->value(), QStringLiteral("Python"));
  m_frame->ActivateFrameOf(m_manager->frameOf(script));
  QCOMPARE(options->languageProperty()->value(), QStringLiteral("JavaScript"));

  // A document that settles behind the active one leaves the row alone.
  QFile later(m_dir.filePath(QStringLiteral("later.php")));
  QVERIFY(later.open(QIODevice::WriteOnly));
  later.write("<?php\n");
  later.close();
  CZarnikEditDoc *php = asDoc(m_manager->OpenDocumentFile(later.fileName()));
  QVERIFY(php);
  m_frame->ActivateFrameOf(m_manager->frameOf(script));
  php->editor()->startPage(); // its page loads behind the active one
  QVERIFY(ZarnikTest::waitFor([&] { return php->editor()->isLoaded(); }, 30000));
  QCOMPARE(options->languageProperty()->value(), QStringLiteral("JavaScript"));
}

void TestMainFrame::commands_routeToActiveView()
{
  QVERIFY(!m_frame->isCommandEnabled(CommandId::WordWrap)); // no view: nothing runs
  // OnCommand returns whether the command ran, so without a view it has to say no.
  QVERIFY(!m_frame->OnCommand(CommandId::WordWrap));
  CZarnikEditDoc *a = openLoaded(QStringLiteral("route-a.txt"), "a");
  CZarnikEditDoc *b = openLoaded(QStringLiteral("route-b.txt"), "b");
  QVERIFY(a && b);
  // The second document is in front after opening. The first is activated so that the command has
  // to follow the active frame and not the latest document.
  m_frame->ActivateFrameOf(m_manager->frameOf(a));
  QVERIFY(m_frame->OnCommand(CommandId::WordWrap));
  // Both views start with word wrap on. The command turns it off in the active view and must leave
  // the other as it is.
  QVERIFY(!a->view()->wordWrap());
  QVERIFY(b->view()->wordWrap());
  m_frame->ActivateFrameOf(m_manager->frameOf(b));
  m_frame->UpdateCommandStates();
  QVERIFY(m_frame->commandAction(CommandId::WordWrap)->isChecked());
  // This time the command goes through its action, the way a menu or toolbar click does. It has to
  // reach the second view, so both are off afterwards.
  m_frame->commandAction(CommandId::WordWrap)->trigger();
  QVERIFY(!b->view()->wordWrap());
  QVERIFY(!a->view()->wordWrap());

  // The settings notification reaches every editor view, in order.
  QCOMPARE(m_manager->editorViews(), (QList<CZarnikEditView *>{a->view(), b->view()}));
}

void TestMainFrame::commandTable_everyCommandServedOrDisabled()
{
  // With a document open and active, a command can't be disabled merely for want of an editor
  // view.
  CZarnikEditDoc *doc = openLoaded(QStringLiteral("table.js"), "x\n");
  QVERIFY(doc);
  m_frame->UpdateCommandStates();
  const CommandRegistry &registry = *m_frame->commands();
  // The commands a user can come across: those of the menus 130, 423 and 32950 and those of the
  // toolbar. Only these are reported by name when nothing serves them.
  QList<int> shown = CommandTable::commandsIn(130) + CommandTable::commandsIn(423) + CommandTable::commandsIn(32950)
                     + CommandTable::toolbar();
  QStringList unserved;
  for (const CommandTable::Entry &entry : CommandTable::entries()) {
    QAction *action = m_frame->commandAction(entry.id);
    // Every entry of the table needs an action, shown or not. One that is not served must also be
    // disabled, so that it can't be chosen without effect.
    QVERIFY2(action, qPrintable(entry.text));
    if (registry.isServed(entry.id))
      continue;
    QVERIFY2(!action->isEnabled(), qPrintable(entry.text));
    if (shown.contains(entry.id))
      unserved.append(entry.text);
  }
  // Commands whose subsystem has not landed yet; this list only shrinks.
  QCOMPARE(unserved, QStringList());
}

void TestMainFrame::toolbar_colorButtonRunsColorPickerOfActiveView()
{
  // The palette button stands last on the toolbar, in place of command 32912.
  auto *toolBar = m_frame->findChild<QToolBar *>(QStringLiteral("Toolbar128"));
  QVERIFY(toolBar);
  // The button is a widget placed in the toolbar, so it is reached through the action that carries
  // it. The cast gives null if something else stands last.
  auto *button = qobject_cast<CColorMenuButton *>(toolBar->widgetForAction(toolBar->actions().last()));
  QVERIFY(button);
  // The command's own action must not be on the toolbar as well, or the color picker would appear
  // twice.
  QVERIFY(!toolBar->actions().contains(m_frame->commandAction(CommandId::ColorPicker)));
  QCOMPARE(button->color(), QColor(0, 0, 255));
  m_frame->UpdateCommandStates();
  QVERIFY(!button->isEnabled()); // no editor view

  CZarnikEditDoc *doc = openLoaded(QStringLiteral("color.css"), "a { color: ; }");
  QVERIFY(doc);
  m_frame->UpdateCommandStates();
  QVERIFY(button->isEnabled());
  // Column 11, counted from zero, is just before the semicolon in "a { color: ; }", so the color
  // lands between the space and the semicolon.
  doc->editor()->PostScript(QStringLiteral("editor.moveCursorTo(0, 11)"));
  QMenu *palette = button->paletteMenu();
  // popup() returns at once, unlike exec(), so the test can go on to click inside the open
  // palette.
  palette->popup(button->mapToGlobal(QPoint(0, button->height())));
  auto *grid = palette->findChild<CColorPaletteGrid *>();
  QVERIFY(grid);
  // The click is sent only once the palette is on screen and the grid has its final layout.
  QVERIFY(QTest::qWaitForWindowExposed(palette));
  QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(0).center()); // AliceBlue
  CMFCPopupMenuEx *ready = nullptr;
  // The click opens a second popup. While the palette is still the active one the cast gives null
  // and the wait goes on; the assignment inside the condition keeps the pointer for the lines
  // below.
  QTRY_VERIFY((ready = qobject_cast<CMFCPopupMenuEx *>(QApplication::activePopupWidget())));
  // 240, 248 and 255 are f0, f8 and ff in hexadecimal, the digits expected in the text at the end.
  QCOMPARE(ready->logoColor(), QColor(240, 248, 255));
  ready->actions().at(0)->menu()->actions().at(0)->trigger(); // Insert As.. / HTML
  // Triggering an action from code does not close its menu as a click would, so the popup is
  // closed by hand.
  ready->close();
  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(doc->editor()), QStringLiteral("a { color: #f0f8ff; }"), 10000);
}

ZARNIK_APP_TEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
