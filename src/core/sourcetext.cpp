#include "sourcetext.h"

#include <QFile>
#include <QStringDecoder>

QString DecodeSourceBytes(QByteArray bytes)
{
  bytes.replace("\r\n", "\n");
  // No BOM handling: a leading mark is kept in the text as U+FEFF.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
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
