#pragma once
// Encodings of source files: which one a file's bytes are in, decoding them
// into text and encoding text back, so that a file is written in the
// encoding it was read in and a save without edits gives the same bytes
// (apart from CR LF, which loading turns into LF).
//
// Detection, in order: a byte-order mark (UTF-8, UTF-16, UTF-32); bytes that
// are valid UTF-8 (plain ASCII and NUL bytes included); the detector's guess
// (uchardet); Windows-1252; ISO-8859-1. A candidate is taken only when its
// decoded text encodes back to exactly the same bytes, so nothing the file
// held is lost by opening and saving it; ISO-8859-1 always passes.
//
// UTF-8, UTF-16, UTF-32 and ISO-8859-1 go through Qt's converters, the
// legacy code pages (Windows-125x, Shift_JIS, EUC, GB18030, ...) through
// ICU's. Pure functions; any thread.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct SourceEncoding
{
  // The encoding's standard name: "UTF-8", "UTF-16LE", "ISO-8859-1",
  // "windows-1252", "Shift_JIS", ...
  QString name = QStringLiteral("UTF-8");
  // UTF-16 and UTF-32: the file starts with a byte-order mark, which is not
  // part of the text and is written back before it. (UTF-8 keeps its mark in
  // the text as U+FEFF, so this stays false for it.)
  bool bom = false;

  bool isUtf8() const;
  // The name shown to the user: "UTF-8", "Windows-1252", "UTF-16LE BOM".
  QString displayName() const;
  bool operator==(const SourceEncoding &o) const;
  bool operator!=(const SourceEncoding &o) const { return !(*this == o); }

  static SourceEncoding utf8() { return {}; }
};

struct DecodedSource
{
  QString text; // CR LF already turned into LF
  SourceEncoding encoding;
};

// Detects the encoding of `bytes` (see above) and decodes them. Never fails:
// ISO-8859-1 decodes anything.
DecodedSource DecodeSourceFile(const QByteArray &bytes);

// Decodes `bytes` as `encoding` (a mark at the start of UTF-16/32 bytes is
// taken off and noted); std::nullopt when the encoding is unknown. Bytes
// that are invalid in it become U+FFFD.
std::optional<DecodedSource> DecodeSourceAs(const QByteArray &bytes, const SourceEncoding &encoding);

struct EncodedSource
{
  QByteArray bytes;
  // False when some character cannot be stored in the encoding (it is
  // written as the encoding's substitute in `bytes`, which must then not be
  // saved), or the encoding is unknown.
  bool complete = true;
  // Index in the text of the first character that cannot be stored; -1 when
  // complete.
  qsizetype firstUnencodable = -1;
};

// Encodes `text` in `encoding`, with the byte-order mark when it has one.
EncodedSource EncodeSourceText(const QString &text, const SourceEncoding &encoding);

// True when `name` is an encoding these functions can use.
bool IsKnownEncoding(const QString &name);
// The encoding of `name` in its standard spelling; std::nullopt when unknown.
std::optional<SourceEncoding> EncodingByName(const QString &name);

// The encodings offered by "Reopen with Encoding" and "Save with Encoding",
// in menu order.
QList<SourceEncoding> ChoosableEncodings();
