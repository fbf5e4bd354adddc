/*
 * Counts a text's line breaks, rewrites them in one style, and describes them for display.
 * CountLineEnds supplies the counts from which the main style, the mixed check and the description
 * follow; WithLineEnds uses them to see whether there is work to do and how long the result will
 * be. Nothing is kept between calls.
 */
#include "core/lineends.h"

#include <QList>
#include <QStringList>

#include <algorithm>

LineEnd LineEndCount::main() const
{
  // Without `crlf > 0` a text with no breaks, all counts 0, would pass the comparisons and be
  // called CR LF.
  if (crlf >= lf && crlf >= cr && crlf > 0)
    return LineEnd::CrLf;
  if (cr > lf)
    return LineEnd::Cr;
  return LineEnd::Lf;
}

bool LineEndCount::mixed() const
{
  return (lf > 0) + (crlf > 0) + (cr > 0) > 1;
}

LineEndCount CountLineEnds(QStringView text)
{
  LineEndCount count;
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t c = text.at(i).unicode();
    if (c == u'\n') {
      ++count.lf;
    } else if (c == u'\r') {
      if (i + 1 < size && text.at(i + 1) == u'\n') {
        ++count.crlf;
        // Steps over the LF of the pair, which would otherwise be counted again.
        ++i;
      } else {
        ++count.cr;
      }
    }
  }
  return count;
}

QString WithLineEnds(QString text, LineEnd end)
{
  const LineEndCount count = CountLineEnds(text);
  const qsizetype breaks = count.lf + count.crlf + count.cr;
  if (breaks == 0 || (end == LineEnd::Lf && count.lf == breaks) || (end == LineEnd::CrLf && count.crlf == breaks)
      || (end == LineEnd::Cr && count.cr == breaks))
    return text; // already so: the common case, a file saved as it was read
  // One pass into a buffer of the final size.
  const QString chars = LineEndChars(end);
  // Each CR LF first shrinks to one unit, then each break grows to the new length. "a\r\nb\n" to
  // CR LF: 5 - 1 + 2 * 1 = 6 units. The loop below fills exactly this many.
  QString out(text.size() - count.crlf + breaks * (chars.size() - 1), Qt::Uninitialized);
  QChar *to = out.data();
  const QChar *from = text.constData();
  const QChar *const stop = from + text.size();
  while (from < stop) {
    const char16_t c = from->unicode();
    if (c != u'\n' && c != u'\r') {
      *to++ = *from++;
      continue;
    }
    from += (c == u'\r' && from + 1 < stop && from[1] == u'\n') ? 2 : 1;
    for (QChar e : chars)
      *to++ = e;
  }
  return out;
}

QString LineEndChars(LineEnd end)
{
  switch (end) {
  case LineEnd::CrLf: return QStringLiteral("\r\n");
  case LineEnd::Cr: return QStringLiteral("\r");
  case LineEnd::Lf: break;
  }
  return QStringLiteral("\n");
}

QString DescribeLineEnds(const LineEndCount &count)
{
  struct Part
  {
    qsizetype n;
    LineEnd end;
  };
  QList<Part> parts{{count.crlf, LineEnd::CrLf}, {count.lf, LineEnd::Lf}, {count.cr, LineEnd::Cr}};
  // The stable sort keeps equal counts in the order listed above, the same order in which main()
  // settles ties.
  std::stable_sort(parts.begin(), parts.end(), [](const Part &a, const Part &b) { return a.n > b.n; });
  QStringList shown;
  for (const Part &part : std::as_const(parts)) {
    if (part.n > 0)
      shown << QString::number(part.n) + QLatin1Char(' ') + LineEndName(part.end);
  }
  return shown.join(QLatin1String(", "));
}

QString LineEndName(LineEnd end)
{
  switch (end) {
  case LineEnd::CrLf: return QStringLiteral("CRLF");
  case LineEnd::Cr: return QStringLiteral("CR");
  case LineEnd::Lf: break;
  }
  return QStringLiteral("LF");
}
