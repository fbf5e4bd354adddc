// Panes that auto-hide, in a window of their own: the pin collapses a pane
// to a tab on its edge and back; the tab slides the pane out over the
// documents, by click (with the keyboard) or by resting the mouse on it; it
// slides back once the focus or the mouse has gone; close, floating panes,
// the state that goes with the window layout, and the look.
#include "common/testenv.h"

#include "shell/autohidebar.h"
#include "shell/autohidepanel.h"
#include "shell/autohidepanes.h"
#include "ui/panetitlebar.h"
#include "ui/themecolors.h"
#include "ui/visualmanagerex.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDockWidget>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A pane whose content holds a line edit, to see where the keyboard goes.
QDockWidget *makePane(QMainWindow *window, const QString &name, Qt::DockWidgetArea area)
{
  auto *dock = new QDockWidget(name, window);
  dock->setObjectName(name);
  auto *content = new QWidget;
  auto *layout = new QVBoxLayout(content);
  auto *edit = new QLineEdit(content);
  edit->setObjectName(name + QStringLiteral("Edit"));
  layout->addWidget(edit);
  layout->addStretch();
  dock->setWidget(content);
  window->addDockWidget(area, dock);
  return dock;
}

QLineEdit *editOf(QDockWidget *dock)
{
  return dock->window()->findChild<QLineEdit *>(dock->objectName() + QStringLiteral("Edit"));
}

void hover(QWidget *widget)
{
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  QEnterEvent enter(at, widget->mapTo(widget->window(), at), widget->mapToGlobal(at));
  QCoreApplication::sendEvent(widget, &enter);
}

void leave(QWidget *widget)
{
  QEvent event(QEvent::Leave);
  QCoreApplication::sendEvent(widget, &event);
}

} // namespace

class TestAutoHidePanes : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void cleanup();
  void pin_collapsesToEdgeTabAndBack_data();
  void pin_collapsesToEdgeTabAndBack();
  void tabClick_slidesOverDocuments_focusElsewhere_slidesBack_data();
  void tabClick_slidesOverDocuments_focusElsewhere_slidesBack();
  void restingMouse_slidesOut_leavingMouse_slidesBack();
  void close_dropsTheTabUntilShown();
  void floatingPane_cannotAutoHide();
  void state_goesWithTheLayout();
  void look_goldTabsAndPin();

private:
  QMainWindow *m_window = nullptr;
  QPlainTextEdit *m_documents = nullptr;
  CAutoHidePanes *m_panes = nullptr;
  QHash<int, QDockWidget *> m_docks; // by Qt::DockWidgetArea
};

void TestAutoHidePanes::initTestCase()
{
  CVisualManagerEx::install();
}

void TestAutoHidePanes::init()
{
  m_window = new QMainWindow;
  m_documents = new QPlainTextEdit(m_window);
  m_window->setCentralWidget(m_documents);
  m_docks.insert(Qt::LeftDockWidgetArea, makePane(m_window, QStringLiteral("Files"), Qt::LeftDockWidgetArea));
  m_docks.insert(Qt::RightDockWidgetArea, makePane(m_window, QStringLiteral("Options"), Qt::RightDockWidgetArea));
  m_docks.insert(Qt::BottomDockWidgetArea, makePane(m_window, QStringLiteral("Output"), Qt::BottomDockWidgetArea));
  m_panes = new CAutoHidePanes(m_window);
  for (QDockWidget *dock : std::as_const(m_docks))
    m_panes->addPane(dock);
  m_window->resize(900, 700);
  m_window->show();
  m_window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_window));
  m_documents->setFocus();
}

void TestAutoHidePanes::cleanup()
{
  delete m_window;
  m_window = nullptr;
  m_docks.clear();
}

void TestAutoHidePanes::pin_collapsesToEdgeTabAndBack_data()
{
  QTest::addColumn<int>("area");
  QTest::newRow("left") << int(Qt::LeftDockWidgetArea);
  QTest::newRow("right") << int(Qt::RightDockWidgetArea);
  QTest::newRow("bottom") << int(Qt::BottomDockWidgetArea);
}

