#include "textshadow.h"

namespace {

// The end a delta's lines reach from its start, as the page computes it.
bool endMatchesLines(int startRow, int startColumn, int endRow, int endColumn, const QStringList &lines)
{
  if (lines.isEmpty() || qsizetype(endRow) - startRow != lines.size() - 1)
    return false;
  const qsizetype lastLength = lines.last().size();
  return endColumn == (lines.size() == 1 ? startColumn + lastLength : lastLength);
}

bool isLineSeparator(const QString &newline)
{
  return newline == QLatin1String("\n") || newline == QLatin1String("\r\n") || newline == QLatin1String("\r");
}

} // namespace

void TextShadow::reset(const QString &text, const QString &newline)
{
  reset(ShadowText::fromText(text), newline);
}

void TextShadow::reset(ShadowText content, const QString &newline)
{
  // An empty separator falls back to LF here, whereas applyBatch() ignores one and keeps the
  // current separator.
  m_newline = newline.isEmpty() ? QStringLiteral("\n") : newline;
  m_content = std::move(content);
  m_inStep = true;
}

bool TextShadow::removedLinesMatch(int startRow, int startColumn, const QStringList &lines) const
{
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const int row = startRow + int(i);
    const int from = i == 0 ? startColumn : 0;
    if (!m_content.holdsAt(row, from, lines.at(i)))
      return false;
    // Every line but the last is removed to its end.
    if (i + 1 < lines.size() && m_content.lineLength(row) - from != lines.at(i).size())
      return false;
  }
  return true;
}

bool TextShadow::apply(bool insert, int startRow, int startColumn, int endRow, int endColumn,
                       const QStringList &lines)
{
  // The page's deltas are checked: one that cannot be what the page did
  // means the copy and the page differ, and the copy must not be trusted.
  bool fits = endMatchesLines(startRow, startColumn, endRow, endColumn, lines);
  if (fits && insert)
    fits = m_content.insert(startRow, startColumn, lines);
  else if (fits)
    fits = removedLinesMatch(startRow, startColumn, lines)
           && m_content.remove(startRow, startColumn, endRow, endColumn);
  if (!fits)
    m_inStep = false;
  return fits;
}

bool TextShadow::applyBatch(const QVariantList &deltas)
{
  bool ok = true;
  for (const QVariant &d : deltas) {
    const QVariantList f = d.toList();
    if (f.size() == 2 && f.at(0).toInt() == 2) {
      // The page's line separator changed.
      const QString newline = f.at(1).toString();
      if (isLineSeparator(newline)) {
        m_newline = newline;
      } else {
        m_inStep = false;
        ok = false;
      }
      continue;
    }
    if (f.size() < 6) {
      m_inStep = false;
      ok = false;
      continue;
    }
    ok = apply(f.at(0).toInt() == 1, f.at(1).toInt(), f.at(2).toInt(), f.at(3).toInt(),
               f.at(4).toInt(), f.at(5).toStringList())
         && ok;
  }
  return ok;
}
