// The skinned dialog frame and its controls: the painted frame and caption,
// the caption buttons (only close is live and acts on the press), dragging by
// the caption, control colours under the application theme, the button's
// hover text, and the property sheet's page calls.

#include "common/testenv.h"

#include "ui/zarnikbutton.h"
#include "ui/zarnikdialog.h"
#include "ui/zarnikpropertypage.h"
#include "ui/zarnikpropertysheet.h"
#include "ui/themecolors.h"
#include "ui/visualmanagerex.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

// The dialog paints its frame within its own widget area, so grabbing the dialog captures frame,
// caption and client together. Each call paints anew, which lets a test read a hover colour right
// after the state has changed.
QImage snapshot(QWidget *widget)
{
  return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The rectangle is not clipped, so callers must pass one that lies within the image.
bool hasPixel(const QImage &image, const QRect &rect, const std::function<bool(QRgb)> &test)
{
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (test(image.pixel(x, y)))
        return true;
  return false;
}

// Stands in for a real page and only counts the calls made by the sheet. The overrides do not pass
// the calls on to the base class.
class CountingPage : public CZarnikPropertyPage
{
public:
  using CZarnikPropertyPage::CZarnikPropertyPage;
  void onSetActive() override { ++activations; }
  void onOK() override { ++oks; }
  int activations = 0;
  int oks = 0;
};

} // namespace