void TestAutoHidePanes::pin_collapsesToEdgeTabAndBack()
{
  QFETCH(int, area);
  const auto edge = Qt::DockWidgetArea(area);
  QDockWidget *dock = m_docks.value(area);
  QWidget *content = dock->widget();
  const QSize documentsBefore = m_documents->size();
  CPaneTitleBar *caption = m_panes->captionOf(dock);
  QVERIFY(caption);
  QCOMPARE(dock->titleBarWidget(), caption);
  QVERIFY(caption->pinButton()->isVisible());

  QTest::mouseClick(caption->pinButton(), Qt::LeftButton);
  QVERIFY(m_panes->isAutoHidden(dock));
  QVERIFY(!dock->isVisible());
  CAutoHideBar *bar = m_panes->bar(edge);
  QVERIFY(bar->isVisible());
  QCOMPARE(bar->tabs().size(), 1);
  QCOMPARE(bar->tabs().first()->text(), dock->windowTitle());
  for (int other : m_docks.keys()) {
    if (other != area)
      QVERIFY(!m_panes->bar(Qt::DockWidgetArea(other))->isVisible());
  }
  // The documents take the pane's room.
  QTRY_VERIFY(m_documents->width() * m_documents->height() > documentsBefore.width() * documentsBefore.height());

  // Out, then pinned from the panel's own caption: back in its place.
  m_panes->showPane(dock, false);
  QCOMPARE(m_panes->slidOut(), dock);
  QVERIFY(!m_panes->panel()->caption()->isPinned());
  QTest::mouseClick(m_panes->panel()->caption()->pinButton(), Qt::LeftButton);
  QVERIFY(!m_panes->isAutoHidden(dock));
  QVERIFY(!m_panes->slidOut());
  QVERIFY(dock->isVisible());
  QCOMPARE(m_window->dockWidgetArea(dock), edge);
  QCOMPARE(dock->widget(), content);
  QVERIFY(content->isVisible());
  QVERIFY(!bar->isVisible());
  QVERIFY(caption->isPinned());
  QTRY_COMPARE(m_documents->size(), documentsBefore);
}

void TestAutoHidePanes::tabClick_slidesOverDocuments_focusElsewhere_slidesBack_data()
{
  pin_collapsesToEdgeTabAndBack_data();
}

void TestAutoHidePanes::tabClick_slidesOverDocuments_focusElsewhere_slidesBack()
{
  QFETCH(int, area);
  QDockWidget *dock = m_docks.value(area);
  QWidget *content = dock->widget();
  m_panes->setAutoHide(dock, true);
  CAutoHideTab *tab = m_panes->tabOf(dock);
  QVERIFY(tab);

  QTest::mouseClick(tab, Qt::LeftButton);
  CAutoHidePanel *panel = m_panes->panel();
  QTRY_VERIFY(panel->isOut());
  QCOMPARE(panel->content(), content);
  QVERIFY(content->isVisible());
  QVERIFY(!dock->isVisible());
  // Over the documents, along its edge, on top of them.
  QVERIFY(panel->geometry().intersects(m_documents->geometry()));
  const QRect bar = m_panes->bar(Qt::DockWidgetArea(area))->geometry();
  const int gap = area == Qt::LeftDockWidgetArea    ? panel->geometry().left() - bar.right()
                  : area == Qt::RightDockWidgetArea ? bar.left() - panel->geometry().right()
                                                    : bar.top() - panel->geometry().bottom();
  QVERIFY2(gap >= 1 && gap <= 12, qPrintable(QString::number(gap)));
  QWidget *onTop = m_window->childAt(panel->geometry().center());
  QVERIFY(onTop == panel || panel->isAncestorOf(onTop));
  // The keyboard is in the pane, and the caption shows it.
  QTRY_VERIFY(editOf(dock)->hasFocus());

  // A click on the tab again takes it back; another brings it out again.
  QTest::mouseClick(tab, Qt::LeftButton);
  QVERIFY(!m_panes->slidOut());
  QTest::mouseClick(tab, Qt::LeftButton);
  QTRY_VERIFY(panel->isOut());

  // The focus going to the documents sends it back, content and all.
  m_documents->setFocus();
  QVERIFY(!m_panes->slidOut());
  QVERIFY(!panel->isVisible());
  QCOMPARE(dock->widget(), content);
  QVERIFY(!dock->isVisible());
  QVERIFY(m_panes->isAutoHidden(dock));
}

void TestAutoHidePanes::restingMouse_slidesOut_leavingMouse_slidesBack()
{
  QDockWidget *dock = m_docks.value(Qt::LeftDockWidgetArea);
  m_panes->setAutoHide(dock, true);
  CAutoHideTab *tab = m_panes->tabOf(dock);
  hover(tab);
  QTRY_COMPARE(m_panes->slidOut(), dock);
  // Brought by the mouse: the keyboard stays in the documents.
  QVERIFY(m_documents->hasFocus());
  leave(tab);
  QVERIFY(m_panes->slidesBackSoon());
  QTRY_VERIFY(!m_panes->slidOut());
  QVERIFY(m_documents->hasFocus());

  // Once the keyboard goes in, it stays when the mouse leaves.
  hover(tab);
  QTRY_COMPARE(m_panes->slidOut(), dock);
  editOf(dock)->setFocus();
  leave(m_panes->panel());
  leave(tab);
  QVERIFY(!m_panes->slidesBackSoon());
  QCOMPARE(m_panes->slidOut(), dock);
}

