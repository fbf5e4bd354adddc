#include "core/wildcardmatch.h"

#include <vector>

namespace {

constexpr char32_t Star = U'*';
constexpr char32_t AnyOne = U'?';

// The characters of `text`: a surrogate pair is one; half a pair stays
// itself (toUcs4 would make every half U+FFFD, and so all of them alike).
std::vector<char32_t> characters(QStringView text)
{
  std::vector<char32_t> out;
  out.reserve(size_t(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      out.push_back(QChar::surrogateToUcs4(c, text.at(i + 1)));
      ++i;
    } else {
      out.push_back(c.unicode());
    }
  }
  return out;
}

} // namespace

bool WildcardMatch(QStringView pattern, QStringView name)
{
  const std::vector<char32_t> pat = characters(pattern);
  const std::vector<char32_t> text = characters(name);
  const qsizetype end = qsizetype(pat.size());

  // The positions still alive, as a set: a position reached twice is kept
  // once, so a pattern with many stars cannot multiply them.
  std::vector<char> current(size_t(end) + 1, 0);
  std::vector<char> next(size_t(end) + 1, 0);
  std::vector<qsizetype> work;
  current[0] = 1;

  for (const char32_t c : text) {
    std::fill(next.begin(), next.end(), 0);
    bool any = false;
    for (qsizetype start = 0; start < end; ++start) {
      if (!current[size_t(start)])
        continue;
      work.assign(1, start);
      while (!work.empty()) {
        const qsizetype p = work.back();
        work.pop_back();
        if (p >= end)
          continue;
        if (pat[size_t(p)] == Star) {
          // The star absorbs the character, and the rest of the pattern
          // after the run of stars may start at this character too.
          next[size_t(p)] = 1;
          any = true;
          qsizetype after = p;
          while (after < end && pat[size_t(after)] == Star)
            ++after;
          work.push_back(after);
        } else if (pat[size_t(p)] == AnyOne || pat[size_t(p)] == c) {
          next[size_t(p + 1)] = 1;
          any = true;
        }
      }
    }
    if (!any)
      return false;
    current.swap(next);
  }

  for (qsizetype p = 0; p <= end; ++p) {
    if (!current[size_t(p)])
      continue;
    qsizetype q = p;
    while (q < end && pat[size_t(q)] == Star)
      ++q;
    if (q == end)
      return true;
  }
  return false;
}

QStringList SplitFilterPatterns(const QString &filter)
{
  QStringList patterns;
  for (const QStringView piece : QStringView(filter).split(QLatin1Char(','))) {
    const QStringView trimmed = piece.trimmed();
    if (!trimmed.isEmpty())
      patterns.append(trimmed.toString());
  }
  return patterns;
}

bool MatchesAnyPattern(const QStringList &patterns, QStringView name)
{
  for (const QString &pattern : patterns) {
    if (WildcardMatch(pattern, name))
      return true;
  }
  return false;
}
