#pragma once
// UTF-8 that keeps the bytes it cannot read. A file that is UTF-8 except for
// a few bytes (a stray Latin-1 letter, a character cut in half) is read with
// each byte that is not part of a valid sequence turned into a marker
// character of its own, and written with each marker turned back into its
// byte, so that the valid characters read as they are and the file's bytes
// survive a save unchanged.
//
// The markers are the 128 private-use characters U+EF80 to U+EFFF, standing
// for the bytes 0x80 to 0xFF (an ASCII byte is always valid). Private-use
// characters, not lone surrogates: they stay whole wherever the text goes
// as UTF-8 (the journal, the clipboard, the page). A file that holds one of
// these characters itself cannot be told apart from a marker: its decode is
// then not exact (textencoding.h), which the user is told.
//
// Pure functions; any thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>

namespace Utf8Bytes {

constexpr char16_t kFirstMarker = 0xEF80; // stands for the byte 0x80
constexpr char16_t kLastMarker = 0xEFFF;  // stands for the byte 0xFF

constexpr bool isMarker(char16_t c) { return c >= kFirstMarker && c <= kLastMarker; }
constexpr char16_t markerOf(unsigned char byte) { return char16_t(kFirstMarker + (byte - 0x80)); }
constexpr char byteOf(char16_t marker) { return char(0x80 + (marker - kFirstMarker)); }

struct Reading
{
  QString text;
  qsizetype invalidBytes = 0;  // bytes read as markers
  qsizetype invalidRuns = 0;   // runs of such bytes next to each other
  qsizetype multibyte = 0;     // valid characters of two to four bytes
};

// Reads `bytes` as UTF-8 (strict: no overlong forms, no encoded
// surrogates, nothing above U+10FFFF), each byte outside a valid sequence
// becoming its marker. A leading byte-order mark stays as U+FEFF; NUL bytes
// pass through. Never fails.
Reading decode(QByteArrayView bytes);

// Walks `bytes` in order: `valid` gets each run of valid UTF-8 (never
// empty), `invalid` each byte outside a valid sequence.
void walk(QByteArrayView bytes, const std::function<void(QByteArrayView valid)> &valid,
          const std::function<void(unsigned char byte)> &invalid);

// Writes `text` as UTF-8 with each marker as the byte it stands for. Half
// a surrogate pair is written as U+FFFD (callers check for it first).
QByteArray encode(QStringView text);

// True when `text` holds a marker.
bool hasMarker(QStringView text);

} // namespace Utf8Bytes
