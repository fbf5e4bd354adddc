/*
 * Turns the text entered for an option into the setting to store, and supplies texts to show.
 * writeFor maps an option's id to its key and to one of three forms: the text as given, a number,
 * or a yes/no flag as 1 or 0. Numbers pass through leadingInt, which takes any text without an
 * error, so limits are applied to its result where an option has them. Nothing is stored here;
 * writeFor only returns what is to be written.
 */
#include "optionvalues.h"

#include "appsettings.h"

#include <climits>

namespace OptionValues {

// Reads as C's atoi does: blanks, one optional sign, then digits up to the first other character.
// " 42px" gives 42, "-7" gives -7, and "abc" or an empty text gives 0. Numbers too large for an
// int stop at its limits.
int leadingInt(const QString &text)
{
  int i = 0;
  const int n = text.size();
  // The C runtime's white space: blank, tab, line feed, vertical tab, form feed,
  // carriage return.
  while (i < n && (text.at(i) == QLatin1Char(' ') || (text.at(i).unicode() >= 9 && text.at(i).unicode() <= 13)))
    ++i;
  bool negative = false;
  if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
    negative = text.at(i) == QLatin1Char('-');
    ++i;
  }
  long long value = 0;
  bool saturated = false;
  for (; i < n; ++i) {
    const char16_t c = text.at(i).unicode();
    if (c < u'0' || c > u'9')
      break;
    // Once over the limit the value stops growing, so no number of digits can overflow the long
    // long; the remaining digits are just passed over.
    if (!saturated) {
      value = value * 10 + (c - u'0');
      // The limit is one above INT_MAX because -2147483648 is a valid int: its digits must stay
      // exact until the sign is applied.
      if (value > static_cast<long long>(INT_MAX) + 1)
        saturated = true;
    }
  }
  if (negative) {
    if (saturated || -value < INT_MIN)
      return INT_MIN;
    return static_cast<int>(-value);
  }
  // 2147483648 without a minus is not marked as saturated, so the second test is what brings it
  // down to INT_MAX.
  if (saturated || value > INT_MAX)
    return INT_MAX;
  return static_cast<int>(value);
}

// Text without a leading number counts as 0 and is brought into the range like any other number.
int fontSizeFromText(const QString &text)
{
  const int n = leadingInt(text);
  if (n < MinFontSize)
    return MinFontSize;
  if (n > MaxFontSize)
    return MaxFontSize;
  return n;
}

// The match is exact and case-sensitive: "yes", " Yes" and an empty text all give 0.
int yesNoFromText(const QString &text)
{
  return text == QLatin1String("Yes") ? 1 : 0;
}

QString yesNoText(int stored)
{
  return AppSettings::isOn(stored) ? QStringLiteral("Yes") : QStringLiteral("No");
}

std::optional<OptionWrite> writeFor(int id, const QString &text)
{
  auto asText = [&text](const char *key) {
    OptionWrite w;
    w.key = key;
    w.text = text;
    return w;
  };
  // Sets isInt to mark that the value is in intValue; asText leaves the flag at its default and
  // fills text.
  auto asInt = [](const char *key, int value) {
    OptionWrite w;
    w.key = key;
    w.isInt = true;
    w.intValue = value;
    return w;
  };
  auto asFlag = [&](const char *key) { return asInt(key, yesNoFromText(text)); };

  switch (id) {
  case OptionId::Theme: return asText(AppSettings::KeyTheme);
  case OptionId::FontName: return asText(AppSettings::KeyFontName);
  case OptionId::FontSize: return asInt(AppSettings::KeyFontSize, fontSizeFromText(text));
  case OptionId::ShowLineNumbers: return asFlag(AppSettings::KeyShowLineNumbers);
  case OptionId::RelativeLineNumbers: return asFlag(AppSettings::KeyRelativeLineNumbers);
  case OptionId::ShowGutter: return asFlag(AppSettings::KeyShowGutter);
  case OptionId::ShowPrintMargin: return asFlag(AppSettings::KeyShowPrintMargin);
  case OptionId::HighlightActiveLine: return asFlag(AppSettings::KeyHighlightActiveLine);
  case OptionId::HighlightSelectedWord: return asFlag(AppSettings::KeyHighlightSelectedWord);
  case OptionId::EnableBehaviours: return asFlag(AppSettings::KeyEnableBehaviours);
  case OptionId::EnableAutoCompletion: return asFlag(AppSettings::KeyEnableAutoCompletion);
  case OptionId::EnableEmmet: return asFlag(AppSettings::KeyEnableEmmet);
  case OptionId::CgiInterpreter: return asText(AppSettings::KeyCgiBinPath);
  case OptionId::ListeningPort: return asInt(AppSettings::KeyListeningPort, leadingInt(text));
  case OptionId::CgiPattern: return asText(AppSettings::KeyCgiPattern);
  case OptionId::IndexFiles: return asText(AppSettings::KeyIndexFiles);
  case OptionId::RootDirectory: return asText(AppSettings::KeyRootDirectory);
  case OptionId::LivePreview: return asFlag(AppSettings::KeyLivePreview);
  // Out-of-range numbers move to the nearer limit: "-3" becomes 0, and a number above
  // MaxPhpWorkers becomes MaxPhpWorkers.
  case OptionId::PhpWorkers: return asInt(AppSettings::KeyPhpWorkers, qBound(0, leadingInt(text), MaxPhpWorkers));
  default: return std::nullopt; // Language and unused identifiers
  }
}

// The list is built at the first call and lives until the program ends, so the returned reference
// stays valid.
const QStringList &themeNames()
{
  static const QStringList names = {
    QStringLiteral("Ambiance"),
    QStringLiteral("Chaos"),
    QStringLiteral("Chrome"),
    QStringLiteral("Clouds"),
    QStringLiteral("Clouds_midnight"),
    QStringLiteral("Cobalt"),
    QStringLiteral("Crimson_editor"),
    QStringLiteral("Dawn"),
    QStringLiteral("Dracula"),
    QStringLiteral("Dreamweaver"),
    QStringLiteral("Eclipse"),
    QStringLiteral("Github"),
    QStringLiteral("Gob"),
    QStringLiteral("Gruvbox"),
    QStringLiteral("Idle_fingers"),
    QStringLiteral("Iplastic"),
    QStringLiteral("Katzenmilch"),
    QStringLiteral("Kr_theme"),
    QStringLiteral("Kuroir"),
    QStringLiteral("Merbivore"),
    QStringLiteral("Merbivore_soft"),
    QStringLiteral("Mono_industrial"),
    QStringLiteral("Monokai"),
    QStringLiteral("Pastel_on_dark"),
    QStringLiteral("Solarized_dark"),
    QStringLiteral("Solarized_light"),
    QStringLiteral("Sqlserver"),
    QStringLiteral("Terminal"),
    QStringLiteral("Textmate"),
    QStringLiteral("Tomorrow"),
    QStringLiteral("Tomorrow_night"),
    QStringLiteral("Tomorrow_night_blue"),
    QStringLiteral("Tomorrow_night_bright"),
    QStringLiteral("Tomorrow_night_eighties"),
    QStringLiteral("Twilight"),
    QStringLiteral("Vibrant_ink"),
    QStringLiteral("Xcode"),
  };
  return names;
}

QStringList fontSizeTexts()
{
  QStringList sizes;
  // Both ends are included, so the list holds exactly the sizes that fontSizeFromText leaves
  // unchanged.
  for (int n = MinFontSize; n <= MaxFontSize; ++n)
    sizes << QString::number(n);
  return sizes;
}

} // namespace OptionValues
