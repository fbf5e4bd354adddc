#pragma once
// CSortStringArray: a list of names that sorts itself the way the file
// browser lists entries: ascending by CompareNoCase, names that compare
// equal (differing only in case) keeping the order they came in.
// A value type; any thread.

#include <QStringList>
#include <QStringView>

// Compares `a` and `b` with every UTF-16 unit folded to lower case, then by
// code: negative when a sorts first, 0 when equal, positive otherwise. A text
// that is the start of the other sorts first. Lower-case folding puts "_"
// (0x5F) before letters: "_x" < "Ax".
int CompareNoCase(QStringView a, QStringView b);

class CSortStringArray : public QStringList
{
public:
  CSortStringArray() = default;
  CSortStringArray(const QStringList &names) : QStringList(names) {}
  CSortStringArray(std::initializer_list<QString> names) : QStringList(names) {}

  // Orders the list in place as described above; 0 or 1 names stay as they
  // are. O(n log n).
  void Sort();
};
