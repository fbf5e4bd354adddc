/*
 * Splits a name into runs of valid UTF-8 and single invalid bytes through one shared walk. The
 * valid runs pass through unchanged, and the callers differ only in what they make of an invalid
 * byte.
 */
#include "core/rawfilename.h"

#include "core/textencoding.h"
#include "core/textencodingutf8.h"

namespace RawFileName {

namespace {

// `name` with each invalid byte given to `byte` for its text.
QString withBytesAs(QByteArrayView name, const std::function<QString(unsigned char)> &byte)
{
  QString out;
  Utf8Bytes::walk(
    name, [&out](QByteArrayView valid) { out += QString::fromUtf8(valid); },
    [&out, &byte](unsigned char b) { out += byte(b); });
  return out;
}

} // namespace

bool isExact(QByteArrayView name)
{
  bool exact = true;
  Utf8Bytes::walk(name, [](QByteArrayView) {}, [&exact](unsigned char) { exact = false; });
  return exact;
}

QString shown(QByteArrayView name)
{
  return withBytesAs(name, [](unsigned char b) -> QString {
    static const char hex[] = "0123456789ABCDEF";
    // One hex digit per half of the byte, so there are always two: 0xFE gives F and E.
    return QStringLiteral("\\x") + QLatin1Char(hex[b >> 4]) + QLatin1Char(hex[b & 0xF]);
  });
}

QString proposed(QByteArrayView name)
{
  static const SourceEncoding windows1252 = *EncodingByName(QStringLiteral("windows-1252"));
  return withBytesAs(name, [](unsigned char b) -> QString {
    // Each byte is decoded alone, so the result for one cannot depend on its neighbours.
    const DecodedSource read = DecodeSourceChecked(QByteArray(1, char(b)), windows1252);
    return read.exact && read.text.size() == 1 && read.text.at(0).isPrint() ? read.text : QStringLiteral("_");
  });
}

} // namespace RawFileName
