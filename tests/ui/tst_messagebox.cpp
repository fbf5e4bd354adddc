// ShowAppMessage and CZarnikMessageBox: the result of every way of closing
// the box, the test responder, and how a long message is laid out; the
// error box (ShowLastError) with the system's text of a real failed call.

#include "common/testenv.h"

#include "ui/messagebox.h"
#include "ui/staticex.h"
#include "ui/zarnikbutton.h"
#include "ui/zarnikmessagebox.h"
#include "ui/themecolors.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <cstdio>

namespace {

// Each value is one user action in showAndClose(); the test table pairs it with the button result
// it must produce.
enum class Close { OkButton, CancelButton, Enter, Escape, CloseButtonPress };

// Runs ShowAppMessage (a real modal run) while a timer closes the box the way
// `how` says. A watchdog ends a box that the action failed to close, so a
// broken dialog fails the test instead of hanging it.
int showAndClose(const QString &text, Close how, bool *watchdogFired)
{
  *watchdogFired = false;
  // The timer goes on ticking while the box is open. This flag limits it to one action, so a box
  // that needs a second try is left to the watchdog.
  bool acted = false;
  QTimer driver;
  driver.setInterval(10);
  QObject::connect(&driver, &QTimer::timeout, &driver, [&] {
    auto *box = qobject_cast<CZarnikMessageBox *>(QApplication::activeModalWidget());
    if (!box || acted || !box->isVisible())
      return;
    acted = true;
    // Keys go to the widget with the focus, as real typing would, or to the box if nothing has it.
    QWidget *keyTarget = box->focusWidget() ? box->focusWidget() : box;
    switch (how) {
    case Close::OkButton: QTest::mouseClick(box->okButton(), Qt::LeftButton); break;
    case Close::CancelButton: QTest::mouseClick(box->cancelButton(), Qt::LeftButton); break;
    case Close::Enter: QTest::keyClick(keyTarget, Qt::Key_Return); break;
    case Close::Escape: QTest::keyClick(keyTarget, Qt::Key_Escape); break;
    case Close::CloseButtonPress:
      // Press only: the close button acts before any release.
      QTest::mousePress(box, Qt::LeftButton, {}, box->closeButtonRect().center());
      break;
    }
  });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, &watchdog, [&] {
    // If no box is open any more, the flag stays false.
    if (auto *box = qobject_cast<CZarnikMessageBox *>(QApplication::activeModalWidget())) {
      *watchdogFired = true;
      box->done(0);
    }
  });
  // Both timers start first because ShowAppMessage() blocks; they fire from its modal event loop.
  // As locals they end with this function and cannot touch a later box.
  driver.start();
  watchdog.start(10000);
  return ShowAppMessage(text);
}

bool isWhite(QRgb pixel)
{
  // Leaves room for smoothed glyph edges, yet asks all three channels to be bright, so a strong
  // single colour does not count.
  return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
}

} // namespace

