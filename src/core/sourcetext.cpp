#include "sourcetext.h"

#include <QFile>
#include <QStringDecoder>

namespace {

std::optional<QByteArray> readAll(const QString &path)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    return std::nullopt;
  return bytes;
}

} // namespace

QString DecodeSourceBytes(QByteArray bytes)
{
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
