/*
 * Keeps a text in one gap buffer and edits it by row and column. Units are bytes until a character
 * beyond Latin-1 arrives, then 16 bits wide. Line ends are stored as a single "\n", and m_starts
 * holds the offset of each line's start, counted without the gap. An edit moves the gap to its
 * position, then fills or lengthens it and shifts the starts of later lines, so buffer, gap and
 * starts must change together.
 */
#include "shadowtext.h"

#include <algorithm>
#include <cstring>

namespace {

const char16_t kSeparator = u'\n';

template <typename Unit> void moveUnits(Unit *data, qsizetype to, qsizetype from, qsizetype count)
{
  std::memmove(data + to, data + from, size_t(count) * sizeof(Unit));
}

// Writes `text`'s units at `out` with every line end made one "\n", adds
// where each further line starts to `starts`, and returns the units written.
template <typename Unit> qsizetype splitInto(Unit *out, const QString &text, QList<qsizetype> &starts)
{
  const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
  const qsizetype size = text.size();
  qsizetype o = 0;
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t c = in[i];
    if (c != u'\n' && c != u'\r') {
      out[o++] = Unit(c);
      continue;
    }
    // A CR LF pair is one line end: "a\r\nb\rc" becomes "a\nb\nc" and adds the starts 2 and 4. The
    // output is thus never longer than the input.
    if (c == u'\r' && i + 1 < size && in[i + 1] == u'\n')
      ++i;
    out[o++] = Unit(kSeparator);
    starts.append(o);
  }
  return o;
}

// Room kept for edits to come: 1.5 % of a long text.
qsizetype spareRoom(qsizetype length)
{
  return std::max<qsizetype>(4096, length / 64);
}

bool fitsLatin1(const QChar *units, qsizetype size)
{
  char16_t any = 0;
  for (qsizetype i = 0; i < size; ++i)
    any |= units[i].unicode();
  return any <= 0xff;
}

bool holdsLineEnd(const QString &line)
{
  return line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r'));
}

} // namespace

// Calls f twice, for the units before the gap and then those after it, even when a span is empty.
// Callers carry their offset from the first call to the second.
template <typename F> void ShadowText::forEachSpan(F f) const
{
  const auto spans = [&](const auto *data) {
    f(data, m_gapStart);
    f(data + m_gapStart + m_gapLength, bufferSize() - m_gapStart - m_gapLength);
  };
  if (m_wide)
    spans(reinterpret_cast<const char16_t *>(m_wideUnits.constData()));
  else
    spans(reinterpret_cast<const uchar *>(m_narrowUnits.constData()));
}

template <typename F> auto ShadowText::withUnits(F f)
{
  // data() makes the buffer this copy's own if another copy shares it.
  if (m_wide)
    return f(reinterpret_cast<char16_t *>(m_wideUnits.data()));
  return f(reinterpret_cast<uchar *>(m_narrowUnits.data()));
}

ShadowText ShadowText::fromText(const QString &text)
{
  // The buffer ends in a gap, so the first edit does not copy the whole.
  const qsizetype room = text.size() + spareRoom(text.size());
  ShadowText t;
  t.m_starts.reserve(text.size() / 32 + 1);
  qsizetype used = 0;
  if (fitsLatin1(text.constData(), text.size())) {
    t.m_narrowUnits = QByteArray(room, Qt::Uninitialized);
    used = splitInto(reinterpret_cast<uchar *>(t.m_narrowUnits.data()), text, t.m_starts);
  } else {
    t.m_wide = true;
    t.m_wideUnits = QString(room, Qt::Uninitialized);
    used = splitInto(reinterpret_cast<char16_t *>(t.m_wideUnits.data()), text, t.m_starts);
  }
  t.m_gapStart = used;
  t.m_gapLength = room - used;
  t.m_starts.squeeze();
  return t;
}

qsizetype ShadowText::lineLength(int row) const
{
  const qsizetype end = row + 1 < m_starts.size() ? m_starts.at(row + 1) - 1 : length();
  return end - m_starts.at(row);
}