// Boxes are run modally under a timer, built directly to examine their layout, or replaced by a
// responder. Responders are global state, so cleanup() clears them after each test, and a test
// without one gets the real box.
class TestMessageBox : public QObject
{
  Q_OBJECT

private slots:
  void cleanup()
  {
    // The responders set below capture locals of their test by reference and must not outlive it.
    SetAppMessageResponder({});
    SetErrorBoxResponder({});
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
      if (qobject_cast<CZarnikMessageBox *>(w))
        delete w;
    }
  }

  void showAppMessage_returnsButtonOfEachWayToClose_data()
  {
    QTest::addColumn<Close>("how");
    QTest::addColumn<int>("expected");
    QTest::newRow("OK button") << Close::OkButton << int(AppMessageOk);
    QTest::newRow("Enter") << Close::Enter << int(AppMessageOk);
    QTest::newRow("Cancel button") << Close::CancelButton << int(AppMessageCancel);
    QTest::newRow("Escape") << Close::Escape << int(AppMessageCancel);
    QTest::newRow("close button press") << Close::CloseButtonPress << int(AppMessageCancel);
  }

  void showAppMessage_returnsButtonOfEachWayToClose()
  {
    QFETCH(Close, how);
    QFETCH(int, expected);
    bool watchdogFired = false;
    const int result = showAndClose(QStringLiteral("Save the changes?"), how, &watchdogFired);
    QVERIFY2(!watchdogFired, "the box did not close");
    QCOMPARE(result, expected);
  }

  void messageBox_hasTitleTextAndBothButtons()
  {
    CZarnikMessageBox box(QStringLiteral("Port in use"));
    QCOMPARE(box.windowTitle(), QStringLiteral("Message"));
    QCOMPARE(box.textLabel()->text(), QStringLiteral("Port in use"));
    QCOMPARE(box.okButton()->text(), QStringLiteral("OK"));
    QCOMPARE(box.cancelButton()->text(), QStringLiteral("Cancel"));
    // Being the default button is what makes Enter count as OK.
    QVERIFY(box.okButton()->isDefault());
    QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
    // Both buttons sit in the lower right of the client area, OK first.
    QVERIFY(box.okButton()->geometry().right() < box.cancelButton()->geometry().left());
    QVERIFY(box.contentsRect().contains(box.cancelButton()->geometry()));
  }

  void responder_answersWithoutShowingAnything_data()
  {
    QTest::addColumn<int>("answer");
    QTest::newRow("OK") << int(AppMessageOk);
    QTest::newRow("Cancel") << int(AppMessageCancel);
  }

  void responder_answersWithoutShowingAnything()
  {
    QFETCH(int, answer);
    QStringList asked;
    SetAppMessageResponder([&](const QString &text) {
      asked << text;
      const QWidgetList windows = QApplication::topLevelWidgets();
      // The search runs while the question is being asked. Should a box exist by then, -1 matches
      // neither expected answer and the comparison fails.
      for (QWidget *w : windows) {
        if (qobject_cast<CZarnikMessageBox *>(w))
          return -1;
      }
      return answer;
    });
    QCOMPARE(ShowAppMessage(QStringLiteral("Start the server?")), answer);
    QCOMPARE(asked, QStringList{QStringLiteral("Start the server?")});
    QVERIFY(!QApplication::activeModalWidget());
  }

  void longMessage_wrapsInsideTextArea_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("grows");
    QString sentences;
    for (int i = 0; i < 6; ++i)
      sentences += QStringLiteral("The file has been changed by another program. ");
    // About 345 characters without a space, so it can only fit if the text also breaks inside a
    // word.
    QString path = QStringLiteral("/home/user/");
    for (int i = 0; i < 12; ++i)
      path += QStringLiteral("averyveryverylongfoldername");
    path += QStringLiteral("/index.php");
    // Sixteen sentences are more than the standard area holds, so this is the one row where the
    // box must grow.
    QString huge;
    for (int i = 0; i < 16; ++i)
      huge += QStringLiteral("Reload the file from the disk and lose the changes? ");
    QTest::newRow("sentences") << sentences << false;
    QTest::newRow("one unbroken path") << path << false;
    QTest::newRow("line breaks") << QStringLiteral("First line\nSecond line\r\nThird line") << false;
    QTest::newRow("more than the area holds") << huge << true;
  }

  void longMessage_wrapsInsideTextArea()
  {
    QFETCH(QString, text);
    QFETCH(bool, grows);
    // A one-letter message gives the height of a box that did not have to grow.
    const int standardHeight = CZarnikMessageBox(QStringLiteral("x")).height();
    CZarnikMessageBox box(text);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Works both ways: the box must grow for the huge text and must keep its standard height for
    // the others.
    QCOMPARE(box.height() > standardHeight, grows);

    CStaticEx *label = box.textLabel();
    const QRect area = label->geometry();
    QVERIFY(box.contentsRect().contains(area));
    // The laid-out text fits the area and is centred in it vertically.
    const QRect textRect = label->textRect();
    QVERIFY2(label->rect().contains(textRect), "text overflows its area");
    // One pixel of slack, because the centre of a rectangle is rounded to whole pixels.
    QVERIFY(qAbs(textRect.center().y() - label->rect().center().y()) <= 1);

    // On screen: every white text pixel lies inside the area, over several lines.
    const QImage image = box.grab().toImage();
    // Starts null and grows to the smallest rectangle around all white pixels. The scan includes
    // the buttons, so white there would fail the area check too.
    QRect painted;
    for (int y = box.contentsRect().top(); y <= box.contentsRect().bottom(); ++y) {
      for (int x = box.contentsRect().left(); x <= box.contentsRect().right(); ++x) {
        if (isWhite(image.pixel(x, y)))
          painted |= QRect(x, y, 1, 1);
      }
    }
    QVERIFY(!painted.isEmpty());
    QVERIFY2(area.contains(painted), "text painted outside its area");
    // More than two line heights means at least three lines, which is exactly what the "line
    // breaks" row has.
    QVERIFY(painted.height() > 2 * label->fontMetrics().height());
  }

  void showLastError_showsSystemTextOfFailedCallUnderCaption()
  {
    QTemporaryDir dir;
    QString title;
    QString text;
    QTimer driver;
    driver.setInterval(10);
    connect(&driver, &QTimer::timeout, &driver, [&] {
      auto *box = qobject_cast<CZarnikMessageBox *>(QApplication::activeModalWidget());
      // The title doubles as a flag: once it has been read, later ticks leave the box alone.
      if (!box || !box->isVisible() || !title.isNull())
        return;
      title = box->windowTitle();
      text = box->message();
      QTest::mouseClick(box->okButton(), Qt::LeftButton);
    });
    driver.start();
    // Both names are encoded before the rename, so that no file name work comes between the
    // failing call and reading its error.
    const QByteArray missing = QFile::encodeName(dir.filePath(QStringLiteral("missing.txt")));
    const QByteArray target = QFile::encodeName(dir.filePath(QStringLiteral("target.txt")));
    // Fails because the source does not exist and leaves ENOENT in errno, where ShowLastError()
    // finds it. Nothing that may change errno belongs between the two.
    QVERIFY(std::rename(missing.constData(), target.constData()) != 0);
    const int result = ShowLastError(QStringLiteral("Unable to rename the file"));
    QCOMPARE(result, int(AppMessageOk));
    QCOMPARE(title, QStringLiteral("Unable to rename the file"));
    QCOMPARE(text, qt_error_string(ENOENT));
    QVERIFY(!text.isEmpty());
  }

  void showLastError_withoutErrorCodeShowsNothing()
  {
    bool asked = false;
    SetAppMessageResponder([&](const QString &) {
      asked = true;
      return int(AppMessageOk);
    });
    // Error code 0 means there is nothing to report: both functions return 0 and ask nobody,
    // whether the code comes from errno or as an argument.
    errno = 0;
    QCOMPARE(ShowLastError(QStringLiteral("caption")), 0);
    QCOMPARE(ShowSystemError(QString(), 0), 0);
    QVERIFY(!asked);
  }

  void errorBoxResponder_getsCaptionAndText_elseMessageResponderGetsText()
  {
    QStringList messages;
    SetAppMessageResponder([&](const QString &text) {
      messages << text;
      return int(AppMessageCancel);
    });
    // With no error box responder set, the message responder is asked instead. It receives the
    // system's text but no caption.
    QCOMPARE(ShowSystemError(QString(), EEXIST), int(AppMessageCancel));
    QCOMPARE(messages, QStringList{qt_error_string(EEXIST)});

    QString caption;
    SetErrorBoxResponder([&](const QString &c, const QString &) {
      caption = c;
      return int(AppMessageOk);
    });
    QCOMPARE(ShowSystemError(QStringLiteral("Unable to rename the file"), EACCES), int(AppMessageOk));
    QCOMPARE(caption, QStringLiteral("Unable to rename the file"));
    // Still one message: once an error box responder is set, it answers alone and the message
    // responder is not asked again.
    QCOMPARE(messages.size(), 1);
  }

  void messageText_isWhiteOnDarkGrey()
  {
    CZarnikMessageBox box(QStringLiteral("Hello"));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QImage image = box.grab().toImage();
    const QRect area = box.textLabel()->geometry();
    // Two pixels inside the top right corner, clear of a short text that is centred vertically, so
    // this is pure background.
    QCOMPARE(image.pixel(area.right() - 2, area.top() + 2), ThemeColor::DialogBackground);
    bool white = false;
    // Looks along the middle of the text and the row above it, where the upright strokes of
    // "Hello" must cross within the first 40 pixels.
    for (int x = area.left(); x < area.left() + 40 && !white; ++x)
      white = isWhite(image.pixel(x, area.center().y()))
              || isWhite(image.pixel(x, area.center().y() - 1));
    QVERIFY(white);
  }
};

ZARNIK_TEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
