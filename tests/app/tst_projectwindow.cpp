// ctest-labels: web
// The project window and the tutorials window as the application composes
// them: New Project from the File menu opens the one project window (a
// second time brings it forward), menu 511 while it is active, no save
// question when it closes; Help opens the top-level "Zarnik - Tutorials"
// window, which closing only hides.
#include "common/apptest.h"
#include "common/localhttpserver.h"

#include "core/appsettings.h"
#include "core/commandids.h"
#include "online/tutorialbrowser.h"
#include "projects/projectdoc.h"
#include "projects/projectview.h"
#include "shell/childframe.h"
#include "shell/docmanager.h"
#include "shell/doctemplate.h"
#include "shell/mainframe.h"
#include "ui/messagebox.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>

namespace {

// Flattens one menu level into comparable strings. A separator becomes "-", a submenu its title
// plus " >" without descending into it, and any other entry its text up to the first tab, so a
// text such as "&New\tCtrl+N" gives "&New". Mnemonic ampersands stay in.
QStringList itemsOf(QMenu *menu)
{
  QStringList items;
  for (QAction *a : menu->actions()) {
    if (a->isSeparator())
      items.append(QStringLiteral("-"));
    else if (a->menu())
      items.append(a->menu()->title() + QStringLiteral(" >"));
    else
      items.append(a->text().section(QLatin1Char('\t'), 0, 0));
  }
  return items;
}

} // namespace

// All cases share the one application started in initTestCase(), and cleanup() returns it to zero
// documents between them. The tutorials window is not reset there, so the Help case relies on no
// other case having triggered Help.
class TestProjectWindow : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanup();

  void newProject_inFileMenuOfEveryMenu_data();
  void newProject_inFileMenuOfEveryMenu();
  void newProject_twice_oneWindowBroughtForward();
  void menu511_whileProjectActive();
  void closeProject_asksNothing();
  void help_opensTutorialsWindow();

private:
  // Holds only documents of template 511, so open source documents don't count. The template
  // pointer is used unchecked here; initTestCase() has verified it.
  QList<QObject *> projects() const { return m_manager->templateById(511)->documents(); }

  CDocManagerEx *m_manager = nullptr;
  CMainFrame *m_frame = nullptr;
  // Texts of the messages raised since the last cleanup(); empty means that nothing was asked.
  QStringList m_asked;
};

void TestProjectWindow::initTestCase()
{
  // Installed before InitInstance() so that a message raised during startup is recorded and
  // answered too.
  SetAppMessageResponder([this](const QString &text) {
    m_asked.append(text);
    return int(AppMessageCancel);
  });
  QVERIFY(CZarnikEditApp::instance()->InitInstance({}));
  m_manager = CZarnikEditApp::instance()->docManager();
  m_frame = CZarnikEditApp::instance()->mainFrame();
  QVERIFY(m_manager->templateById(511));
  // Registered after the source template, which keeps every path.
  QCOMPARE(m_manager->templates().indexOf(m_manager->templateById(511)), 1);
  QCOMPARE(m_manager->templateById(511)->docString(CMultiDocTemplateEx::regFileTypeName), QStringLiteral("ZarnikEdit Document"));
  // Qt Test runs cleanup() after each test function but not after initTestCase(), so the first
  // case needs this call to start without documents.
  cleanup();
}

void TestProjectWindow::cleanup()
{
  m_manager->CloseAllDocuments();
  // Polls with the event loop running, since a tab may go only after the close call has returned.
  QTRY_COMPARE(m_frame->tabWidget()->count(), 0);
  // Cleared last, so that a message raised while closing doesn't count against the next case.
  m_asked.clear();
}

void TestProjectWindow::newProject_inFileMenuOfEveryMenu_data()
{
  QTest::addColumn<int>("menuId");
  QTest::newRow("no document") << 128;
  QTest::newRow("source document") << 130;
  QTest::newRow("project") << 511;
}

void TestProjectWindow::newProject_inFileMenuOfEveryMenu()
{
  QFETCH(int, menuId);
  // value(0) yields null for an empty list, which the next check reports as a failure instead of
  // the index asserting.
  QMenu *file = m_frame->menus(menuId).value(0);
  QVERIFY(file);
  QCOMPARE(file->title(), QStringLiteral("&File"));
  QCOMPARE(itemsOf(file).mid(0, 3), (QStringList{"&New", "New Project", "&Open..."}));
  // Compares the action object, not its text: the three menus must share one action. Index 1
  // exists because three entries have just matched.
  QCOMPARE(file->actions().at(1), m_frame->commandAction(CommandId::NewProject));
}

void TestProjectWindow::newProject_twice_oneWindowBroughtForward()
{
  m_frame->commandAction(CommandId::NewProject)->trigger();
  QCOMPARE(projects().size(), 1);
  auto *project = qobject_cast<CProjectDoc *>(projects().first());
  QVERIFY(project);
  CChildFrame *projectFrame = m_manager->frameOf(project);
  QCOMPARE(m_frame->activeChildFrame(), projectFrame);
  QVERIFY(qobject_cast<CProjectView *>(projectFrame->view()));
  QCOMPARE(m_frame->tabWidget()->tabText(m_frame->tabWidget()->currentIndex()), QStringLiteral("Project Settings"));
  QCOMPARE(m_frame->windowTitle(), QStringLiteral("Project Settings - Zarnik"));

  // A source document in front, then New Project again: the same window comes forward.
  QVERIFY(m_manager->OnFileNew());
  QCOMPARE(m_frame->currentMenuId(), 130);
  m_frame->commandAction(CommandId::NewProject)->trigger();
  // Pointer equality in a one-element list proves both that no second project was made and that
  // the first was not replaced.
  QCOMPARE(projects(), QList<QObject *>{project});
  QCOMPARE(m_frame->activeChildFrame(), projectFrame);
  // One source tab plus one project tab; a second project window would make it 3.
  QCOMPARE(m_frame->tabWidget()->count(), 2);
}

