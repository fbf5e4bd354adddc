// ctest-labels: web
// Output pane: tabs, menu 384 on both tabs, Copy / Clear / Hide on the
// active tab, Hide collapsing the pane to its edge and new output pinning it
// open again.
#include "common/testenv.h"

#include "core/commandids.h"
#include "core/console.h"
#include "run/messagewnd.h"
#include "shell/outputwnd.h"
#include "search/findresultwnd.h"
#include "shell/autohidebar.h"
#include "shell/autohidepanes.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QWebEnginePage>

namespace {
using ZarnikTest::evalInPage;
// One heading row and one match row, hence the row count of 2 in the tests below. The col
// attribute counts from 0 while the visible text counts from 1, so col 4 is shown as 5.
const QString Rows = QStringLiteral(
    "<tr><td style=\"background:#fff8e1;color:#000;\"><strong>1 hits in /tmp/a.js </strong></td></tr>"
    "<tr data-session=\"0\"><td class=\"find-result-anchor\" data-index=\"0\" ln=\"2\" col=\"4\" "
    "uniquedocid=\"3\">(2,5) var&nbsp;<span class=\"hyperace-match\">needle</span>;<br></td></tr>");

// Asks the live page, so the count reflects what has arrived there and not what was sent. Callers
// that have just appended rows must retry until the count is right.
int rowCount(CFindResultWnd *results)
{
  return evalInPage(results->page(), QStringLiteral("document.querySelectorAll('#find-results tr').length"))
      .toInt();
}
} // namespace

class TestOutputWnd : public QObject
{
  Q_OBJECT

private slots:
  void init();
  void cleanup();
  void layout_tabsAndMenu();
  void commands_actOnActiveTab();
  void contextMenu_sameMenuOverBothTabs();
  void hiddenPane_pinnedAgainForOutput();
  void resultsPage_loadedWhenFirstNeeded();

private:
  QMainWindow *m_frame = nullptr;
  COutputWnd *m_output = nullptr;
  CAutoHidePanes *m_panes = nullptr;
};

void TestOutputWnd::init()
{
  m_frame = new QMainWindow;
  m_frame->setCentralWidget(new QWidget);
  m_output = new COutputWnd(m_frame);
  m_output->setObjectName(QStringLiteral("OutputPane438"));
  m_frame->addDockWidget(Qt::BottomDockWidgetArea, m_output);
  m_panes = new CAutoHidePanes(m_frame);
  m_panes->addPane(m_output);
  m_output->setAutoHidePanes(m_panes);
  m_frame->resize(800, 600);
  m_frame->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_frame));
}

void TestOutputWnd::cleanup()
{
  // Takes the output pane, its tabs and its menu along as children, which is why m_output is just
  // cleared.
  delete m_frame;
  m_frame = nullptr;
  m_output = nullptr;
}

void TestOutputWnd::layout_tabsAndMenu()
{
  QCOMPARE(m_output->windowTitle(), QStringLiteral("Output Window"));
  QCOMPARE(m_output->tabs()->tabPosition(), QTabWidget::South);
  QCOMPARE(m_output->tabs()->count(), 2);
  QCOMPARE(m_output->tabs()->tabText(COutputWnd::ConsoleTab), QStringLiteral("Console"));
  QCOMPARE(m_output->tabs()->tabText(COutputWnd::FindResultsTab), QStringLiteral("Find Results"));
  QCOMPARE(m_output->tabs()->widget(0), static_cast<QWidget *>(m_output->console()));
  QCOMPARE(m_output->tabs()->widget(1), static_cast<QWidget *>(m_output->findResults()));
  QVERIFY(m_output->console()->isReadOnly());
  // The pane's console is the application's console.
  QCOMPARE(RegisteredConsoleSink(), static_cast<ConsoleSink *>(m_output->console()));

  QStringList items;
  // Flattens the menu into strings of text and command id, with "-" for a separator, so one
  // comparison covers order, labels and ids.
  for (QAction *action : m_output->contextMenu()->actions())
    items << (action->isSeparator() ? QStringLiteral("-")
                                    : action->text() + QLatin1Char(' ') + action->data().toString());
  QCOMPARE(items, (QStringList{QStringLiteral("&Copy 57634"), QStringLiteral("&Clear 57632"),
                               QStringLiteral("-"), QStringLiteral("&Hide 32887")}));
}

void TestOutputWnd::commands_actOnActiveTab()
{
  CFindResultWnd *results = m_output->findResults();
  results->AppendResultRows(Rows);
  // The first rows make the page load, which happens asynchronously, hence the long limit.
  QTRY_COMPARE_WITH_TIMEOUT(rowCount(results), 2, 30000);
  AppendConsoleText(QStringLiteral("console line"), ConsoleBlue);
  // Console text is queued before it is shown. Selecting earlier could miss the line.
  QTRY_VERIFY(!m_output->console()->hasPendingText());

  // Console tab: Copy copies its selection, Clear empties it; the results stay.
  m_output->setActiveTab(COutputWnd::ConsoleTab);
  m_output->console()->selectAll();
  // Emptied first so that the text found below can only come from this Copy.
  QGuiApplication::clipboard()->clear();
  QVERIFY(m_output->executeCommand(CommandId::Copy));
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("console line"));
  QVERIFY(m_output->executeCommand(CommandId::Clear));
  QCOMPARE(m_output->console()->consoleText(), QString());
  QCOMPARE(rowCount(results), 2);

  // Find Results tab: Copy copies the page's selection, Clear empties the table.
  AppendConsoleText(QStringLiteral("kept"), ConsoleBlack);
  m_output->setActiveTab(COutputWnd::FindResultsTab);
  // Where the user selects: in the page, which has the focus then.
  m_frame->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_frame));
  // The web view passes focus to an inner widget, and that widget has to exist before it can be
  // given focus.
  QVERIFY(results->focusProxy());
  results->focusProxy()->setFocus();
  evalInPage(results->page(), QStringLiteral("document.execCommand('selectAll'); true"));
  QGuiApplication::clipboard()->clear();
  QVERIFY(m_output->executeCommand(CommandId::Copy));
  // The web engine fills the clipboard later than the command returns, so this check retries. The
  // next one can compare at once because both texts arrive in the same copy.
  QTRY_VERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("1 hits in /tmp/a.js")));
  QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("needle")));
  QVERIFY(m_output->executeCommand(CommandId::Clear));
  QTRY_COMPARE(rowCount(results), 0);
  QCOMPARE(m_output->console()->consoleText(), QStringLiteral("kept"));

  // A command the pane does not handle is reported as false.
  QVERIFY(!m_output->executeCommand(CommandId::Paste));
}

