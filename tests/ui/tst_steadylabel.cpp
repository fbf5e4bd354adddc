// CSteadyLabel in a main window's status bar: a new text that fits lays
// nothing out, a wider one makes room and a shorter one gives it back, and
// the pane looks as a plain label in its place does.

#include "common/eventcounter.h"
#include "common/testenv.h"

#include "ui/steadylabel.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

namespace {

// A main window with a status bar holding `pane` (at least 120 px wide)
// and a label after it.
struct Window
{
  explicit Window(QWidget *pane)
  {
    pane->setMinimumWidth(120);
    window.statusBar()->addWidget(pane);
    window.statusBar()->addWidget(next = new QLabel(QStringLiteral("UTF-8")));
    window.setCentralWidget(new QWidget);
    window.resize(700, 300);
    window.show();
  }
  QMainWindow window;
  QLabel *next = nullptr;
};

void settle()
{
  // Posted layout requests and the layouts they set off.
  for (int i = 0; i < 3; ++i)
    QCoreApplication::sendPostedEvents();
}

} // namespace

class TestSteadyLabel : public QObject
{
  Q_OBJECT

private slots:
  void newTextThatFits_laysNothingOut()
  {
    auto *pane = new CSteadyLabel;
    Window w(pane);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    pane->label()->setText(QStringLiteral("Ln: 1  Col:1"));
    settle();
    const QRect place = pane->geometry();
    ZarnikTest::EventCounter window(&w.window, QEvent::LayoutRequest), bar(w.window.statusBar(), QEvent::LayoutRequest);

    for (int column = 2; column < 40; ++column) {
      pane->label()->setText(QStringLiteral("Ln: 12  Col:%1").arg(column));
      settle();
    }
    QCOMPARE(window.count, 0);
    QCOMPARE(bar.count, 0);
    QCOMPARE(pane->geometry(), place);
    QCOMPARE(pane->label()->geometry(), pane->rect());
    QCOMPARE(pane->label()->text(), QStringLiteral("Ln: 12  Col:39"));
  }

  void widerText_makesRoom_shorterGivesItBack()
  {
    auto *pane = new CSteadyLabel;
    Window w(pane);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    pane->label()->setText(QStringLiteral("Ln: 1  Col:1"));
    settle();
    const int narrow = pane->width();
    QCOMPARE(narrow, 120);

    const QString wide = QStringLiteral("Saving\u2026 (the editor is busy, still saving)");
    pane->label()->setText(wide);
    QTRY_VERIFY(pane->width() >= pane->label()->fontMetrics().horizontalAdvance(wide));
    QCOMPARE(pane->label()->geometry(), pane->rect());
    QVERIFY(w.next->x() >= pane->geometry().right());

    pane->label()->setText(QStringLiteral("Ln: 2  Col:1"));
    QTRY_COMPARE(pane->width(), narrow);
    QCOMPARE(pane->label()->geometry(), pane->rect());
  }

  // A text set while the window is hidden is measured when it is shown: the
  // pane shrinks again afterwards.
  void textWhileHidden_followsOnceShown()
  {
    auto *pane = new CSteadyLabel;
    Window w(pane);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    settle();
    const int narrow = pane->width();
    w.window.hide();
    pane->label()->setText(QStringLiteral("a text that is far wider than the pane's least width"));
    settle();
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QTRY_VERIFY(pane->width() > narrow);
    pane->label()->setText(QStringLiteral("short"));
    QTRY_COMPARE(pane->width(), narrow);
  }

  // The status bar draws each pane's background over the pane's whole
  // height: the holder gets the place a plain label would, pixel for pixel.
  void looksAsAPlainLabel_data()
  {
    QTest::addColumn<QString>("text");
    QTest::newRow("fits") << QStringLiteral("Ln: 20  Col:7");
    QTest::newRow("wider") << QStringLiteral("Saving\u2026 (the editor is busy, still saving)");
  }

  void looksAsAPlainLabel()
  {
    QFETCH(QString, text);
    auto *pane = new CSteadyLabel;
    pane->label()->setAlignment(Qt::AlignCenter);
    auto *plain = new QLabel;
    plain->setAlignment(Qt::AlignCenter);
    Window steady(pane), reference(plain);
    QVERIFY(QTest::qWaitForWindowExposed(&steady.window));
    QVERIFY(QTest::qWaitForWindowExposed(&reference.window));
    pane->label()->setText(QStringLiteral("Ln: 1  Col:1"));
    plain->setText(QStringLiteral("Ln: 1  Col:1"));
    settle();
    pane->label()->setText(text);
    plain->setText(text);
    QTRY_COMPARE(pane->geometry(), plain->geometry());
    QCOMPARE(steady.window.statusBar()->grab().toImage(), reference.window.statusBar()->grab().toImage());
  }
};

ZARNIK_TEST_MAIN(TestSteadyLabel)
#include "tst_steadylabel.moc"
