/*
 * Divides bytes into valid UTF-8 sequences and single invalid bytes, so that text with stray bytes
 * can be read and written back. validSequence decides for both decode, which builds text and
 * counts, and walk, which hands the pieces to callbacks in order, so the two agree on what is
 * invalid. encode reverses decode, except that a marker character validly encoded in the input
 * also becomes one byte.
 */
#include "core/textencodingutf8.h"

namespace Utf8Bytes {

namespace {

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the valid sequence at the start of `s` (1 to 4), with its code
// point in `code`; 0 when the bytes there are not a valid sequence.
int validSequence(const unsigned char *s, qsizetype left, char32_t *code)
{
  const unsigned char b = s[0];
  if (b < 0x80) {
    *code = b;
    return 1;
  }
  int length;
  char32_t value;
  // The second byte's range rules out overlong forms, surrogates and
  // values above U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    value = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    value = b & 0x0F;
    if (b == 0xE0)
      low = 0xA0;
    else if (b == 0xED)
      high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    value = b & 0x07;
    if (b == 0xF0)
      low = 0x90;
    else if (b == 0xF4)
      high = 0x8F;
  } else {
    return 0;
  }
  // The length test comes first so that s[1] is not read past the end.
  if (left < length || s[1] < low || s[1] > high)
    return 0;
  // For E2 82 AC, value starts at 0x02, becomes 0x82, then 0x20AC.
  for (int i = 1; i < length; ++i) {
    if (!isContinuation(s[i]))
      return 0;
    value = (value << 6) | (s[i] & 0x3F);
  }
  *code = value;
  return length;
}

} // namespace

Reading decode(QByteArrayView bytes)
{
  Reading out;
  const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
  const qsizetype size = bytes.size();
  // This is enough, as no sequence gives more UTF-16 units than it has bytes.
  out.text.reserve(size);
  bool inRun = false;
  for (qsizetype i = 0; i < size;) {
    char32_t code = 0;
    const int length = validSequence(s + i, size - i, &code);
    if (length == 0) {
      out.text.append(QChar(markerOf(s[i])));
      ++out.invalidBytes;
      if (!inRun)
        ++out.invalidRuns;
      inRun = true;
      // Only one byte is skipped, so the next is tried as a fresh start: E2 82 41 gives two
      // markers and "A", counted as two invalid bytes in one run.
      ++i;
      continue;
    }
    inRun = false;
    if (length > 1)
      ++out.multibyte;
    if (code > 0xFFFF) {
      out.text.append(QChar(QChar::highSurrogate(code)));
      out.text.append(QChar(QChar::lowSurrogate(code)));
    } else {
      out.text.append(QChar(char16_t(code)));
    }
    i += length;
  }
  return out;
}

void walk(QByteArrayView bytes, const std::function<void(QByteArrayView valid)> &valid,
          const std::function<void(unsigned char byte)> &invalid)
{
  const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
  const qsizetype size = bytes.size();
  qsizetype runStart = 0;
  for (qsizetype i = 0; i < size;) {
    char32_t code = 0;
    const int length = validSequence(s + i, size - i, &code);
    if (length > 0) {
      i += length;
      continue;
    }
    // Adjacent invalid bytes leave nothing between them, and the callback is not given an empty
    // view.
    if (i > runStart)
      valid(bytes.sliced(runStart, i - runStart));
    invalid(s[i]);
    runStart = ++i;
  }
  if (size > runStart)
    valid(bytes.sliced(runStart));
}

bool hasMarker(QStringView text)
{
  for (QChar c : text) {
    if (isMarker(c.unicode()))
      return true;
  }
  return false;
}

QByteArray encode(QStringView text)
{
  if (!hasMarker(text))
    return text.toUtf8();
  QByteArray out;
  // A UTF-16 unit needs at most three UTF-8 bytes; a surrogate pair takes four for its two units.
  out.reserve(text.size() * 3);
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (!isMarker(c))
      continue;
    out.append(text.mid(start, i - start).toUtf8());
    out.append(byteOf(c));
    start = i + 1;
  }
  out.append(text.mid(start).toUtf8());
  return out;
}

} // namespace Utf8Bytes
