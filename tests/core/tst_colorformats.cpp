// The five colour notations on a table of colours: the pure hues and their
// mixes, black, white and greys, palette colours, and hues that must be cut
// toward zero (never rounded, never lost to floating-point error).

#include "common/testenv.h"
#include "core/colorformats.h"
#include "core/csscolors.h"

#include <QColor>
#include <QSet>
#include <QTest>

class TestColorFormats : public QObject
{
  Q_OBJECT

private slots:
  void formats_data();
  void formats();
  void formatColor_followsColumnOrder();
  void colorRef_keepsRedInLowestByte();
  void cssKeywords_standardValuesInPaletteOrder();
};

void TestColorFormats::formats_data()
{
  QTest::addColumn<int>("red");
  QTest::addColumn<int>("green");
  QTest::addColumn<int>("blue");
  QTest::addColumn<QString>("html");
  QTest::addColumn<QString>("rgb");
  QTest::addColumn<QString>("hsv");
  QTest::addColumn<QString>("hsl");
  QTest::addColumn<QString>("cmyk");
  auto row = [](const char *name, int r, int g, int b, const char *html, const char *rgb, const char *hsv,
                const char *hsl, const char *cmyk) {
    QTest::newRow(name) << r << g << b << QString::fromLatin1(html) << QString::fromLatin1(rgb)
                        << QString::fromLatin1(hsv) << QString::fromLatin1(hsl) << QString::fromLatin1(cmyk);
  };
  row("red", 255, 0, 0, "#ff0000", "rgb(255, 0, 0)", "hsv(0, 100.0, 100.0)", "hsl(0, 100.0, 50.0)",
      "cmyk(0.0000, 100.0000, 100.0000, 0.0000)");
  row("green", 0, 255, 0, "#00ff00", "rgb(0, 255, 0)", "hsv(120, 100.0, 100.0)", "hsl(120, 100.0, 50.0)",
      "cmyk(100.0000, 0.0000, 100.0000, 0.0000)");
  row("blue, the initial colour", 0, 0, 255, "#0000ff", "rgb(0, 0, 255)", "hsv(240, 100.0, 100.0)",
      "hsl(240, 100.0, 50.0)", "cmyk(100.0000, 100.0000, 0.0000, 0.0000)");
  row("yellow", 255, 255, 0, "#ffff00", "rgb(255, 255, 0)", "hsv(60, 100.0, 100.0)", "hsl(60, 100.0, 50.0)",
      "cmyk(0.0000, 0.0000, 100.0000, 0.0000)");
  row("cyan", 0, 255, 255, "#00ffff", "rgb(0, 255, 255)", "hsv(180, 100.0, 100.0)", "hsl(180, 100.0, 50.0)",
      "cmyk(100.0000, 0.0000, 0.0000, 0.0000)");
  row("magenta", 255, 0, 255, "#ff00ff", "rgb(255, 0, 255)", "hsv(300, 100.0, 100.0)", "hsl(300, 100.0, 50.0)",
      "cmyk(0.0000, 100.0000, 0.0000, 0.0000)");
  row("white", 255, 255, 255, "#ffffff", "rgb(255, 255, 255)", "hsv(0, 0.0, 100.0)", "hsl(0, 0.0, 100.0)",
      "cmyk(0.0000, 0.0000, 0.0000, 0.0000)");
  // The formula divides 0 by 0 for C, M and Y here; they print 0.
  row("black", 0, 0, 0, "#000000", "rgb(0, 0, 0)", "hsv(0, 0.0, 0.0)", "hsl(0, 0.0, 0.0)",
      "cmyk(0.0000, 0.0000, 0.0000, 100.0000)");
  row("grey", 128, 128, 128, "#808080", "rgb(128, 128, 128)", "hsv(0, 0.0, 50.2)", "hsl(0, 0.0, 50.2)",
      "cmyk(0.0000, 0.0000, 0.0000, 49.8039)");
  row("dark grey, single hex digits", 10, 10, 10, "#0a0a0a", "rgb(10, 10, 10)", "hsv(0, 0.0, 3.9)",
      "hsl(0, 0.0, 3.9)", "cmyk(0.0000, 0.0000, 0.0000, 96.0784)");
  row("RebeccaPurple", 102, 51, 153, "#663399", "rgb(102, 51, 153)", "hsv(270, 66.7, 60.0)",
      "hsl(270, 50.0, 40.0)", "cmyk(33.3333, 66.6667, 0.0000, 40.0000)");
  row("Orange", 255, 165, 0, "#ffa500", "rgb(255, 165, 0)", "hsv(38, 100.0, 100.0)", "hsl(38, 100.0, 50.0)",
      "cmyk(0.0000, 35.2941, 100.0000, 0.0000)");
  // 29.88 degrees: cut to 29, where rounding would give 30.
  row("hue 29.9 cut toward zero", 255, 127, 0, "#ff7f00", "rgb(255, 127, 0)", "hsv(29, 100.0, 100.0)",
      "hsl(29, 100.0, 50.0)", "cmyk(0.0000, 50.1961, 100.0000, 0.0000)");
  // Red sector with blue above green: the hue wraps to just below 360.
  row("hue 359.76", 255, 0, 1, "#ff0001", "rgb(255, 0, 1)", "hsv(359, 100.0, 100.0)", "hsl(359, 100.0, 50.0)",
      "cmyk(0.0000, 100.0000, 99.6078, 0.0000)");
  // Exactly 220 and 145 degrees, which a floating-point hue works out a hair
  // below and would print as 219 and 144.
  row("hue exactly 220", 0, 15, 45, "#000f2d", "rgb(0, 15, 45)", "hsv(220, 100.0, 17.6)", "hsl(220, 100.0, 8.8)",
      "cmyk(100.0000, 66.6667, 0.0000, 82.3529)");
  row("hue exactly 145", 0, 12, 5, "#000c05", "rgb(0, 12, 5)", "hsv(145, 100.0, 4.7)", "hsl(145, 100.0, 2.4)",
      "cmyk(100.0000, 0.0000, 58.3333, 95.2941)");
  row("pale, lightness above half", 240, 248, 255, "#f0f8ff", "rgb(240, 248, 255)", "hsv(208, 5.9, 100.0)",
      "hsl(208, 100.0, 97.1)", "cmyk(5.8824, 2.7451, 0.0000, 0.0000)");
}

