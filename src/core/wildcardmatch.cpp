#include "core/wildcardmatch.h"

#include <vector>

namespace {

constexpr char32_t Star = U'*';
constexpr char32_t AnyOne = U'?';

} // namespace

bool WildcardMatch(QStringView pattern, QStringView name)
{
  const QList<uint> pat = pattern.toUcs4();
  const QList<uint> text = name.toUcs4();
  const qsizetype end = pat.size();

  // The positions still alive, as a set: a position reached twice is kept
  // once, so a pattern with many stars cannot multiply them.
  std::vector<char> current(size_t(end) + 1, 0);
  std::vector<char> next(size_t(end) + 1, 0);
  std::vector<qsizetype> work;
  current[0] = 1;

  for (const uint c : text) {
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
        if (pat.at(p) == Star) {
          // The star absorbs the character, and the rest of the pattern
          // after the run of stars may start at this character too.
          next[size_t(p)] = 1;
          any = true;
          qsizetype after = p;
          while (after < end && pat.at(after) == Star)
            ++after;
          work.push_back(after);
        } else if (pat.at(p) == AnyOne || pat.at(p) == c) {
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
    while (q < end && pat.at(q) == Star)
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
