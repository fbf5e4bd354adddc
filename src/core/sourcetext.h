#pragma once
// Reading source files for the editor: the bytes of the file with each CR LF
// turned into LF (a lone CR stays), decoded from UTF-8 with U+FFFD for every
// invalid sequence; a leading byte-order mark stays as U+FEFF and NUL bytes
// pass through. Returns nothing when the file cannot be opened or read.

#include <QString>

#include <optional>

std::optional<QString> ReadSourceText(const QString &path);

// The decoding step alone, for bytes already read.
QString DecodeSourceBytes(QByteArray bytes);
