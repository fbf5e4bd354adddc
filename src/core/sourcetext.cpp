/*
 * Reads a file whole and passes its bytes to the decoders, which find the encoding or use the
 * given one. Also sniffs whether a file's first bytes are text, and holds the plain UTF-8 decoding
 * step.
 */
#include "sourcetext.h"

#include <QFile>
#include <QMimeDatabase>
#include <QStringDecoder>

namespace {

std::optional<QByteArray> readAll(const QString &path)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  QByteArray bytes = file.readAll();
  // readAll returns what it got before an error, so only the error state tells a cut-off read from
  // a complete or empty file.
  if (file.error() != QFileDevice::NoError)
    return std::nullopt;
  return bytes;
}

bool isTextType(const QMimeType &type)
{
  return type.inherits(QStringLiteral("text/plain")) || type.name().startsWith(QLatin1String("text/"))
         || type.name() == QLatin1String("application/x-zerosize");
}

} // namespace

QString NonTextContentType(const QByteArray &head)
{
  // A byte-order mark says text (UTF-16 is full of NUL bytes).
  if (head.isEmpty() || head.startsWith("\xEF\xBB\xBF") || head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
    return QString();
  const QMimeDatabase db;
  const QMimeType type = db.mimeTypeForData(head);
  if (isTextType(type))
    return QString();
  if (type.name() == QLatin1String("application/octet-stream")) {
    QByteArray withoutNul = head;
    // Sniffs again without the NULs. A head made only of NULs leaves nothing to sniff and keeps
    // its unknown type.
    withoutNul.removeIf([](char c) { return c == '\0'; });
    if (!withoutNul.isEmpty() && isTextType(db.mimeTypeForData(withoutNul)))
      return QString();
  }
  return type.name();
}

QString DecodeSourceBytes(QByteArray bytes)
{
  // Can be done on bytes because CR and LF never occur inside a multi-byte UTF-8 sequence.
  bytes.replace("\r\n", "\n");
  // A leading byte-order mark stays in the text as U+FEFF (the decoder would drop it).
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  return decoder.decode(bytes);
}

std::optional<QString> ReadSourceText(const QString &path)
{
  const auto file = ReadSourceFile(path);
  if (!file)
    return std::nullopt;
  return file->text;
}

std::optional<DecodedSource> ReadSourceFile(const QString &path)
{
  const auto bytes = readAll(path);
  if (!bytes)
    return std::nullopt;
  return DecodeSourceFile(*bytes);
}

std::optional<DecodedSource> ReadSourceFileAs(const QString &path, const SourceEncoding &encoding)
{
  const auto bytes = readAll(path);
  if (!bytes)
    return std::nullopt;
  return DecodeSourceAs(*bytes, encoding);
}
