#pragma once
// FindResultRow: the markup of the rows of the find results page. The editor
// pages make the rows of Find All themselves (resources/editor/searchext.js);
// the folder search makes the same rows here for the files it reads, so
// both look alike and a click on either goes the same way.
//
// A row shows its match and at most ContextUnits UTF-16 units of the line
// on either side of it, with an ellipsis where the line goes on; a match
// longer than MatchUnits shows its start. A cut never splits a surrogate
// pair. The row's attributes keep the exact place: ln (1-based line), col
// (0-based column, UTF-16 units), data-index (the match's index in its
// document), uniqueDocId (the open document's id, 0 for a file that is not
// open) and data-path (the file's path, for rows made here). Rows made here
// end without the editor rows' line break, which shows nothing: tens of
// thousands of rows hold that many fewer elements.
//
// Pure functions; any thread.

#include <QString>
#include <QStringView>

namespace FindResultRow {

constexpr qsizetype ContextUnits = 100;
constexpr qsizetype MatchUnits = 300;
constexpr QChar Ellipsis{0x2026};

struct Pieces
{
  QString before;
  QString match;
  QString after;
};

// The pieces shown for the match [start, end) of `line` (0 <= start <= end
// <= line.size()).
Pieces contextPieces(QStringView line, qsizetype start, qsizetype end);

// Text as the rows show it: "&" "<" ">" "\"" "'" as entities, each space as
// a non-breaking space and each tab as four, a line feed as a line break.
QString encode(QStringView text);
// Text for markup or an attribute value: "&" "<" ">" "\"" "'" as entities.
QString escapeMarkup(QStringView text);

// The header row of a file's group: "N hits in <path> ".
QString header(qsizetype hits, const QString &path);

struct Match
{
  int line = 1;        // 1-based
  qsizetype start = 0; // column, UTF-16 units
  qsizetype end = 0;   // column after the match on the same line
  int index = 0;       // the match's index in its document
};

// Writes the rows of one document's matches, appending to a text; what is
// the same in each of them is made once.
class RowWriter
{
public:
  RowWriter(int uniqueDocId, const QString &path);
  // Appends the row of `match` in `lineText` (the line without its break).
  void append(QString &out, QStringView lineText, const Match &match) const;

private:
  QString m_attributes; // uniqueDocId and data-path, as markup
};

// The row of `match` in `lineText`, alone.
QString row(QStringView lineText, const Match &match, int uniqueDocId, const QString &path);

} // namespace FindResultRow
