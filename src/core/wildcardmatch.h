#pragma once
// Wildcard patterns for file names and the comma-separated filter lists the
// file browser applies to the files it lists. Pure functions, any thread.

#include <QString>
#include <QStringList>
#include <QStringView>

// Whether the whole `name` matches the whole `pattern`. "*" matches any run
// of characters, none included; "?" matches exactly one character (a code
// point, so a character outside the basic plane counts once); every other
// character matches only itself, case-sensitively ("*.cpp" does not match
// "MAIN.CPP"). An empty pattern matches only an empty name; "*" matches
// every name. The match keeps a set of pattern positions and never
// backtracks: time is at most name length times pattern length, memory the
// pattern length.
bool WildcardMatch(QStringView pattern, QStringView name);

// The patterns of a filter list: the text split at commas, each piece
// trimmed of white space, empty pieces dropped. An empty text or one of
// only commas and blanks gives no pattern (and so lists no file).
QStringList SplitFilterPatterns(const QString &filter);

// Whether `name` matches at least one of `patterns`; false for none.
bool MatchesAnyPattern(const QStringList &patterns, QStringView name);
