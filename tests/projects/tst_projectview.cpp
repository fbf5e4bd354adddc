// The project window's view on its own: its title, the two tabs and their
// pages, the layout that follows the view's size and the selected tab, the
// tree's context menu (over an item only, its "Add Item" enabled only when
// served) and a double click that opens nothing.
#include "common/testenv.h"
#include "core/commandids.h"
#include "core/commandregistry.h"
#include "projects/projectcommands.h"
#include "projects/projectdoc.h"
#include "projects/projecttabctrl.h"
#include "projects/projecttree.h"
#include "projects/projectview.h"
#include "projects/tabbuild.h"
#include "projects/tabsource.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>

// Drives a real, shown view with synthesized clicks and reads the outcome back through the view's
// accessors. Qt Test runs init() before and cleanup() after each test function and each data row,
// so no test sees another's registry, document or view. The view works on the registry and
// document that the fixture owns, and paths the tree asks to open are collected in m_opened.
class TestProjectView : public QObject
{
  Q_OBJECT

private slots:
  void init();
  void cleanup();

  void initialUpdate_titleTabsAndPages();
  void layout_followsSizeAndSelectedTab_data();
  void layout_followsSizeAndSelectedTab();
  void contextMenu_overItemOnly_data();
  void contextMenu_overItemOnly();
  void doubleClick_opensNothing();
  void document_neverModified();

private:
  // Sends the right click's context menu event at `pos` of the tree's viewport.
  void rightClick(const QPoint &pos);

  CommandRegistry m_registry;
  CProjectDoc *m_doc = nullptr;
  CProjectView *m_view = nullptr;
  QStringList m_opened;
};

void TestProjectView::init()
{
  // Assigned in place: the address of m_registry, which the view is given below, stays the same
  // while handlers from the previous test are dropped.
  m_registry = CommandRegistry();
  m_opened.clear();
  ProjectCommands::install(m_registry, {});
  m_doc = new CProjectDoc;
  m_view = new CProjectView(m_doc, &m_registry);
  // Connected before OnInitialUpdate(), so a request made while the view fills itself would be
  // recorded too.
  connect(m_view->sourcePage()->tree(), &CProjectTree::openFileRequested, this,
          [this](const QString &path) { m_opened.append(path); });
  m_view->resize(640, 480);
  m_view->OnInitialUpdate();
  m_view->show();
}

void TestProjectView::cleanup()
{
  // The view goes first, since it was built on a pointer to the document.
  delete m_view;
  delete m_doc;
}

void TestProjectView::rightClick(const QPoint &pos)
{
  QWidget *viewport = m_view->sourcePage()->tree()->viewport();
  QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
  // sendEvent() returns after the event is handled, so callers can check the result at once. No
  // mouse press is sent, so any change of the current item comes from the context menu handling.
  QApplication::sendEvent(viewport, &event);
}

void TestProjectView::initialUpdate_titleTabsAndPages()
{
  QCOMPARE(m_doc->title(), QStringLiteral("Project Settings"));
  CProjectTabCtrl *tabs = m_view->tabCtrl();
  QCOMPARE(tabs->count(), 2);
  QCOMPARE(tabs->itemText(0), QStringLiteral("Source"));
  QCOMPARE(tabs->itemText(1), QStringLiteral("Build & Run"));
  QCOMPARE(tabs->currentIndex(), 0);
  QCOMPARE(m_view->pages(), (QList<QWidget *>{m_view->sourcePage(), m_view->buildPage()}));
  QVERIFY(m_view->sourcePage()->isVisible());
  QVERIFY(!m_view->buildPage()->isVisible());
  // Ragged right: the second tab starts where the first ends.
  QCOMPARE(tabs->itemRect(1).left(), tabs->itemRect(0).right() + 1);

  CProjectTree *tree = m_view->sourcePage()->tree();
  QCOMPARE(tree->topLevelItemCount(), 1);
  QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("My Project"));
  QCOMPARE(tree->currentItem(), tree->rootItem());
  QVERIFY(tree->rootItem()->flags() & Qt::ItemIsEditable);
  QCOMPARE(m_view->buildPage()->button()->text(), QStringLiteral("Button1"));
}

void TestProjectView::layout_followsSizeAndSelectedTab_data()
{
  QTest::addColumn<QSize>("size");
  QTest::newRow("640 x 480") << QSize(640, 480);
  QTest::newRow("900 x 300") << QSize(900, 300);
}

