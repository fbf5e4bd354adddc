#pragma once
// Reading source files for the editor. The UTF-8 path: the bytes of the file
// with each CR LF turned into LF (a lone CR stays), decoded from UTF-8 with
// U+FFFD for every invalid sequence; a leading byte-order mark stays as
// U+FEFF and NUL bytes pass through. ReadSourceFile first finds the file's
// encoding (textencoding.h), so bytes that are not UTF-8 are read in the
// encoding they are in. Each returns nothing when the file cannot be opened
// or read.

#include "core/textencoding.h"

#include <QString>

#include <optional>

std::optional<QString> ReadSourceText(const QString &path);

// The file's text and the encoding it was found in.
std::optional<DecodedSource> ReadSourceFile(const QString &path);
// The file's text in a given encoding (Reopen with Encoding).
std::optional<DecodedSource> ReadSourceFileAs(const QString &path, const SourceEncoding &encoding);

// The content type of a file whose start is `head`, when the content is
// sniffed (QMimeDatabase, content only) as something other than text, such
// as an image or a program; empty for text. Text with NUL bytes among it
// (sniffed as unknown data, but text once they are left out) counts as
// text, and so does an empty file.
QString NonTextContentType(const QByteArray &head);

// The UTF-8 decoding step alone, for bytes already read.
QString DecodeSourceBytes(QByteArray bytes);
