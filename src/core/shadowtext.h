#pragma once
// ShadowText: a text kept as its lines in one buffer, separated by "\n", and
// where each line starts. One byte a unit while every unit fits in Latin-1
// (most source files), two once one does not. The buffer has a gap at the
// last edit, so typing moves only what lies between two edits.
//
// A copy is cheap (the buffers are shared until one side changes), so a
// writer on another thread can take one and join it there.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class ShadowText
{
public:
  ShadowText() = default;
  // Splits at every "\r\n", "\r" and "\n", as the editor page does.
  static ShadowText fromText(const QString &text);

  int lineCount() const { return int(m_starts.size()); }
  // UTF-16 units, line separators counted as one each.
  qsizetype length() const { return bufferSize() - m_gapLength; }
  qsizetype lineLength(int row) const;
  QString line(int row) const;
  // True when `text` stands at (row, column), within that line.
  bool holdsAt(int row, int column, const QString &text) const;
  // One byte a unit still?
  bool isNarrow() const { return !m_wide; }

  // Inserts `lines` (at least one) at (row, column): the first continues the
  // line there, each further one starts a new line. False, and nothing
  // changed, if it does not fit or a line holds "\n" or "\r".
  bool insert(int row, int column, const QStringList &lines);
  // Removes from (startRow, startColumn) to (endRow, endColumn).
  bool remove(int startRow, int startColumn, int endRow, int endColumn);

  // The text with its lines joined by `newline`.
  QString join(const QString &newline) const;
  // The same fingerprint as the page's zarnikTextDigest (see TextShadow).
  QString digest(const QString &newline) const;

private:
  qsizetype bufferSize() const { return m_wide ? m_wideUnits.size() : m_narrowUnits.size(); }
  template <typename F> void forEachSpan(F f) const;
  template <typename F> auto withUnits(F f);
  void widen();
  void moveGap(qsizetype to);
  void reserveGap(qsizetype units);
  void compactIfMostlyGap();

  bool m_wide = false;
  QByteArray m_narrowUnits; // Latin-1, while not wide
  QString m_wideUnits;      // UTF-16, once wide
  qsizetype m_gapStart = 0;
  qsizetype m_gapLength = 0;
  QList<qsizetype> m_starts{0}; // offset of each line's first unit, gap left out
};
