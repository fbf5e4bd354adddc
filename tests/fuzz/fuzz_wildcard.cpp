// Wildcard matching of file names against a plain reference written from
// the file tree's rules: the whole name matches the whole pattern, "*" any
// run of characters (none included), "?" exactly one character (a pair of
// surrogates is one), anything else only itself, case-sensitively. And the
// filter list split at commas, pieces trimmed, empty ones dropped.
#include "fuzzinput.h"

#include "core/wildcardmatch.h"

#include <QStringList>

#include <vector>

namespace {

// The characters of `text`: a surrogate pair is one, anything else (a lone
// surrogate too) is its own unit.
QStringList characters(const QString &text)
{
  QStringList out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      out << text.mid(i, 2);
      ++i;
    } else {
      out << text.mid(i, 1);
    }
  }
  return out;
}

// matches[p][n]: pattern from p matches name from n; filled from the ends.
bool reference(const QString &pattern, const QString &name)
{
  const QStringList pat = characters(pattern);
  const QStringList text = characters(name);
  const qsizetype P = pat.size(), N = text.size();
  std::vector<std::vector<char>> matches(size_t(P + 1), std::vector<char>(size_t(N + 1), 0));
  matches[size_t(P)][size_t(N)] = 1;
  for (qsizetype p = P - 1; p >= 0; --p) {
    for (qsizetype n = N; n >= 0; --n) {
      bool m = false;
      if (pat.at(p) == QLatin1String("*"))
        m = matches[size_t(p + 1)][size_t(n)] || (n < N && matches[size_t(p)][size_t(n + 1)]);
      else if (n < N && (pat.at(p) == QLatin1String("?") || pat.at(p) == text.at(n)))
        m = matches[size_t(p + 1)][size_t(n + 1)];
      matches[size_t(p)][size_t(n)] = m;
    }
  }
  return matches[0][0];
}

QStringList referenceSplit(const QString &filter)
{
  QStringList out;
  for (const QString &piece : filter.split(QLatin1Char(','))) {
    const QString trimmed = piece.trimmed();
    if (!trimmed.isEmpty())
      out << trimmed;
  }
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  FuzzInput in(data, size);
  const QString pattern = in.units(64);
  const QString name = in.units(256);
  FUZZ_CHECK(WildcardMatch(pattern, name) == reference(pattern, name));
  FUZZ_CHECK(SplitFilterPatterns(pattern) == referenceSplit(pattern));
  bool any = false;
  for (const QString &p : referenceSplit(pattern))
    any = any || reference(p, name);
  FUZZ_CHECK(MatchesAnyPattern(SplitFilterPatterns(pattern), name) == any);
  return 0;
}