void TestAutoHidePanes::close_dropsTheTabUntilShown()
{
  QDockWidget *dock = m_docks.value(Qt::RightDockWidgetArea);
  m_panes->setAutoHide(dock, true);
  m_panes->showPane(dock, true);
  QTest::mouseClick(m_panes->panel()->caption()->closeButton(), Qt::LeftButton);
  QVERIFY(!m_panes->slidOut());
  QVERIFY(m_panes->isClosed(dock));
  QVERIFY(m_panes->isAutoHidden(dock));
  QVERIFY(!m_panes->bar(Qt::RightDockWidgetArea)->isVisible());
  // Shown again (a menu command), it comes out of its tab.
  m_panes->showPane(dock, true);
  QVERIFY(!m_panes->isClosed(dock));
  QVERIFY(m_panes->bar(Qt::RightDockWidgetArea)->isVisible());
  QCOMPARE(m_panes->slidOut(), dock);
  QTRY_VERIFY(editOf(dock)->hasFocus());
}

void TestAutoHidePanes::floatingPane_cannotAutoHide()
{
  QDockWidget *dock = m_docks.value(Qt::BottomDockWidgetArea);
  CPaneTitleBar *caption = m_panes->captionOf(dock);
  QTest::mouseClick(caption->floatButton(), Qt::LeftButton);
  QVERIFY(dock->isFloating());
  QVERIFY(!caption->pinButton()->isVisible());
  m_panes->setAutoHide(dock, true);
  QVERIFY(!m_panes->isAutoHidden(dock));
  QVERIFY(dock->isVisible());
  dock->setFloating(false);
  QVERIFY(caption->pinButton()->isVisible());
}

void TestAutoHidePanes::state_goesWithTheLayout()
{
  QDockWidget *files = m_docks.value(Qt::LeftDockWidgetArea);
  const int width = files->width();
  m_panes->setAutoHide(files, true);
  m_panes->setAutoHide(m_docks.value(Qt::BottomDockWidgetArea), true);
  const QByteArray layout = m_window->saveState();
  QStringList state = m_panes->state();
  state.sort();
  QCOMPARE(state, (QStringList{QStringLiteral("Files=%1").arg(width),
                               QStringLiteral("Output=%1").arg(m_docks.value(Qt::BottomDockWidgetArea)->height())}));

  // A new window of the same panes comes back the same way.
  cleanup();
  init();
  QVERIFY(m_window->restoreState(layout));
  m_panes->restoreState(state + QStringList{QStringLiteral("NoSuchPane=100"), QStringLiteral("garbage")});
  QVERIFY(m_panes->isAutoHidden(m_docks.value(Qt::LeftDockWidgetArea)));
  QVERIFY(m_panes->isAutoHidden(m_docks.value(Qt::BottomDockWidgetArea)));
  QVERIFY(!m_panes->isAutoHidden(m_docks.value(Qt::RightDockWidgetArea)));
  QVERIFY(m_panes->bar(Qt::LeftDockWidgetArea)->isVisible());
  QVERIFY(!m_panes->bar(Qt::RightDockWidgetArea)->isVisible());
  QStringList restored = m_panes->state();
  restored.sort();
  QCOMPARE(restored, state);
  // A state without a pane pins it back.
  m_panes->restoreState({state.first()});
  QVERIFY(!m_panes->isAutoHidden(m_docks.value(Qt::BottomDockWidgetArea)));
  QVERIFY(m_docks.value(Qt::BottomDockWidgetArea)->isVisible());
  QVERIFY(!m_panes->bar(Qt::BottomDockWidgetArea)->isVisible());
  // It slides out as wide as it was in the layout.
  m_panes->showPane(m_docks.value(Qt::LeftDockWidgetArea), false);
  QTRY_VERIFY(m_panes->panel()->isOut());
  QCOMPARE(m_panes->panel()->width(), width);
}

void TestAutoHidePanes::look_goldTabsAndPin()
{
  QDockWidget *dock = m_docks.value(Qt::LeftDockWidgetArea);
  m_panes->setAutoHide(dock, true);
  CAutoHideTab *tab = m_panes->tabOf(dock);
  tab->setAttribute(Qt::WA_UnderMouse, false); // wherever the platform's cursor is: not hot
  // A side tab stands upright, its name read from top to bottom.
  QVERIFY(tab->height() > tab->width());
  const QImage image = tab->grab().toImage();
  QCOMPARE(image.pixelColor(1, 1), QColor::fromRgba(ThemeColor::AutoHideButton));
  QCOMPARE(image.pixelColor(image.width() - 2, image.height() - 2), QColor::fromRgba(ThemeColor::AutoHideButton));
  int black = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      black += qGray(image.pixel(x, y)) < 60 ? 1 : 0;
  QVERIFY2(black > 20, qPrintable(QString::number(black))); // the name, in black

  // The pin is drawn in the caption's white, standing and lying.
  const QImage standing = CVisualManagerEx::pinIcon(true).pixmap(10, 10).toImage();
  const QImage lying = CVisualManagerEx::pinIcon(false).pixmap(10, 10).toImage();
  QVERIFY(standing != lying);
  QCOMPARE(standing.pixelColor(5, 9), QColor(Qt::white)); // the needle, at the bottom
  QCOMPARE(lying.pixelColor(0, 5), QColor(Qt::white)); // lying, the needle to the left
}

ZARNIK_TEST_MAIN(TestAutoHidePanes)
#include "tst_autohidepanes.moc"