QString ShadowText::line(int row) const
{
  if (row < 0 || row >= lineCount())
    return {};
  const qsizetype start = m_starts.at(row);
  const qsizetype size = lineLength(row);
  QString out(size, Qt::Uninitialized);
  char16_t *o = reinterpret_cast<char16_t *>(out.data());
  qsizetype at = 0; // offset of the span's first unit in the text
  forEachSpan([&](const auto *data, qsizetype count) {
    const qsizetype from = std::max(start, at);
    const qsizetype to = std::min(start + size, at + count);
    for (qsizetype i = from; i < to; ++i)
      *o++ = data[i - at];
    at += count;
  });
  return out;
}

// Compares in place, without building the line. A text that would run past the line's end gives
// false; an empty text at a valid position gives true.
bool ShadowText::holdsAt(int row, int column, const QString &text) const
{
  if (row < 0 || row >= lineCount() || column < 0 || column + text.size() > lineLength(row))
    return false;
  const qsizetype start = m_starts.at(row) + column;
  const char16_t *want = reinterpret_cast<const char16_t *>(text.constData());
  bool same = true;
  qsizetype at = 0; // offset of the span's first unit in the text
  forEachSpan([&](const auto *data, qsizetype count) {
    const qsizetype from = std::max(start, at);
    const qsizetype to = std::min(start + text.size(), at + count);
    for (qsizetype i = from; same && i < to; ++i)
      same = data[i - at] == want[i - start];
    at += count;
  });
  return same;
}

// Each Latin-1 byte becomes exactly one 16-bit unit, so the gap's position and length and the line
// starts stay valid.
void ShadowText::widen()
{
  m_wideUnits = QString::fromLatin1(m_narrowUnits); // the gap too: its units are never read
  m_narrowUnits = QByteArray();
  m_wide = true;
}

// Moves only the units between the old and new positions across the gap. With a gap of 3 at offset
// 4, moving it to 1 shifts units 1..3 to 4..6.
void ShadowText::moveGap(qsizetype to)
{
  if (to == m_gapStart)
    return;
  const qsizetype from = m_gapStart, gap = m_gapLength;
  withUnits([&](auto *data) {
    if (to < from)
      moveUnits(data, to + gap, to, from - to);
    else
      moveUnits(data, from, from + gap, to - from);
  });
  m_gapStart = to;
}

void ShadowText::reserveGap(qsizetype units)
{
  if (m_gapLength >= units)
    return;
  // Room for this edit and for a good many after it.
  const qsizetype gap = units + spareRoom(length());
  const qsizetype tail = bufferSize() - m_gapStart - m_gapLength;
  const auto grow = [&](auto &buffer) {
    std::remove_reference_t<decltype(buffer)> next(length() + gap, Qt::Uninitialized);
    const auto *from = buffer.constData();
    auto *to = next.data();
    std::memcpy(to, from, size_t(m_gapStart) * sizeof(*from));
    std::memcpy(to + m_gapStart + gap, from + m_gapStart + m_gapLength, size_t(tail) * sizeof(*from));
    buffer = std::move(next);
  };
  if (m_wide)
    grow(m_wideUnits);
  else
    grow(m_narrowUnits);
  // Set only after the copy, because grow finds the tail in the old buffer by the old gap length.
  m_gapLength = gap;
}

void ShadowText::compactIfMostlyGap()
{
  // After a large removal: give back what is far more than the next edits need.
  if (m_gapLength < 1024 * 1024 || m_gapLength < length())
    return;
  // With the gap at the end, m_gapStart equals the text's length, so truncating there drops the
  // gap and no text.
  moveGap(length());
  m_gapLength = 0;
  if (m_wide) {
    m_wideUnits.truncate(m_gapStart);
    m_wideUnits.squeeze();
  } else {
    m_narrowUnits.truncate(m_gapStart);
    m_narrowUnits.squeeze();
  }
}

