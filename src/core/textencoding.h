#pragma once
// Encodings of source files: which one a file's bytes are in, decoding them
// into text and encoding text back, so that a file is written in the
// encoding it was read in and a save without edits gives the same bytes.
// Line breaks are read as LF and counted (lineends.h); a save writes them in
// the file's style, so only a file that mixes styles changes.
//
// Exact decodes. A decode is exact when its text, encoded back in the same
// encoding, gives exactly the bytes it came from (one check, in
// DecodeSourceChecked, behind every decode here). Only then can a save
// without edits write the file's bytes again; a decode that is not exact
// says so (DecodedSource::exact), and the program tells the user before
// such a text is saved.
//
// Detection, in order: a byte-order mark (UTF-8, UTF-16, UTF-32), which
// names the encoding, exact or not; bytes that are valid UTF-8 (plain ASCII
// and NUL bytes included); bytes that are mostly UTF-8 (more valid
// characters beyond ASCII than runs of invalid bytes), whose invalid bytes
// are kept as markers (SourceEncoding::rawBytes); the detector's guess
// (uchardet); Windows-1252; ISO-8859-1. Without a mark a candidate is taken
// only when its decode is exact, so nothing the file held is lost by opening
// and saving it; ISO-8859-1 always is. (Mostly UTF-8 that also holds marker
// characters of its own is read as UTF-8 all the same, not exact: it reads
// well, and the user is told.)
//
// UTF-8, UTF-16, UTF-32 and ISO-8859-1 go through Qt's converters, the
// legacy code pages (Windows-125x, Shift_JIS, EUC, GB18030, ...) through
// ICU's. Pure functions; any thread.

#include "core/lineends.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct SourceEncoding
{
  // The encoding's standard name: "UTF-8", "UTF-16LE", "ISO-8859-1",
  // "windows-1252", "Shift_JIS", ...
  QString name = QStringLiteral("UTF-8");
  // UTF-8, UTF-16 and UTF-32: the file starts with a byte-order mark, which
  // is not part of the text and is written back before it.
  bool bom = false;
  // UTF-8 only: the file holds bytes that are not UTF-8. Each is in the text
  // as a marker character (textencodingutf8.h) and is written back as the
  // byte it stands for.
  bool rawBytes = false;

  bool isUtf8() const;
  // The name shown to the user: "UTF-8", "UTF-8 BOM", "Windows-1252",
  // "UTF-16LE BOM".
  QString displayName() const;
  bool operator==(const SourceEncoding &o) const;
  bool operator!=(const SourceEncoding &o) const { return !(*this == o); }

  static SourceEncoding utf8() { return {}; }
};

struct DecodedSource
{
  QString text; // every line break (CR LF, CR, LF) as LF
  SourceEncoding encoding;
  // The line breaks as the file had them; the text written with
  // lineEnds.main() gives the file's bytes again unless lineEnds.mixed().
  LineEndCount lineEnds;
  // The text encodes back to the bytes it was read from (line ends apart,
  // see lineEnds). False when some bytes are not valid in the encoding
  // (they are read as its substitute, U+FFFD for the Unicode forms) or read
  // as a character the encoding writes differently: saving changes them.
  bool exact = true;
};

// Decodes `bytes` as `encoding` and checks that the decode is exact: the
// text encoded back gives `bytes` again. A mark of the encoding at the
// start is taken off and noted (SourceEncoding::bom); a second one stays in
// the text as U+FEFF. Never fails: an unknown encoding gives an empty text,
// not exact.
DecodedSource DecodeSourceChecked(const QByteArray &bytes, const SourceEncoding &encoding);

// Detects the encoding of `bytes` (see above) and decodes them. Never fails:
// ISO-8859-1 decodes anything. Not exact only for a file with a mark whose
// bytes are not all valid in the encoding it names, or UTF-8 that holds
// both invalid bytes and marker characters.
DecodedSource DecodeSourceFile(const QByteArray &bytes);

// Decodes `bytes` as `encoding` (Reopen with Encoding), checked as above;
// std::nullopt when the encoding is unknown.
std::optional<DecodedSource> DecodeSourceAs(const QByteArray &bytes, const SourceEncoding &encoding);

struct EncodedSource
{
  QByteArray bytes;
  // False when some character cannot be stored in the encoding (it is
  // written as the encoding's substitute in `bytes`, which must then not be
  // saved; half a surrogate pair counts, except in UTF-16), or the encoding
  // is unknown.
  bool complete = true;
  // Index in the text of the first character that cannot be stored; -1 when
  // complete.
  qsizetype firstUnencodable = -1;
};

// Encodes `text` in `encoding`, with the byte-order mark when it has one.
EncodedSource EncodeSourceText(const QString &text, const SourceEncoding &encoding);
// The same with every line break of `text` (CR LF, CR, LF) written as
// `lineEnd`; firstUnencodable is an index in `text` as given.
EncodedSource EncodeSourceText(const QString &text, const SourceEncoding &encoding, LineEnd lineEnd);

// True when `name` is an encoding these functions can use.
bool IsKnownEncoding(const QString &name);
// The encoding of `name` in its standard spelling; std::nullopt when unknown.
std::optional<SourceEncoding> EncodingByName(const QString &name);

// The encodings offered by "Reopen with Encoding" and "Save with Encoding",
// in menu order.
QList<SourceEncoding> ChoosableEncodings();