void TestColorFormats::formats()
{
  QFETCH(int, red);
  QFETCH(int, green);
  QFETCH(int, blue);
  const ColorRef color = MakeColorRef(red, green, blue);
  QTEST(FormatColorHtml(color), "html");
  QTEST(FormatColorRgb(color), "rgb");
  QTEST(FormatColorHsv(color), "hsv");
  QTEST(FormatColorHsl(color), "hsl");
  QTEST(FormatColorCmyk(color), "cmyk");
}

void TestColorFormats::formatColor_followsColumnOrder()
{
  const ColorRef color = MakeColorRef(102, 51, 153);
  QCOMPARE(FormatColor(ColorFormat::Html, color), FormatColorHtml(color));
  QCOMPARE(FormatColor(ColorFormat::Rgb, color), FormatColorRgb(color));
  QCOMPARE(FormatColor(ColorFormat::Hsv, color), FormatColorHsv(color));
  QCOMPARE(FormatColor(ColorFormat::Hsl, color), FormatColorHsl(color));
  QCOMPARE(FormatColor(ColorFormat::Cmyk, color), FormatColorCmyk(color));
}

void TestColorFormats::colorRef_keepsRedInLowestByte()
{
  QCOMPARE(MakeColorRef(0x12, 0x34, 0x56), ColorRef(0x563412));
  // The top byte plays no part.
  QCOMPARE(FormatColorHtml(0xFF563412), QStringLiteral("#123456"));
}

void TestColorFormats::cssKeywords_standardValuesInPaletteOrder()
{
  const QList<CssColorKeyword> &keywords = CssColorKeywords();
  QCOMPARE(keywords.size(), 148);
  QCOMPARE(keywords.first().displayName(), QStringLiteral("AliceBlue"));
  QCOMPARE(keywords.last().displayName(), QStringLiteral("YellowGreen"));
  QSet<QString> names;
  QString previous;
  for (const CssColorKeyword &k : keywords) {
    const QString name = k.displayName();
    QVERIFY2(!names.contains(name), qPrintable(name));
    names.insert(name);
    // Alphabetical by first letter (within a letter the list keeps the
    // Gray/Grey pairs together, so finer order is not checked).
    QVERIFY2(previous.isEmpty() || previous.at(0) <= name.at(0), qPrintable(name));
    previous = name;
    // Qt knows every keyword but the one added after SVG's list.
    const QColor expected = name == QStringLiteral("RebeccaPurple") ? QColor(0x66, 0x33, 0x99)
                                                                      : QColor::fromString(name.toLower());
    QVERIFY2(expected.isValid(), qPrintable(name));
    QCOMPARE(QColor(k.red, k.green, k.blue), expected);
  }
}

ZARNIK_TEST_MAIN(TestColorFormats)
#include "tst_colorformats.moc"
