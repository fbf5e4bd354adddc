#pragma once
// EditorCommands: the values the application's editor commands hand to the
// editor page's functions (the option names of the settings, the clipboard
// commands, the formatter of a language, the preview's address). Pure
// functions, no state, any thread.

#include <QList>
#include <QString>

namespace EditorCommands {

// Clipboard commands go to the page's document (execCommand); their enabled
// state is asked with a name that differs only for Select All.
enum class Clipboard { Copy, Cut, Paste, SelectAll };
QString documentCommand(Clipboard command);      // "Copy", "Cut", "Paste", "selectAll"
QString documentCommandState(Clipboard command); // "Copy", "Cut", "Paste", "SelectAll"

// The editor option of one of the eleven boolean editor options, by its
// settings key (AppSettings::Key...); empty for an unknown key.
QString optionName(const QString &settingKey);
// Settings keys of the boolean options in the order the settings push runs
// them (after the theme and the font size).
QList<QString> settingsPushKeys();
// The font size option's value: "14px".
QString fontSizeValue(int pixels);
// The value an option gets for a stored setting: only 1 is on.
inline bool settingIsOn(int stored) { return stored == 1; }

// Show All Characters / Show Indent Guid: the value stored after the toggle
// (1 unless the old value was 1, then 0). The option then follows the
// stored value, so page and setting agree even for a stray stored value.
inline int toggledSetting(int oldValue) { return oldValue == 1 ? 0 : 1; }

// Beautify's formatter for a language display name: "html" for "HTML" and
// "PHP", "js" for "JavaScript", "css" for "CSS"; every other name (SCSS,
// "PHP (Blade Template)", Text, ...) gives an empty text.
QString beautifyKind(const QString &languageName);

// Test on Browser's address: http://127.0.0.1:<port>//<fileName>, the
// file name percent-encoded.
QString previewAddress(const QString &portText, const QString &fileName);

} // namespace EditorCommands
