#pragma once
// ColorFormats: a colour written as text in the five notations the colour
// picker offers (HTML hex, rgb(), hsv(), hsl(), cmyk()). Pure functions of
// the colour, any thread.
//
// A colour is a ColorRef: red in the lowest byte, green in the next, blue in
// the third; the top byte is ignored. Hues are whole degrees 0..359, cut
// toward zero (never rounded); they are worked out exactly from the integer
// bytes, so a hue of exactly 120 is never printed as 119. Greys (white and
// black included) have no hue and print 0.

#include <QString>
#include <QtGlobal>

using ColorRef = quint32;

constexpr ColorRef MakeColorRef(int red, int green, int blue)
{
  return ColorRef(red & 0xFF) | (ColorRef(green & 0xFF) << 8) | (ColorRef(blue & 0xFF) << 16);
}
constexpr int ColorRefRed(ColorRef color) { return int(color & 0xFF); }
constexpr int ColorRefGreen(ColorRef color) { return int((color >> 8) & 0xFF); }
constexpr int ColorRefBlue(ColorRef color) { return int((color >> 16) & 0xFF); }

// "#rrggbb", two lower-case hex digits each: RGB(0, 0, 255) gives "#0000ff".
QString FormatColorHtml(ColorRef color);
// "rgb(r, g, b)" with the bytes 0..255.
QString FormatColorRgb(ColorRef color);
// "hsv(h, s, v)" by the hexcone model: hue in degrees, saturation and value
// in percent with one decimal.
QString FormatColorHsv(ColorRef color);
// "hsl(h, s, l)" by the double-hexcone model: hue in degrees, saturation and
// lightness in percent with one decimal.
QString FormatColorHsl(ColorRef color);
// "cmyk(c, m, y, k)", each in percent with four decimals. Pure black has no
// cyan, magenta or yellow of its own (the formula divides 0 by 0 there):
// it prints cmyk(0.0000, 0.0000, 0.0000, 100.0000).
QString FormatColorCmyk(ColorRef color);

// The five notations in the order of the colour menus' columns.
enum class ColorFormat { Html, Rgb, Hsv, Hsl, Cmyk };
QString FormatColor(ColorFormat format, ColorRef color);

// The hue of the hexcone models in whole degrees 0..359, cut toward zero;
// 0 for greys.
int ColorHueDegrees(ColorRef color);
