// CZoomSlider: width, range, what the user's input does to the value and the
// signal, and the look of its parts.

#include "common/testenv.h"

#include "ui/themecolors.h"
#include "ui/zoomslider.h"

#include <QMainWindow>
#include <QSignalSpy>
#include <QStatusBar>

namespace {

// Accepts any shade within the gradient, as the exact one depends on the row that is read. For
// example (255, 230, 160) passes, while white fails because its green of 255 is above 0xF4.
bool isGold(QRgb p)
{
  // Between the gold gradient's top and bottom colours.
  return qRed(p) == 255 && qGreen(p) >= 0xDB && qGreen(p) <= 0xF4 && qBlue(p) >= 0x7C
         && qBlue(p) <= 0xC5;
}

} // namespace

// Covers the two ways the value can change, from code through setZoom() and from the mouse, and
// then the painted parts. The signal is expected only for a change made by mouse.
class TestZoomSlider : public QObject
{
  Q_OBJECT

private slots:
  // The slider is placed in a real status bar, so the width is what the bar's layout gives it and
  // not merely a size hint.
  void defaults_widthRangeAndText()
  {
    QMainWindow window;
    auto *slider = new CZoomSlider;
    window.statusBar()->addPermanentWidget(slider);
    window.resize(800, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(slider->width(), 150);
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), 200);
    QCOMPARE(slider->zoom(), 100);
    QVERIFY(slider->hasZoomButtons());
    QCOMPARE(CZoomSlider::zoomText(100), QStringLiteral("100%"));
    QCOMPARE(CZoomSlider::zoomText(5), QStringLiteral("5%"));
  }

  void setZoom_clampsAndEmitsNothing_data()
  {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("inside") << 150 << 150;
    // Values outside 0 to 200 move to the nearest end: 250 becomes 200, and -5 becomes 0.
    QTest::newRow("above the range") << 250 << 200;
    QTest::newRow("below the range") << -5 << 0;
    QTest::newRow("lowest") << 0 << 0;
  }

  void setZoom_clampsAndEmitsNothing()
  {
    QFETCH(int, value);
    QFETCH(int, expected);
    CZoomSlider slider;
    // Connected before the call, so a signal sent from within setZoom() would be counted.
    QSignalSpy changed(&slider, &CZoomSlider::zoomChanged);
    slider.setZoom(value);
    QCOMPARE(slider.zoom(), expected);
    QCOMPARE(changed.count(), 0);
  }

  void userInput_data()
  {
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("emitted");
    QTest::newRow("zoom in") << 100 << "in" << 110 << true;
    QTest::newRow("zoom out") << 100 << "out" << 90 << true;
    // The value is already at its upper end, so the click changes nothing and no signal may be
    // sent.
    QTest::newRow("zoom in at the top") << 200 << "in" << 200 << false;
    // One step is 10, so 5 would go to -5 and is held at 0. The value did change, so the signal is
    // expected.
    QTest::newRow("zoom out near the bottom") << 5 << "out" << 0 << true;
    QTest::newRow("channel left end") << 100 << "left" << 0 << true;
    QTest::newRow("channel right end") << 100 << "right" << 200 << true;
    QTest::newRow("drag thumb to the right end") << 100 << "drag" << 200 << true;
  }

  // Turns the input word into mouse events at the rectangles the slider reports. Any word other
  // than the four tested for is taken as a drag.
  void userInput()
  {
    QFETCH(int, start);
    QFETCH(QString, input);
    QFETCH(int, expected);
    QFETCH(bool, emitted);
    CZoomSlider slider;
    slider.resize(slider.sizeHint());
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));
    // The start value is set before the spy is created, so only the user's input can be counted.
    slider.setZoom(start);
    QSignalSpy changed(&slider, &CZoomSlider::zoomChanged);
    const QRect channel = slider.channelRect();
    if (input == QLatin1String("in")) {
      QTest::mouseClick(&slider, Qt::LeftButton, {}, slider.zoomInRect().center());
    } else if (input == QLatin1String("out")) {
      QTest::mouseClick(&slider, Qt::LeftButton, {}, slider.zoomOutRect().center());
    } else if (input == QLatin1String("left")) {
      QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(channel.left(), channel.center().y()));
    } else if (input == QLatin1String("right")) {
      QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(channel.right(), channel.center().y()));
    } else {
      // Grips the thumb slightly off its centre, as a real pointer would.
      const QPoint grip = slider.thumbRect().center() + QPoint(2, 0);
      QTest::mousePress(&slider, Qt::LeftButton, {}, grip);
      QTest::mouseMove(&slider, grip + QPoint(20, 0));
      // The pointer ends at the last column of the widget, and the value must stop at 200 there.
      QTest::mouseMove(&slider, QPoint(slider.width() - 1, grip.y()));
      QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(slider.width() - 1, grip.y()));
    }
    QCOMPARE(slider.zoom(), expected);
    QCOMPARE(!changed.isEmpty(), emitted);
    // A drag may send several signals on its way, so only the last one has to carry the final
    // value.
    if (emitted)
      QCOMPARE(changed.last().first().toInt(), expected);
  }

  void look_blackBackgroundGreyChannelGoldThumbAndSigns()
  {
    CZoomSlider slider;
    // The slider is never shown here; grab() can paint a hidden widget, but it needs a size first.
    slider.resize(slider.sizeHint());
    slider.setZoom(100);
    const QImage image = slider.grab().toImage().convertToFormat(QImage::Format_ARGB32);

    QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(slider.width() / 2, 1), qRgb(0, 0, 0));

    const QRect channel = slider.channelRect();
    const QRect thumb = slider.thumbRect();
    // 100 is the middle of 0 to 200, so the thumb must be centred on the channel. With a channel
    // 101 pixels wide that is left + 50.
    QCOMPARE(thumb.center().x(), channel.left() + (channel.width() - 1) / 2);
    QCOMPARE(image.pixel(channel.left() + 5, channel.center().y()), ThemeColor::SliderChannel);
    QVERIFY(isGold(image.pixel(thumb.center())));
    // The thumb leaves 2 pixels out at its top and bottom.
    QCOMPARE(image.pixel(thumb.center().x(), thumb.top()), qRgb(0, 0, 0));

    const QRect out = slider.zoomOutRect();
    // QRect::center() rounds down for even sizes: for a width of 16 it gives left + 7, while this
    // gives left + 8, the pixel the sign is drawn around.
    const QPoint outMid(out.left() + out.width() / 2, out.top() + out.height() / 2);
    QCOMPARE(image.pixel(outMid), qRgb(0, 0, 0));
    // Above the middle the minus sign leaves the gold face visible.
    QVERIFY(isGold(image.pixel(outMid.x(), out.top() + 6)));
    QVERIFY(isGold(image.pixel(out.left() + 2, outMid.y())));

    const QRect in = slider.zoomInRect();
    const QPoint inMid(in.left() + in.width() / 2, in.top() + in.height() / 2);
    QCOMPARE(image.pixel(inMid), qRgb(0, 0, 0));
    // The same offset that is gold on the zoom out button must be black here, since the plus sign
    // has an upright stroke.
    QCOMPARE(image.pixel(inMid.x(), in.top() + 6), qRgb(0, 0, 0));
    QVERIFY(isGold(image.pixel(in.left() + 2, in.top() + 2)));
  }
};

// The moc output follows the class because Q_OBJECT is used in this .cpp file.
ZARNIK_TEST_MAIN(TestZoomSlider)
#include "tst_zoomslider.moc"
