// ctest-labels: web
// The file browser as the application composes it: the left pane of the
// main frame with its commands served, a double click opening a file as a
// tab, the context menu on a right click, and an open document following
// its file when the file is renamed in the tree.

#include "common/apptest.h"

#include "core/commandids.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "filebrowser/filebrowserdockpane.h"
#include "filebrowser/filetreewnd.h"
#include "editor/zarnikeditview.h"
#include "shell/childframe.h"
#include "shell/docmanager.h"
#include "shell/mainframe.h"
#include "ui/messagebox.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>

// Drives the file browser pane of the fully started application with synthetic mouse, key and
// command events, then checks the outcome on the main frame, the document manager and the disk.
// The application is started once, and the cases share its frame, manager and pane as well as one
// temporary folder, so documents are closed after each case. Cases that act on a tree item first
// go through a helper that reloads the tree, reveals a path and waits until the tree is idle,
// because item positions are read straight afterwards.
class TestFileBrowserApp : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanup();
  void pane_dockedLeftAtDriveRoot_commandsServed();
  void doubleClickOnFile_opensItAsTab();
  void rightClick_showsContextMenu();
  void renameOpenFile_documentFollows();

private:
  CFileTreeWnd *tree() const { return m_pane->tree(); }
  // Gives up after 20 seconds and returns false, so callers have to test the result before they
  // read items.
  bool settle() { return ZarnikTest::waitFor([this] { return !tree()->isBusy(); }, 20000); }
  QTreeWidgetItem *reveal(const QString &path);

  QTemporaryDir m_dir;
  CMainFrame *m_frame = nullptr;
  CDocManagerEx *m_manager = nullptr;
  CFileBrowserDockPane *m_pane = nullptr;
};

void TestFileBrowserApp::initTestCase()
{
  QVERIFY(CZarnikEditApp::instance()->InitInstance({}));
  m_frame = CZarnikEditApp::instance()->mainFrame();
  m_manager = CZarnikEditApp::instance()->docManager();
  m_pane = m_frame->fileBrowserPane();
  QVERIFY(m_pane);
  // QtTest runs cleanup after each case but not before the first, so it is called here to start
  // that one without tabs too.
  cleanup();
}

void TestFileBrowserApp::cleanup()
{
  m_manager->CloseAllDocuments();
  QTRY_COMPARE(m_frame->tabWidget()->count(), 0);
}

QTreeWidgetItem *TestFileBrowserApp::reveal(const QString &path)
{
  // The order matters: the tree is loaded, the path revealed in it, and only then is the wait for
  // idle meaningful. The first step that fails ends the chain with a null result.
  if (!tree()->LoadTree(QString()) || !tree()->RevealPath(path) || !settle())
    return nullptr;
  QTreeWidgetItem *item = tree()->currentItem();
  // A reveal that ended on some other item counts as a failure.
  if (!item || tree()->PathOfItem(item) != path)
    return nullptr;
  // Callers turn the item's rectangle into a click position in the viewport, which works only for
  // a row that is scrolled into view.
  tree()->scrollToItem(item);
  return item;
}

void TestFileBrowserApp::pane_dockedLeftAtDriveRoot_commandsServed()
{
  QCOMPARE(m_pane->objectName(), QStringLiteral("FileBrowserPane453"));
  QCOMPARE(m_pane->windowTitle(), QStringLiteral("File Browser"));
  QCOMPARE(m_frame->dockWidgetArea(m_pane), Qt::LeftDockWidgetArea);
  QVERIFY(m_pane->isVisible());
  QCOMPARE(tree()->topLevelItem(0)->text(0), QStringLiteral("/"));
  for (int id = CommandId::FilterPresetFirst; id <= CommandId::FilterPresetLast; ++id)
    QVERIFY2(m_frame->commands()->isServed(id), qPrintable(QString::number(id)));
  for (int id : {32984, 32985, 32986, 32987, 32989, 32990, 32991})
    QVERIFY2(m_frame->commands()->isServed(id), qPrintable(QString::number(id)));

  // The View menu's "File Browser" brings it back.
  m_pane->hide();
  QVERIFY(m_frame->OnCommand(CommandId::FileBrowser));
  QVERIFY(m_pane->isVisible());
}

void TestFileBrowserApp::doubleClickOnFile_opensItAsTab()
{
  const QString file = ZarnikTest::writeFile(m_dir, QStringLiteral("opened.css"), "body {}\n");
  // The file is written before the tree is loaded. The folder's children are looked up only after
  // it has been expanded and the tree has settled again.
  QVERIFY(reveal(m_dir.path()));
  tree()->currentItem()->setExpanded(true);
  QVERIFY(settle());
  QTreeWidgetItem *item = tree()->childNamed(tree()->currentItem(), QStringLiteral("opened.css"));
  QVERIFY(item);
  tree()->scrollToItem(item);
  const QPoint at = tree()->visualItemRect(item).center();
  QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, at);
  // Leaves the left button up, so that no pressed state reaches later cases.
  QTest::mouseRelease(tree()->viewport(), Qt::LeftButton, {}, at);
  QTRY_COMPARE(m_frame->tabWidget()->count(), 1);
  QCOMPARE(m_manager->pathOf(m_manager->documents().value(0)), file);
  QCOMPARE(m_frame->tabWidget()->tabText(0), QStringLiteral("opened.css"));
}

