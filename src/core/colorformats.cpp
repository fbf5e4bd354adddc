/*
 * Unpacks a packed colour into its channel bytes and prints it in one of five text notations. The
 * functions keep no state and share small helpers. HSV and HSL take their hue from the same
 * integer routine, so both show the same hue for a colour, while their percentages are worked out
 * in floating point. A dispatcher picks the formatter from the enum value.
 */
#include "core/colorformats.h"

#include <algorithm>

namespace {

struct Channels
{
  int r, g, b;
  int max() const { return std::max({r, g, b}); }
  int min() const { return std::min({r, g, b}); }
};

Channels channels(ColorRef color)
{
  return {ColorRefRed(color), ColorRefGreen(color), ColorRefBlue(color)};
}

} // namespace

int ColorHueDegrees(ColorRef color)
{
  const Channels c = channels(color);
  const int max = c.max();
  const int delta = max - c.min();
  if (delta == 0)
    return 0;
  // Hue = 60 * (sector + offset / delta) with integer sector and offset, so
  // the product over delta is exact and integer division truncates it.
  int numerator;
  // On a tie the first match wins, with the same result: yellow (255, 255, 0) gives 60 * 255 / 255
  // = 60 here, and the green branch would give 60 * (510 - 255) / 255 = 60.
  if (c.r == max)
    numerator = 60 * (c.g - c.b);
  else if (c.g == max)
    numerator = 60 * (2 * delta + c.b - c.r);
  else
    numerator = 60 * (4 * delta + c.r - c.g);
  // Only the red branch goes negative, when blue exceeds green. The turn is added before dividing:
  // (255, 0, 1) gives (-60 + 91800) / 255 = 359, whereas adding 360 after the division would give
  // 360.
  if (numerator < 0)
    numerator += 360 * delta;
  return numerator / delta;
}

QString FormatColorHtml(ColorRef color)
{
  return QString::asprintf("#%02x%02x%02x", ColorRefRed(color), ColorRefGreen(color), ColorRefBlue(color));
}

QString FormatColorRgb(ColorRef color)
{
  return QString::asprintf("rgb(%d, %d, %d)", ColorRefRed(color), ColorRefGreen(color), ColorRefBlue(color));
}

QString FormatColorHsv(ColorRef color)
{
  const Channels c = channels(color);
  const double max = c.max() / 255.0;
  const double min = c.min() / 255.0;
  const double saturation = max > 0 ? (max - min) / max : 0.0;
  return QString::asprintf("hsv(%d, %.1f, %.1f)", ColorHueDegrees(color), saturation * 100, max * 100);
}

QString FormatColorHsl(ColorRef color)
{
  const Channels c = channels(color);
  const double max = c.max() / 255.0;
  const double min = c.min() / 255.0;
  const double lightness = (max + min) / 2;
  double saturation = 0.0;
  // Compared as integers. White must not get in, as its divisor 2 - max - min is 0.
  if (c.max() != c.min())
    saturation = lightness < 0.5 ? (max - min) / (max + min) : (max - min) / (2.0 - max - min);
  return QString::asprintf("hsl(%d, %.1f, %.1f)", ColorHueDegrees(color), saturation * 100, lightness * 100);
}

QString FormatColorCmyk(ColorRef color)
{
  const double c1 = 1 - ColorRefRed(color) / 255.0;
  const double m1 = 1 - ColorRefGreen(color) / 255.0;
  const double y1 = 1 - ColorRefBlue(color) / 255.0;
  const double k = std::min({m1, c1, y1});
  double c = 0, m = 0, y = 0;
  if (k < 1) {
    c = (c1 - k) / (1 - k) * 100;
    m = (m1 - k) / (1 - k) * 100;
    y = (y1 - k) / (1 - k) * 100;
  }
  return QString::asprintf("cmyk(%.4f, %.4f, %.4f, %.4f)", c, m, y, k * 100);
}

QString FormatColor(ColorFormat format, ColorRef color)
{
  switch (format) {
  case ColorFormat::Html: return FormatColorHtml(color);
  case ColorFormat::Rgb: return FormatColorRgb(color);
  case ColorFormat::Hsv: return FormatColorHsv(color);
  case ColorFormat::Hsl: return FormatColorHsl(color);
  case ColorFormat::Cmyk: return FormatColorCmyk(color);
  }
  return QString();
}