// All checks come before the first change, so a false return leaves the text as it was.
bool ShadowText::insert(int row, int column, const QStringList &lines)
{
  if (row < 0 || row >= lineCount() || column < 0 || column > lineLength(row) || lines.isEmpty())
    return false;
  qsizetype added = lines.size() - 1;
  bool latin1 = true;
  for (const QString &l : lines) {
    // A line end inside a line would be a line the starts do not know.
    if (holdsLineEnd(l))
      return false;
    added += l.size();
    if (!m_wide && latin1)
      latin1 = fitsLatin1(l.constData(), l.size());
  }
  // Must precede withUnits, which picks the unit type by m_wide: a byte would lose the high bits
  // of the new characters.
  if (!latin1)
    widen();
  const qsizetype at = m_starts.at(row) + column;
  moveGap(at);
  reserveGap(added);
  withUnits([&](auto *data) {
    using Unit = std::remove_pointer_t<decltype(data)>;
    Unit *out = data + at;
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0)
        *out++ = Unit(kSeparator);
      const char16_t *in = reinterpret_cast<const char16_t *>(lines.at(i).constData());
      for (qsizetype k = 0; k < lines.at(i).size(); ++k)
        *out++ = Unit(in[k]);
    }
  });
  m_gapStart += added;
  m_gapLength -= added;

  // Later rows shift first; the new rows then go in with their final starts. Inserting "x", "yz"
  // at row 0, column 2 of "abc\nd" adds 4 units: starts 0, 4 become 0, 8, then 0, 4, 8.
  for (qsizetype i = row + 1; i < m_starts.size(); ++i)
    m_starts[i] += added;
  if (lines.size() > 1) {
    m_starts.insert(row + 1, lines.size() - 1, 0);
    qsizetype start = at;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
      start += lines.at(i).size() + 1;
      m_starts[row + 1 + i] = start;
    }
  }
  return true;
}

bool ShadowText::remove(int startRow, int startColumn, int endRow, int endColumn)
{
  const auto fits = [this](int row, int column) {
    return row >= 0 && row < lineCount() && column >= 0 && column <= lineLength(row);
  };
  if (!fits(startRow, startColumn) || !fits(endRow, endColumn) || endRow < startRow
      || (endRow == startRow && endColumn < startColumn))
    return false;
  const qsizetype from = m_starts.at(startRow) + startColumn;
  const qsizetype removed = m_starts.at(endRow) + endColumn - from;
  // Nothing is erased: with the gap placed right before the removed units, lengthening it takes
  // them in.
  moveGap(from);
  m_gapLength += removed;
  // Rows startRow + 1 to endRow merge into startRow. Removing (0,1) to (1,1) from "abc\nde\nf"
  // takes 4 units: starts 0, 4, 7 become 0, 7, then 0, 3.
  m_starts.remove(startRow + 1, endRow - startRow);
  for (qsizetype i = startRow + 1; i < m_starts.size(); ++i)
    m_starts[i] -= removed;
  compactIfMostlyGap();
  return true;
}

QString ShadowText::join(const QString &newline) const
{
  // Each separator grows by newline.size() - 1 units: three lines joined with CR LF need 2 more.
  // An empty newline makes this negative.
  const qsizetype extra = (newline.size() - 1) * (lineCount() - 1);
  QString out(length() + extra, Qt::Uninitialized);
  char16_t *o = reinterpret_cast<char16_t *>(out.data());
  const char16_t *nl = reinterpret_cast<const char16_t *>(newline.constData());
  const bool plain = newline.size() == 1 && nl[0] == kSeparator;
  forEachSpan([&](const auto *data, qsizetype count) {
    if (plain) {
      for (qsizetype i = 0; i < count; ++i)
        o[i] = data[i];
      o += count;
      return;
    }
    for (qsizetype i = 0; i < count; ++i) {
      if (data[i] != kSeparator) {
        *o++ = data[i];
        continue;
      }
      for (qsizetype k = 0; k < newline.size(); ++k)
        *o++ = nl[k];
    }
  });
  return out;
}

// Hashes the units in text order with "\n" as line end, so neither the gap's position nor the unit
// width changes the result; both hashes wrap at 32 bits. The newline shows only in the last field,
// CR LF as "13.10". The second field leaves separators out: "ab\nc" starts with 2:3.
QString ShadowText::digest(const QString &newline) const
{
  quint32 fnv = 2166136261u;
  quint32 times31 = 0;
  forEachSpan([&](const auto *data, qsizetype count) {
    for (qsizetype i = 0; i < count; ++i) {
      const char16_t unit = data[i];
      fnv = (fnv ^ unit) * 16777619u;
      times31 = times31 * 31u + unit;
    }
  });
  QStringList codes;
  for (QChar c : newline)
    codes << QString::number(c.unicode());
  return QStringLiteral("%1:%2:%3:%4:%5")
    .arg(lineCount())
    .arg(length() - (lineCount() - 1))
    .arg(fnv)
    .arg(times31)
    .arg(codes.join(QLatin1Char('.')));
}
