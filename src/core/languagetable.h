#pragma once
// LanguageTable: the languages the editor page knows, as pairs of a display
// name ("C and C++", shown in the options pane and kept by the editor host) and
// a mode id ("c_cpp", the last component of the page's mode path
// "ace/mode/<id>"). Also holds the fixed file-type filter of the Open dialog,
// whose entries use the same display names.
//
// The table has 154 entries ordered by ordinal comparison of the names' UTF-16
// code units (case-sensitive, so "ASL" < "ActionScript" and "haXe" comes after
// "YAML"). It is built once on first use and never changes; every function is
// static and safe to call from any thread.

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

struct LanguageEntry
{
  QString name;   // display name, e.g. "C and C++"
  QString modeId; // mode id, e.g. "c_cpp"
};

// One entry of an Open dialog filter text: "ABAP" with patterns "*.abap", or
// "C and C++" with "*.cpp;*.c;...". Patterns are ';'-separated and kept as in
// the text (leading and trailing blanks of the whole field removed).
struct FileTypeFilter
{
  QString name;
  QString patterns;
};

class LanguageTable
{
public:
  // All entries in table order (the order the options pane lists them).
  static const QVector<LanguageEntry> &entries();

  // Mode id of a display name, matched exactly; empty for an unknown name.
  static QString ModeId(const QString &displayName);

  // Display name of the entry whose mode id equals modeId exactly
  // (case-sensitive: "c_cpp" is found, "C_cpp" is not); nothing otherwise.
  static std::optional<QString> FindName(const QString &modeId);

  // The Open dialog's filter in the "display|patterns|...||" form: first
  // "All Files (*.*)|*.*|", then one "Name (patterns) | patterns|" per language
  // in the filter's own order (not the table's), then a closing "|". 5826
  // characters. The first entry is the one selected when the dialog opens.
  static const QString &OpenFilterText();

  // Splits a filter text of the form above into its entries, in order. A
  // display text "Name (patterns)" gives the name without the parenthesised
  // patterns; any other display text is kept whole as the name. Parsing stops
  // at the first empty display text (the closing "||") or at a display text
  // without a patterns field.
  static QVector<FileTypeFilter> ParseFilterText(const QString &filter);

  // The same filter as name filters for QFileDialog::setNameFilters, e.g.
  // "ABAP (*.abap)" or "C and C++ (*.cpp *.c ...)": names as given, patterns
  // separated by blanks (Qt's separator) instead of ';'. Patterns are kept as
  // text otherwise, so entries such as "*.^Makefile" or "*.^.bashrc" stay as
  // written and match only names that literally contain them. The one
  // exception is "*.*", which means every file on Windows but only names with
  // a dot for Qt, so it becomes "*" (the All Files entry reads
  // "All Files (*)"). A pattern with an inner blank ("*. terragrunt") cannot be
  // expressed in Qt's syntax and is split by the dialog at that blank.
  static QStringList NameFilters(const QString &filter);

  // NameFilters(OpenFilterText()); the first element is the initial choice.
  static const QStringList &OpenNameFilters();
};