void TestProjectView::layout_followsSizeAndSelectedTab()
{
  QFETCH(QSize, size);
  // The first row repeats the size set in init(); only the second changes it.
  m_view->resize(size);
  CProjectTabCtrl *tabs = m_view->tabCtrl();
  QCOMPARE(tabs->geometry(), tabs->adjustRect(QRect(QPoint(0, 0), size)));
  const int bottom = tabs->tabsBottom();
  QVERIFY(bottom > 0);
  // With tabs ending at 25 in a 640 x 480 view, the page is at (5, 30), 620 wide and 415 high,
  // which leaves 15 free on the right and 35 below.
  const QRect expected(5, bottom + 5, size.width() - 20, size.height() - bottom - 40);
  QCOMPARE(m_view->sourcePage()->geometry(), expected);
  // The tree fills the page's height at its fixed width.
  QCOMPARE(m_view->sourcePage()->tree()->geometry(), QRect(0, 0, 400, expected.height()));

  // A click on the second tab shows its page in the same place.
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->itemRect(1).center());
  QCOMPARE(tabs->currentIndex(), 1);
  QVERIFY(!m_view->sourcePage()->isVisible());
  QVERIFY(m_view->buildPage()->isVisible());
  QCOMPARE(m_view->buildPage()->geometry(), expected);
}

void TestProjectView::contextMenu_overItemOnly_data()
{
  QTest::addColumn<bool>("served");
  QTest::newRow("Add Item not served") << false;
  QTest::newRow("Add Item served") << true;
}

void TestProjectView::contextMenu_overItemOnly()
{
  QFETCH(bool, served);
  int added = 0;
  // Added after the view was built, so the menu must reflect the registry as it is at the click.
  // The handler refers to a local and must not run once this test returns; the next init() drops
  // it.
  if (served)
    m_registry.add(CommandId::AddItem, CommandRegistry::Handler{[&added](int) { ++added; }, {}, {}});
  CProjectTree *tree = m_view->sourcePage()->tree();
  // The root item is current after the initial update; without clearing it, the selection check
  // after the second click would prove nothing.
  tree->setCurrentItem(nullptr);

  // Empty tree space: no menu.
  const QRect item = tree->visualItemRect(tree->rootItem());
  rightClick(QPoint(item.left() + 5, item.bottom() + 30));
  QVERIFY(!m_view->sourcePage()->contextMenu());
  QVERIFY(!tree->currentItem());

  // "My Project": the menu, and the item selected.
  rightClick(item.center());
  // Reached only if the menu opens without blocking; a nested exec() would hold rightClick() until
  // the menu closed.
  QMenu *menu = m_view->sourcePage()->contextMenu();
  QVERIFY(menu);
  QVERIFY(menu->isVisible());
  QCOMPARE(menu->title(), QStringLiteral("Project Source Files"));
  QCOMPARE(menu->actions().size(), 1);
  QAction *addItem = menu->actions().first();
  QCOMPARE(addItem->text(), QStringLiteral("Add Item"));
  QCOMPARE(addItem->data().toInt(), int(CommandId::AddItem));
  QCOMPARE(addItem->isEnabled(), served);
  QCOMPARE(tree->currentItem(), tree->rootItem());
  // trigger() does nothing on a disabled action, so only the served row can count a call.
  if (served) {
    addItem->trigger();
    QCOMPARE(added, 1);
  }
  menu->close();
}

void TestProjectView::doubleClick_opensNothing()
{
  CProjectTree *tree = m_view->sourcePage()->tree();
  const QPoint at = tree->visualItemRect(tree->rootItem()).center();
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  QCOMPARE(tree->itemAt(at), tree->rootItem());
  QVERIFY(tree->pathOf(tree->rootItem()).isEmpty());
  // The signal is delivered directly within one thread, so no event loop has to run before this
  // check.
  QVERIFY(m_opened.isEmpty());
}

void TestProjectView::document_neverModified()
{
  QVERIFY(m_doc->OnNewDocument());
  QCOMPARE(m_doc->IsModified(), 0);
  QVERIFY(m_doc->SaveModified());
  QVERIFY(m_doc->pathName().isEmpty());
}

ZARNIK_TEST_MAIN(TestProjectView)
#include "tst_projectview.moc"
