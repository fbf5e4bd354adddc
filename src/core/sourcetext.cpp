#include "sourcetext.h"

#include <QFile>
#include <QStringDecoder>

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
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    return std::nullopt;
  return DecodeSourceBytes(std::move(bytes));
}