void TestFileBrowserApp::rightClick_showsContextMenu()
{
  ZarnikTest::writeFile(m_dir, QStringLiteral("menu.txt"), "x");
  QVERIFY(reveal(m_dir.path()));
  const QPoint at = tree()->visualItemRect(tree()->currentItem()).center();
  // Simulated button clicks on a widget do not raise a context menu event, so one is built by
  // hand, with its position in both viewport and screen coordinates.
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree()->viewport()->mapToGlobal(at));
  QApplication::sendEvent(tree()->viewport(), &event);
  QTRY_VERIFY(m_pane->contextMenu()->isVisible());
  QCOMPARE(m_pane->contextPath(), m_dir.path());
  QStringList texts;
  // Separators are skipped: the comparison fixes the wording and order of the entries, not their
  // grouping.
  for (QAction *action : m_pane->contextMenu()->actions()) {
    if (!action->isSeparator())
      texts << action->text();
  }
  QCOMPARE(texts, (QStringList{"Open", "Open with Default Application", "New Folder", "New File", "Rename", "Delete",
                               "Print"}));
  m_pane->contextMenu()->hide();
}

// The document follows its renamed file: path, tab, recent files and
// language; the rename, being ours, asks nothing about a change.
void TestFileBrowserApp::renameOpenFile_documentFollows()
{
  QStringList asked;
  SetAppMessageResponder([&asked](const QString &text) {
    asked << text;
    return int(AppMessageOk);
  });
  // Declared after the list that the responder captures by reference, so the responder is removed
  // before the list is destroyed, even when a failed check returns early.
  const auto responder = qScopeGuard([] { SetAppMessageResponder({}); });
  // The sentinel is a second open file, changed at the end to show that questions are still asked.
  const QString sentinel = ZarnikTest::writeFile(m_dir, QStringLiteral("sentinel.txt"), "s\n");
  auto *sentinelDoc = qobject_cast<CZarnikEditDoc *>(m_manager->OpenPathInEditor(sentinel));
  QVERIFY(sentinelDoc);
  const QString file = ZarnikTest::writeFile(m_dir, QStringLiteral("before.js"), "var a = 1;\n");
  auto *doc = qobject_cast<CZarnikEditDoc *>(m_manager->OpenPathInEditor(file));
  QVERIFY(doc);
  QCOMPARE(doc->title(), QStringLiteral("before.js"));
  QTRY_VERIFY_WITH_TIMEOUT(doc->editor()->isLoaded(), 30000);
  QCOMPARE(doc->editor()->GetLanguageName(), QStringLiteral("JavaScript"));

  QTreeWidgetItem *folder = reveal(m_dir.path());
  QVERIFY(folder);
  QVERIFY(folder->isExpanded());
  QTreeWidgetItem *item = tree()->childNamed(folder, QStringLiteral("before.js"));
  QVERIFY(item);
  tree()->scrollToItem(item);
  // The menu is opened over the file and hidden again; the rename itself goes through the frame's
  // command route, not through a click on the entry.
  QVERIFY(m_pane->ShowContextMenu(tree()->visualItemRect(item).center()));
  m_pane->contextMenu()->hide();
  QVERIFY(m_frame->OnCommand(CommandId::FileBrowserRename));
  // An item view makes its in-place editor a child of the viewport, and Return commits the text.
  auto *editor = tree()->viewport()->findChild<QLineEdit *>();
  QVERIFY(editor);
  // The extension changes along with the name, so the language has to move from JavaScript to
  // Python.
  editor->setText(QStringLiteral("after.py"));
  QTest::keyClick(editor, Qt::Key_Return);

  const QString renamed = m_dir.filePath(QStringLiteral("after.py"));
  // Only the path, the language and the tab text are polled; title, row and editor path must
  // already agree once the path has changed.
  QTRY_COMPARE(doc->pathName(), renamed);
  QCOMPARE(doc->title(), QStringLiteral("after.py"));
  QCOMPARE(item->text(0), QStringLiteral("after.py"));
  QCOMPARE(doc->editor()->GetFilePath(), renamed);
  QTRY_COMPARE_WITH_TIMEOUT(doc->editor()->GetLanguageName(), QStringLiteral("Python"), 10000);
  QVERIFY(QFileInfo(renamed).isFile());
  QVERIFY(!QFileInfo::exists(file));
  QCOMPARE(m_manager->recentFiles().files().value(0), renamed);
  QTRY_COMPARE(m_frame->tabWidget()->tabText(m_frame->tabWidget()->indexOf(m_manager->frameOf(doc))),
               QStringLiteral("after.py"));

  // A change made after the rename is told, for that file only.
  QFile s(sentinel);
  QVERIFY(s.open(QIODevice::Append));
  s.write("changed\n");
  s.close();
  QTRY_VERIFY_WITH_TIMEOUT(!asked.isEmpty(), 10000);
  // Comparing the whole list also catches a question about the renamed file, under either name,
  // that was raised by then.
  QCOMPARE(asked, QStringList{QStringLiteral("The file ") + sentinel
                              + QStringLiteral(" has been changed externally. Do you need to load modified version?")});
}

ZARNIK_APP_TEST_MAIN(TestFileBrowserApp)
#include "tst_filebrowser.moc"