// The tests drive the dialogs with synthetic mouse and key events, then check both the reported
// state and the painted pixels. Each test creates its own dialog, so nothing but the installed
// application style carries over.
class TestZarnikDialog : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase()
  {
    // Dialogs must keep their own colours under the application's theme.
    CVisualManagerEx::install();
  }

  void frame_paintsCaptionBandAndSingleCloseButton()
  {
    CZarnikDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Go To Line"));
    dialog.setClientSize(QSize(300, 120));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The client size leaves the frame out: asking for 300 x 120 must give exactly that contents
    // area, with the frame added around it.
    QCOMPARE(dialog.contentsRect().size(), QSize(300, 120));

    const QImage image = snapshot(&dialog);
    QCOMPARE(image.pixel(2, 2), ThemeColor::DialogFrame);
    QCOMPARE(image.pixel(1, image.height() - 2), ThemeColor::DialogFrame);
    QCOMPARE(image.pixel(dialog.contentsRect().center()), ThemeColor::DialogBackground);

    const auto buttons = dialog.captionButtons();
    // The order matters to the tests here: slots 0 and 1 are the disabled ones and slot 2 is the
    // close button.
    QCOMPARE(buttons.size(), 3);
    const QRect close = dialog.closeButtonRect();
    // The button is 16 pixels wide and starts 24 pixels from the right edge, which leaves a gap of
    // 8 there, the same as above it.
    QCOMPARE(close, QRect(dialog.width() - 24, 8, 16, 16));
    QCOMPARE(buttons[2].action, CZarnikDialog::ButtonAction::Close);
    // Red square, with the white face showing through the cut-out X.
    QCOMPARE(image.pixel(close.left() + 1, close.top() + 1), ThemeColor::CloseButtonRed);
    // An offset of 8 is the middle of the 16 pixel square, where the strokes of the X cross.
    QCOMPARE(image.pixel(close.left() + 8, close.top() + 8), ThemeColor::CaptionButtonNormal);
    // The maximise and restore slots are disabled and never drawn.
    for (int i = 0; i < 2; ++i) {
      QCOMPARE(buttons[i].state, CZarnikDialog::ButtonState::Disabled);
      // The middle of the slot must have the plain frame colour, so a disabled slot leaves no mark
      // on the caption.
      QCOMPARE(image.pixel(buttons[i].rect.center()), ThemeColor::DialogFrame);
    }
    // Black title text in the caption, and the icon at the left.
    const QRect title(30, 0, dialog.width() - 100, CZarnikDialog::captionHeight());
    QVERIFY(hasPixel(image, title, [](QRgb p) { return qGray(p) < 60; }));
    // A single pixel that differs from the frame is enough to show that an icon was painted here.
    QVERIFY(hasPixel(image, QRect(8, 10, 16, 16),
                     [](QRgb p) { return p != ThemeColor::DialogFrame; }));
  }

  void closeButton_hotWhileHovered_disabledSlotsStayUndrawn()
  {
    CZarnikDialog dialog;
    dialog.setClientSize(QSize(300, 120));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QRect close = dialog.closeButtonRect();
    // The strokes of the X cross here, and their colour follows the hover state, so this one pixel
    // tells Normal from Hot.
    const QPoint xCentre = close.topLeft() + QPoint(8, 8);

    // The disabled slot is hovered first: it must keep the frame colour under the pointer.
    QTest::mouseMove(&dialog, dialog.captionButtons()[0].rect.center());
    QCOMPARE(snapshot(&dialog).pixel(dialog.captionButtons()[0].rect.center()),
             ThemeColor::DialogFrame);

    QTest::mouseMove(&dialog, close.center());
    // The state is polled, since the move may only be handled once the event loop runs. The image
    // is taken after that, so it cannot show the old state.
    QTRY_COMPARE(dialog.captionButtons()[2].state, CZarnikDialog::ButtonState::Hot);
    QCOMPARE(snapshot(&dialog).pixel(xCentre), ThemeColor::CaptionButtonHotBlack);

    // Moving into the client area must end the hover, in the reported state as well as in the
    // paint.
    QTest::mouseMove(&dialog, dialog.contentsRect().center());
    QTRY_COMPARE(dialog.captionButtons()[2].state, CZarnikDialog::ButtonState::Normal);
    QCOMPARE(snapshot(&dialog).pixel(xCentre), ThemeColor::CaptionButtonNormal);
  }

  void closeButton_rejectsOnPress_disabledSlotsDoNothing()
  {
    CZarnikDialog dialog;
    dialog.setClientSize(QSize(300, 120));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The spy has to exist before the first click, or a wrong close by one of the disabled slots
    // would go uncounted.
    QSignalSpy finished(&dialog, &QDialog::finished);

    for (int i = 0; i < 2; ++i) {
      const QPoint slot = dialog.captionButtons()[i].rect.center();
      QTest::mouseClick(&dialog, Qt::LeftButton, {}, slot);
      QVERIFY(dialog.isVisible());
      QVERIFY(!dialog.isMaximized());
    }
    QCOMPARE(finished.count(), 0);

    // Only a press is sent. The dialog must be finished and hidden before any release arrives.
    QTest::mousePress(&dialog, Qt::LeftButton, {}, dialog.closeButtonRect().center());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    // The release comes after the dialog has closed and away from the button. It must not produce
    // a second finished signal.
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(5, 60));
    QCOMPARE(finished.count(), 1);
  }

  void caption_dragMovesWindow_clientDoesNot()
  {
    CZarnikDialog dialog;
    dialog.setClientSize(QSize(300, 120));
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The position is read back after showing, because the window system need not honour the one
    // asked for.
    const QPoint start = dialog.pos();

    QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(60, 12));
    QTest::mouseMove(&dialog, QPoint(90, 32));
    // The window has moved by (30, 20) with the pointer, so the global point that was (90, 32) is
    // now local (60, 12) again, the place first gripped.
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(60, 12));
    QTRY_COMPARE(dialog.pos(), start + QPoint(30, 20));

    const QPoint moved = dialog.pos();
    const QPoint inside = dialog.contentsRect().center();
    // The same gesture from the middle of the client area must leave the window where it is.
    QTest::mousePress(&dialog, Qt::LeftButton, {}, inside);
    QTest::mouseMove(&dialog, inside + QPoint(40, 40));
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, inside + QPoint(40, 40));
    QCOMPARE(dialog.pos(), moved);
  }

  void controls_editsWhiteWithDarkText_labelsWhiteOnDarkGrey()
  {
    CZarnikDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *label = new QLabel(QStringLiteral("Folder Name:"));
    auto *edit = new QLineEdit(QStringLiteral("src"));
    auto *list = new QListWidget;
    list->addItem(QStringLiteral("item"));
    auto *check = new QCheckBox(QStringLiteral("Recursive"));
    // The casts give the braced list a single element type; pointers to four different classes
    // would not deduce one.
    for (QWidget *w : {static_cast<QWidget *>(label), static_cast<QWidget *>(edit),
                       static_cast<QWidget *>(list), static_cast<QWidget *>(check)})
      layout->addWidget(w);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QCOMPARE(label->palette().color(QPalette::WindowText).rgba(), ThemeColor::DialogText);
    QCOMPARE(label->palette().color(QPalette::Window).rgba(), ThemeColor::DialogBackground);
    QCOMPARE(check->palette().color(QPalette::WindowText).rgba(), ThemeColor::DialogText);
    for (QWidget *w : {static_cast<QWidget *>(edit), static_cast<QWidget *>(list)}) {
      // Edits and lists must stay dark on white although the dialog around them uses light text on
      // a dark background.
      QCOMPARE(w->palette().color(QPalette::Base), QColor(Qt::white));
      QVERIFY(qGray(w->palette().color(QPalette::Text).rgb()) < 40);
    }

    const QImage image = snapshot(&dialog);
    const QRect editRect = edit->geometry();
    // The text is short and starts at the left, so a point near the right end shows the edit's
    // base colour.
    QCOMPARE(image.pixel(editRect.right() - 6, editRect.center().y()), qRgb(255, 255, 255));
    // The vertical layout stretches the label across the dialog, which leaves plain background at
    // its right end.
    QCOMPARE(image.pixel(label->geometry().right() - 2, label->geometry().center().y()),
             ThemeColor::DialogBackground);
    QVERIFY(hasPixel(image, label->geometry(), [](QRgb p) { return qGray(p) > 220; }));
  }

  void button_paleYellowFace_orangeTextOnHover()
  {
    CZarnikDialog dialog;
    dialog.setClientSize(QSize(200, 80));
    auto *button = new CZarnikButton(QStringLiteral("OK"), &dialog);
    // Child positions count from the corner of the whole dialog, frame included, so the offset is
    // added to the top left of the contents area. The buttons span 20 to 95 and 110 to 185,
    // leaving a gap of 15 pixels.
    button->setGeometry(QRect(dialog.contentsRect().topLeft() + QPoint(20, 20), QSize(75, 23)));
    auto *other = new CZarnikButton(QStringLiteral("Cancel"), &dialog);
    other->setGeometry(QRect(dialog.contentsRect().topLeft() + QPoint(110, 20), QSize(75, 23)));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QImage image = snapshot(button);
    // A point 3 pixels in from both edges avoids the border and the centred text.
    QCOMPARE(image.pixel(3, 3), ThemeColor::ButtonFace);
    QCOMPARE(button->textColor(), QColor(Qt::black));
    QVERIFY(hasPixel(image, image.rect(), [](QRgb p) { return qGray(p) < 40; }));

    QTest::mouseMove(button, button->rect().center());
    // The hover colour depends on the enter event having been delivered, so the test waits for it
    // before asking for the colour.
    QTRY_VERIFY(button->underMouse());
    QCOMPARE(button->textColor().rgba(), ThemeColor::ButtonHoverText);
    image = snapshot(button);
    // Anti-aliased glyphs: look for pixels mostly of the hover orange.
    QVERIFY(hasPixel(image, image.rect(), [](QRgb p) {
      // The limits on green and blue rule out light face pixels, and the one on red rules out
      // black text.
      return qRed(p) > 230 && qGreen(p) < 140 && qBlue(p) < 60;
    }));

    // Moving onto the second button makes the first one receive its leave event, after which its
    // text must be black again.
    QTest::mouseMove(other, other->rect().center());
    QTRY_VERIFY(!button->underMouse());
    QCOMPARE(button->textColor(), QColor(Qt::black));
  }

  void propertySheet_callsPagesAndKeepsTheFrame()
  {
    CZarnikPropertySheet sheet(QStringLiteral("Multi Line Text Insertion"));
    auto *first = new CountingPage(QStringLiteral("Insert Text"));
    auto *second = new CountingPage(QStringLiteral("Insert Number"));
    sheet.addPage(first);
    sheet.addPage(second);
    sheet.resize(400, 300);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QCOMPARE(sheet.pageCount(), 2);
    QCOMPARE(snapshot(&sheet).pixel(2, 2), ThemeColor::DialogFrame);
    QCOMPARE(first->palette().color(QPalette::Window).rgba(), ThemeColor::DialogBackground);

    // Switching to the second page must call its onSetActive() exactly once.
    sheet.setActivePage(1);
    QCOMPARE(second->activations, 1);
    QSignalSpy finished(&sheet, &QDialog::finished);
    QTest::mouseClick(sheet.okButton(), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(sheet.result(), int(QDialog::Accepted));
    // In the default mode OK reaches both pages, including the one that is not showing, and then
    // closes the sheet as accepted.
    QCOMPARE(first->oks, 1);
    QCOMPARE(second->oks, 1);

    // The sheet is shown again to test the other way out: Escape must reject without calling
    // onOK(), so the count stays at 1.
    sheet.show();
    QTest::keyClick(&sheet, Qt::Key_Escape);
    QCOMPARE(sheet.result(), int(QDialog::Rejected));
    QCOMPARE(first->oks, 1);
  }

  void propertySheet_activePageMode_okActsOnShowingPageAndStaysOpen()
  {
    CZarnikPropertySheet sheet(QStringLiteral("Multi Line Text Insertion"));
    // In this mode OK calls onOK() on the showing page alone and does not end the dialog, so it
    // can be pressed repeatedly.
    sheet.setOkMode(CZarnikPropertySheet::OkMode::ActivePageStaysOpen);
    auto *first = new CountingPage(QStringLiteral("Insert Text"));
    auto *second = new CountingPage(QStringLiteral("Insert Number"));
    sheet.addPage(first);
    sheet.addPage(second);
    QSignalSpy finished(&sheet, &QDialog::finished);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));

    // The second click only counts if the sheet stayed open after the first, hence the expected 2
    // calls on the first page.
    QTest::mouseClick(sheet.okButton(), Qt::LeftButton);
    QTest::mouseClick(sheet.okButton(), Qt::LeftButton);
    QCOMPARE(first->oks, 2);
    QCOMPARE(second->oks, 0);
    // After the switch OK must go to the second page, while the first stays at its 2 calls.
    sheet.setActivePage(1);
    QTest::keyClick(&sheet, Qt::Key_Return); // OK is the default button
    QCOMPARE(second->oks, 1);
    QCOMPARE(first->oks, 2);
    QVERIFY(sheet.isVisible());
    QCOMPARE(finished.count(), 0);

    QTest::mouseClick(sheet.cancelButton(), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(sheet.result(), int(QDialog::Rejected));
    // Two calls on the first page and one on the second make 3; Cancel must not add another.
    QCOMPARE(first->oks + second->oks, 3);
  }
};

// The included moc output supplies the meta-object code for the test class, which is defined in
// this .cpp file.
ZARNIK_TEST_MAIN(TestZarnikDialog)
#include "tst_zarnikdialog.moc"
