/*
 * Builds the table rows of search results: a header with a hit count and path, and rows that show
 * a match with limited context. cutsFor decides where a long line is cut; contextPieces returns
 * the parts as plain text, while RowWriter::append writes them as markup. The append helpers add
 * to the caller's string, which spares temporary texts when many rows are written.
 */
#include "core/findresultrow.h"

namespace FindResultRow {

namespace {

// Moves a cut off the middle of a surrogate pair (back to its start).
qsizetype cutAt(QStringView text, qsizetype index)
{
  if (index > 0 && index < text.size() && text.at(index).isLowSurrogate() && text.at(index - 1).isHighSurrogate())
    return index - 1;
  return index;
}

void appendEscaped(QString &out, QChar c)
{
  switch (c.unicode()) {
  case '&': out += QLatin1String("&amp;"); break;
  case '<': out += QLatin1String("&lt;"); break;
  case '>': out += QLatin1String("&gt;"); break;
  case '"': out += QLatin1String("&quot;"); break;
  case '\'': out += QLatin1String("&#039;"); break;
  default: out += c;
  }
}

} // namespace

namespace {

// Where the pieces of a row start and end in its line.
struct Cuts
{
  qsizetype from, start, shownEnd, end, to;
};

Cuts cutsFor(QStringView line, qsizetype start, qsizetype end)
{
  // start is clamped first because it is then the lower bound for end. In a line of 10 units,
  // start 12 and end 5 both become 10, an empty match.
  start = qBound<qsizetype>(0, start, line.size());
  end = qBound(start, end, line.size());
  return {cutAt(line, qMax<qsizetype>(0, start - ContextUnits)), start, cutAt(line, qMin(end, start + MatchUnits)),
          end, cutAt(line, qMin(line.size(), end + ContextUnits))};
}

// A number in decimal, without a temporary text.
void appendNumber(QString &out, qint64 value)
{
  char16_t digits[24];
  int n = 0;
  const bool negative = value < 0;
  // Adding 1 before negating keeps the smallest qint64 from overflowing: -9223372036854775808
  // becomes 9223372036854775807, and the last 1 is added unsigned.
  quint64 rest = negative ? quint64(-(value + 1)) + 1 : quint64(value);
  do {
    // Digits come lowest first: 120 is stored as 0, 2, 1 and written out from the end. The do loop
    // gives 0 its one digit, and 24 places exceed the 19 digits a qint64 can need.
    digits[n++] = char16_t(u'0' + rest % 10);
    rest /= 10;
  } while (rest);
  if (negative)
    out += QLatin1Char('-');
  while (n)
    out += QChar(digits[--n]);
}

// Must agree with the switches in appendEncoded and appendEscaped: a character missing here is
// copied unchanged, whatever cases they have for it.
bool needsEntity(char16_t c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'';
}

// Copies unchanged runs in one piece. For "a<b", the '<' at index 1 first writes out "a", then its
// entity, and sets plain to 2; the line after the loop adds "b".
void appendEncoded(QString &out, QStringView text)
{
  qsizetype plain = 0; // start of the run of characters that stand as they are
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (!needsEntity(c))
      continue;
    out += text.sliced(plain, i - plain);
    plain = i + 1;
    switch (c) {
    case ' ': out += QLatin1String("&nbsp;"); break;
    case '\t': out += QLatin1String("&nbsp;&nbsp;&nbsp;&nbsp;"); break;
    case '\n': out += QLatin1String("<br/>"); break;
    default: appendEscaped(out, QChar(c));
    }
  }
  out += text.sliced(plain);
}

} // namespace

Pieces contextPieces(QStringView line, qsizetype start, qsizetype end)
{
  const Cuts cuts = cutsFor(line, start, end);
  Pieces pieces;
  if (cuts.from > 0)
    pieces.before += Ellipsis;
  pieces.before += line.mid(cuts.from, cuts.start - cuts.from);
  pieces.match = line.mid(cuts.start, cuts.shownEnd - cuts.start).toString();
  if (cuts.shownEnd < cuts.end)
    pieces.match += Ellipsis;
  // Starts at cuts.end, not shownEnd, so the hidden rest of a long match does not turn up as
  // context.
  pieces.after = line.mid(cuts.end, cuts.to - cuts.end).toString();
  if (cuts.to < line.size())
    pieces.after += Ellipsis;
  return pieces;
}

QString encode(QStringView text)
{
  QString out;
  out.reserve(text.size() + text.size() / 4);
  appendEncoded(out, text);
  return out;
}

QString escapeMarkup(QStringView text)
{
  QString out;
  out.reserve(text.size());
  for (QChar c : text)
    appendEscaped(out, c);
  return out;
}

QString header(qsizetype hits, const QString &path)
{
  return QStringLiteral("<tr><td style=\"background:#fff8e1;color:#000;\"><strong>") + QString::number(hits) +
         QStringLiteral(" hits in ") + escapeMarkup(path) + QStringLiteral(" </strong></td></tr>");
}

// Builds once the text that stays the same for the hits of one file. It begins by closing the
// quote that append opens for col and ends with the cell's opening parenthesis, so it fits only at
// that spot.
RowWriter::RowWriter(int uniqueDocId, const QString &path)
  : m_attributes(QStringLiteral("\" uniqueDocId=\"") + QString::number(uniqueDocId) +
                 QStringLiteral("\" data-path=\"") + escapeMarkup(path) + QStringLiteral("\">("))
{
}

void RowWriter::append(QString &out, QStringView lineText, const Match &match) const
{
  const Cuts cuts = cutsFor(lineText, match.start, match.end);
  out += QLatin1String("<tr data-session=\"0\"><td class=\"find-result-anchor\" data-index=\"");
  appendNumber(out, match.index);
  out += QLatin1String("\" ln=\"");
  appendNumber(out, match.line);
  out += QLatin1String("\" col=\"");
  appendNumber(out, cuts.start);
  out += m_attributes;
  appendNumber(out, match.line);
  out += QLatin1Char(',');
  appendNumber(out, cuts.start + 1);
  out += QLatin1String(") ");
  if (cuts.from > 0)
    out += Ellipsis;
  appendEncoded(out, lineText.sliced(cuts.from, cuts.start - cuts.from));
  out += QLatin1String("<span class=\"hyperace-match\">");
  appendEncoded(out, lineText.sliced(cuts.start, cuts.shownEnd - cuts.start));
  if (cuts.shownEnd < cuts.end)
    out += Ellipsis;
  out += QLatin1String("</span>");
  appendEncoded(out, lineText.sliced(cuts.end, cuts.to - cuts.end));
  if (cuts.to < lineText.size())
    out += Ellipsis;
  out += QLatin1String("</td></tr>");
}

QString row(QStringView lineText, const Match &match, int uniqueDocId, const QString &path)
{
  QString out;
  RowWriter(uniqueDocId, path).append(out, lineText, match);
  return out;
}

} // namespace FindResultRow
