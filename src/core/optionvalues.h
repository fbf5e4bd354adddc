#pragma once
// OptionValues: what the options pane stores for a value chosen or typed in
// its grid. Pure logic, no widgets: the pane passes the property's identifier
// and text and writes the result to the profile through AppSettings.
//
// Texts are parsed like the C runtime's _wtoi: leading white space, an
// optional sign, then decimal digits up to the first other character; no
// digits give 0 and values beyond the int range saturate. Thread-safe.

#include <QString>
#include <QStringList>

#include <optional>

// Identifier of each options-pane property (its data value). 6, 7, 10 and 15
// are not used.
namespace OptionId {
enum : int {
  Language = 0,
  Theme = 1,
  FontName = 2,
  FontSize = 3,
  ShowLineNumbers = 4,
  RelativeLineNumbers = 5,
  ShowGutter = 8,
  ShowPrintMargin = 9,
  HighlightActiveLine = 11,
  HighlightSelectedWord = 12,
  EnableBehaviours = 13,
  EnableAutoCompletion = 14,
  EnableEmmet = 16,
  CgiInterpreter = 17,
  ListeningPort = 18,
  CgiPattern = 19,
  IndexFiles = 20,
  RootDirectory = 21,
  LivePreview = 22,
  PhpWorkers = 23,
};
} // namespace OptionId

// One profile write: an integer or a text under `key` (an AppSettings key name).
struct OptionWrite
{
  const char *key = nullptr;
  bool isInt = false;
  int intValue = 0;
  QString text;
};

namespace OptionValues {

constexpr int MinFontSize = 5;
constexpr int MaxFontSize = 30;
// "PHP Workers": 0 (plain CGI) to MaxPhpWorkers.
constexpr int MaxPhpWorkers = 64;

// _wtoi of `text` (see above). "12abc" gives 12, "" and "abc" give 0,
// " -7" gives -7, "99999999999" gives INT_MAX.
int leadingInt(const QString &text);

// leadingInt clamped to MinFontSize..MaxFontSize.
int fontSizeFromText(const QString &text);

// 1 for exactly "Yes" (case-sensitive), 0 for anything else.
int yesNoFromText(const QString &text);

// "Yes" for a stored 1, "No" for any other value.
QString yesNoText(int stored);

// The profile write for property `id` with value `text`; nothing for the
// Language property (not a setting) and for identifiers without a setting.
// Paths and patterns are stored exactly as given.
std::optional<OptionWrite> writeFor(int id, const QString &text);

// The theme names the pane offers, in list order (37 names).
const QStringList &themeNames();

// "5" .. "30", the font sizes the pane offers.
QStringList fontSizeTexts();

} // namespace OptionValues
