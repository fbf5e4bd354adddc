// The notice bar: as high as its text needs at its width, in a toolbar of
// the main window (which asks no height for a width) and over an editor in
// a layout that has room to spare.
#include "common/testenv.h"

#include "ui/noticebar.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QMainWindow>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kText = QStringLiteral(
  "Unsaved changes are not protected against a crash: the crash journal cannot write to "
  "/home/someone/.local/share/Torvane Labs/Zarnik/journal (Read-only file system). It keeps trying; "
  "this message goes once it can.");

// The label shows every line of its text, and the bar is no higher than that.
bool fits(const CNoticeBar *bar)
{
  const QLabel *label = bar->findChild<QLabel *>();
  return label && label->height() >= label->heightForWidth(label->width())
         && bar->height() <= bar->heightForWidth(bar->width()) + 2;
}

void verifyFits(const CNoticeBar *bar)
{
  const QLabel *label = bar->findChild<QLabel *>();
  QVERIFY(label);
  QVERIFY2(label->height() >= label->heightForWidth(label->width()),
           qPrintable(QStringLiteral("%1 < %2").arg(label->height()).arg(label->heightForWidth(label->width()))));
  QVERIFY2(bar->height() <= bar->heightForWidth(bar->width()) + 2, qPrintable(QString::number(bar->height())));
}

} // namespace

class TestNoticeBar : public QObject
{
  Q_OBJECT

private slots:
  void inToolBar_asHighAsItsText_data()
  {
    QTest::addColumn<int>("width");
    QTest::newRow("wide: two lines") << 1100;
    QTest::newRow("narrow: more lines") << 500;
  }
  void inToolBar_asHighAsItsText()
  {
    QFETCH(int, width);
    QMainWindow window;
    window.resize(width, 600);
    auto *holder = new QToolBar(&window);
    auto *bar = new CNoticeBar(kText);
    holder->addWidget(bar);
    window.addToolBar(holder);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(bar->width() > width / 2, 20000);
    // The toolbar lays out again once the bar has asked its height: wait for that to settle.
    QTRY_VERIFY_WITH_TIMEOUT(fits(bar), 20000);
    verifyFits(bar);
  }

  void overAnEditor_takesNoRoomOfIt()
  {
    QWidget view;
    auto *layout = new QVBoxLayout(&view);
    auto *bar = new CNoticeBar(kText);
    auto *editor = new QWidget;
    layout->addWidget(bar);
    layout->addWidget(editor);
    view.resize(600, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(editor->height() > 700 && fits(bar), 20000);
    verifyFits(bar);
  }

  void buttons_beforeClose_andCloseSaysSo()
  {
    CNoticeBar bar(QStringLiteral("x"));
    QPushButton *first = bar.addButton(QStringLiteral("Discard"), QStringLiteral("tip"));
    QPushButton *second = bar.addButton(QStringLiteral("Reopen"), QString());
    auto *row = static_cast<QHBoxLayout *>(bar.layout());
    QVERIFY(row->indexOf(first) < row->indexOf(second));
    QVERIFY(row->indexOf(second) < row->indexOf(bar.closeButton()));
    QSignalSpy closed(&bar, &CNoticeBar::closed);
    bar.closeButton()->click();
    QCOMPARE(closed.count(), 1);
  }
};

ZARNIK_TEST_MAIN(TestNoticeBar)
#include "tst_noticebar.moc"
