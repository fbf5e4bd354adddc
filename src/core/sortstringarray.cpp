#include "core/sortstringarray.h"

#include <algorithm>

int CompareNoCase(QStringView a, QStringView b)
{
  const qsizetype n = qMin(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t x = a.at(i).toLower().unicode();
    const char16_t y = b.at(i).toLower().unicode();
    if (x != y)
      return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void CSortStringArray::Sort()
{
  // A stable sort gives the order of repeated swaps of adjacent pairs
  // without their quadratic cost on large folders.
  std::stable_sort(begin(), end(), [](const QString &a, const QString &b) { return CompareNoCase(a, b) < 0; });
}