void TestOutputWnd::contextMenu_sameMenuOverBothTabs()
{
  QMenu *menu = m_output->contextMenu();
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                          m_output->console()->mapToGlobal(QPoint(5, 5)));
  // The event goes to the viewport because a scroll area receives its mouse and menu events there.
  QCoreApplication::sendEvent(m_output->console()->viewport(), &event);
  QTRY_VERIFY(menu->isVisible());
  // Without this, the menu would still be visible and the check for the second tab would pass with
  // no right-click at all.
  menu->hide();

  // Over the results page the right-click goes through the web engine.
  m_output->setActiveTab(COutputWnd::FindResultsTab);
  m_output->findResults()->AppendResultRows(Rows);
  QTRY_COMPARE_WITH_TIMEOUT(rowCount(m_output->findResults()), 2, 30000);
  QWidget *pageWidget = m_output->findResults()->focusProxy();
  QVERIFY(pageWidget);
  // Press and release are both sent because platforms differ in which of them asks for a context
  // menu.
  QTest::mousePress(pageWidget, Qt::RightButton, {}, QPoint(30, 10));
  QTest::mouseRelease(pageWidget, Qt::RightButton, {}, QPoint(30, 10));
  QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 10000);
  menu->hide();
}

void TestOutputWnd::hiddenPane_pinnedAgainForOutput()
{
  // Hide: a tab on the bottom edge instead of the pane.
  QVERIFY(m_output->executeCommand(CommandId::HidePane));
  QVERIFY(m_panes->isAutoHidden(m_output));
  QVERIFY(!m_output->isVisible());
  QVERIFY(m_panes->bar(Qt::BottomDockWidgetArea)->isVisible());
  QVERIFY(m_panes->tabOf(m_output));
  // Output pins it open again, but leaves the keyboard focus where it is.
  auto *elsewhere = new QLineEdit(m_frame->centralWidget());
  elsewhere->show();
  m_frame->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_frame));
  elsewhere->setFocus();
  QVERIFY(elsewhere->hasFocus());
  AppendConsoleText(QStringLiteral("wake up\n"), ConsoleRed);
  QTRY_VERIFY(m_output->isVisible());
  QVERIFY(!m_panes->isAutoHidden(m_output));
  QVERIFY(!m_panes->bar(Qt::BottomDockWidgetArea)->isVisible());
  QCOMPARE(m_output->widget(), m_output->tabs());
  QTRY_VERIFY(!m_output->console()->hasPendingText());
  QVERIFY(m_output->console()->isVisible());
  QVERIFY(elsewhere->hasFocus());
  QVERIFY(!m_output->console()->hasFocus());

  // The same while it is slid out, and for new result rows.
  m_output->setActiveTab(COutputWnd::ConsoleTab);
  QVERIFY(m_output->executeCommand(CommandId::HidePane));
  m_panes->showPane(m_output, false);
  QCOMPARE(m_panes->slidOut(), m_output);
  m_output->findResults()->AppendResultRows(Rows);
  QVERIFY(m_output->isVisible());
  QVERIFY(!m_panes->isAutoHidden(m_output));
  QVERIFY(!m_panes->slidOut());
  QCOMPARE(m_output->widget(), m_output->tabs());
}

void TestOutputWnd::resultsPage_loadedWhenFirstNeeded()
{
  // Behind the console tab, the results page costs nothing: a Clear has
  // nothing to empty and loads nothing.
  CFindResultWnd *results = m_output->findResults();
  // The rest depends on the console being the starting tab, since showing the results tab would
  // start the page.
  QCOMPARE(m_output->activeTab(), int(COutputWnd::ConsoleTab));
  results->ClearResults();
  QVERIFY(!results->isPageStarted());

  // Shown, it loads and comes up empty.
  m_output->setActiveTab(COutputWnd::FindResultsTab);
  QVERIFY(results->isPageStarted());
  QTRY_VERIFY_WITH_TIMEOUT(results->isPageReady(), 30000);
  QCOMPARE(rowCount(results), 0);

  // In a new pane, rows arriving behind the console tab load it too.
  delete m_frame;
  // Builds the second window by hand within the same slot; cleanup deletes it later. The results
  // pointer must be fetched again because the old one died with the first window.
  init();
  results = m_output->findResults();
  QVERIFY(!results->isPageStarted());
  results->AppendResultRows(Rows);
  // Loading starts within the append call, but the rows turn up later and must survive until the
  // page is ready.
  QVERIFY(results->isPageStarted());
  QTRY_COMPARE_WITH_TIMEOUT(rowCount(results), 2, 30000);
}

ZARNIK_TEST_MAIN(TestOutputWnd)
#include "tst_outputwnd.moc"
