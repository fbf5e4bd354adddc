/*
 * Keeps the host's copy of the page's text by handing each delta to ShadowText and remembering,
 * until the next reset, that one did not fit.
 */
#include "textshadow.h"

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

bool TextShadow::apply(bool insert, int startRow, int startColumn, int endRow, int endColumn,
                       const QStringList &lines)
{
  const bool fits = insert ? m_content.insert(startRow, startColumn, lines)
                           : m_content.remove(startRow, startColumn, endRow, endColumn);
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
      if (!newline.isEmpty())
        m_newline = newline;
      continue;
    }
    // A [4, transfer] entry would end here too, so the caller must take those out first.
    if (f.size() < 6) {
      m_inStep = false;
      ok = false;
      continue;
    }
    // apply() stands left of && so that deltas after a failed one are still applied.
    ok = apply(f.at(0).toInt() == 1, f.at(1).toInt(), f.at(2).toInt(), f.at(3).toInt(),
               f.at(4).toInt(), f.at(5).toStringList())
         && ok;
  }
  return ok;
}