void TestProjectWindow::menu511_whileProjectActive()
{
  QCOMPARE(m_frame->currentMenuId(), 128);
  QVERIFY(m_frame->OnCommand(CommandId::NewProject));
  QCOMPARE(m_frame->currentMenuId(), 511);
  QStringList titles;
  for (QMenu *menu : m_frame->menus(511))
    titles.append(menu->title());
  QCOMPARE(titles, (QStringList{"&File", "&View", "&Window", "&Help"}));
  const QList<QMenu *> bar = m_frame->menus(511);
  QCOMPARE(itemsOf(bar.at(1)), (QStringList{"-", "Show All Characters", "Show Indent Guid", "Other Windows >"}));
  // The last action is known to own a submenu, because the comparison above matched "Other Windows
  // >".
  QCOMPARE(itemsOf(bar.at(1)->actions().last()->menu()), (QStringList{"Output Window", "Option Window"}));
  QCOMPARE(itemsOf(bar.at(2)), (QStringList{"New Window", "-", "&Windows..."}));
  QCOMPARE(itemsOf(bar.at(3)), (QStringList{"&About Zarnik..."}));
  // Commands that need an editor are off while the project is in front.
  QVERIFY(!m_frame->isCommandEnabled(CommandId::Save));
  QVERIFY(!m_frame->GetActiveEditorView());

  QVERIFY(m_manager->OnFileNew());
  QCOMPARE(m_frame->currentMenuId(), 130);
  // Here the menu must follow a mere change of the active window, with no document created or
  // closed.
  m_frame->ActivateFrameOf(m_manager->frameOf(projects().first()));
  QCOMPARE(m_frame->currentMenuId(), 511);
}

void TestProjectWindow::closeProject_asksNothing()
{
  QVERIFY(m_frame->OnCommand(CommandId::NewProject));
  // Turns null when the document is destroyed, which a plain pointer could not show.
  QPointer<QObject> project = projects().first();
  QVERIFY(m_frame->OnCommand(CommandId::Close));
  QTRY_VERIFY(project.isNull());
  QVERIFY(m_asked.isEmpty());
  QCOMPARE(m_frame->currentMenuId(), 128);
  // Closing the program with a project open asks nothing either.
  QVERIFY(m_frame->OnCommand(CommandId::NewProject));
  // Starts empty, so a callback that never ran can be told from one that reported false.
  std::optional<bool> all;
  m_manager->SaveAllModified([&all](bool ok) { all = ok; });
  // Compared without running the event loop, so the callback must already have run inside
  // SaveAllModified().
  QCOMPARE(all, std::optional<bool>(true)); // nothing waits for a page
  QVERIFY(m_asked.isEmpty());
}

void TestProjectWindow::help_opensTutorialsWindow()
{
  ZarnikTest::LocalHttpServer server;
  QVERIFY(server.listen());
  server.setResponse("/zarnik_tutorials", ZarnikTest::LocalHttpServer::page("<html><head><title>Tutorials</title></head></html>"));
  // Must precede the first Help, so that the window loads the local page, whose title is checked
  // below.
  AppSettings().setTutorialsPage(server.url(QStringLiteral("/zarnik_tutorials")));

  CZarnikEditApp *app = CZarnikEditApp::instance();
  QVERIFY(!app->tutorialBrowser()); // made on first use
  QVERIFY(m_manager->OnFileNew());   // menu 130 has Help
  QAction *help = m_frame->commandAction(CommandId::Help);
  QVERIFY(m_frame->menus(130).last()->actions().contains(help));
  // Brings this action's state up to date first, because trigger() does nothing on a disabled
  // action.
  m_frame->UpdateCommandStates({help});
  QVERIFY(help->isEnabled());
  help->trigger();

  // Guarded so that the check after close() can tell a hidden window from a deleted one.
  QPointer<CTutorialBrowser> browser = app->tutorialBrowser();
  QVERIFY(browser);
  QVERIFY(browser->isVisible());
  QVERIFY(browser->isWindow());
  QVERIFY(!browser->parentWidget());
  QCOMPARE(browser->windowTitle(), QStringLiteral("Zarnik - Tutorials"));
  // The page loads asynchronously, so its history entry appears some time after the window does.
  QVERIFY(ZarnikTest::waitFor([&] { return !browser->history().entries().isEmpty(); }, 30000));
  QCOMPARE(browser->history().entries().first().title, QStringLiteral("Tutorials"));

  // Closed, it is only hidden; the next Help shows the same window, history and all.
  browser->close();
  QVERIFY(browser);
  QVERIFY(!browser->isVisible());
  help->trigger();
  QCOMPARE(app->tutorialBrowser(), browser.data());
  QVERIFY(browser->isVisible());
  // Still 1: showing the window again has added no second entry.
  QCOMPARE(browser->history().entries().size(), 1);
  browser->close();
}

ZARNIK_APP_TEST_MAIN(TestProjectWindow)
#include "tst_projectwindow.moc"
