#include "core/textencoding.h"

#include "core/textencodingutf8.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <unicode/ucnv.h>
#include <uchardet.h>

#include <algorithm>
#include <memory>

namespace {

// The detector reads this much at most: enough to decide, cheap on big files.
constexpr qsizetype kDetectorBytes = 1024 * 1024;

struct QtCodec
{
  const char *name;
  QStringConverter::Encoding encoding;
};

// Encodings Qt converts itself, by their standard names.
constexpr QtCodec kQtCodecs[] = {
  {"UTF-8", QStringConverter::Utf8},       {"UTF-16LE", QStringConverter::Utf16LE},
  {"UTF-16BE", QStringConverter::Utf16BE}, {"UTF-32LE", QStringConverter::Utf32LE},
  {"UTF-32BE", QStringConverter::Utf32BE}, {"ISO-8859-1", QStringConverter::Latin1},
};

// Nothing here means the name is left to ICU. The two spellings below the loop are aliases missing
// from the table.
std::optional<QStringConverter::Encoding> qtCodec(const QString &name)
{
  for (const QtCodec &c : kQtCodecs) {
    if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
      return c.encoding;
  }
  if (name.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0)
    return QStringConverter::Utf8;
  if (name.compare(QLatin1String("latin1"), Qt::CaseInsensitive) == 0)
    return QStringConverter::Latin1;
  return std::nullopt;
}

QString qtCodecName(QStringConverter::Encoding e)
{
  for (const QtCodec &c : kQtCodecs) {
    if (c.encoding == e)
      return QString::fromLatin1(c.name);
  }
  return QString();
}

bool isUnicodeName(const QString &name)
{
  return name.startsWith(QLatin1String("UTF"), Qt::CaseInsensitive);
}

struct ConverterCloser
{
  void operator()(UConverter *c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openIcu(const QString &name)
{
  UErrorCode err = U_ZERO_ERROR;
  // The converter is owned before the error is looked at, so every way out closes it.
  Converter c(ucnv_open(name.toLatin1().constData(), &err));
  if (U_FAILURE(err))
    return nullptr;
  return c;
}

// ICU's standard name for a converter: the MIME one, else the IANA one.
QString icuStandardName(UConverter *c, const QString &fallback)
{
  UErrorCode err = U_ZERO_ERROR;
  const char *internal = ucnv_getName(c, &err);
  if (U_FAILURE(err) || !internal)
    return fallback;
  for (const char *standard : {"MIME", "IANA"}) {
    // ICU calls return at once when handed an error code that already holds a failure, so a miss
    // for "MIME" would also block "IANA".
    err = U_ZERO_ERROR;
    const char *name = ucnv_getStandardName(internal, standard, &err);
    if (U_SUCCESS(err) && name)
      return QString::fromLatin1(name);
  }
  return fallback;
}

QString icuDecode(UConverter *c, const QByteArray &bytes)
{
  if (bytes.isEmpty())
    return QString();
  // No code page makes more than two UTF-16 units of one byte.
  QString out(bytes.size() * 2 + 2, Qt::Uninitialized);
  UErrorCode err = U_ZERO_ERROR;
  ucnv_reset(c);
  int32_t n = ucnv_toUChars(c, reinterpret_cast<UChar *>(out.data()), int32_t(out.size()),
                            bytes.constData(), int32_t(bytes.size()), &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    // Some converter made more than that: n is what it needs.
    out.resize(n + 1);
    err = U_ZERO_ERROR;
    ucnv_reset(c);
    n = ucnv_toUChars(c, reinterpret_cast<UChar *>(out.data()), int32_t(out.size()), bytes.constData(),
                      int32_t(bytes.size()), &err);
  }
  if (U_FAILURE(err))
    return QString();
  out.truncate(n);
  return out;
}

EncodedSource icuEncode(UConverter *c, const QString &text)
{
  EncodedSource result;
  if (text.isEmpty())
    return result;
  UErrorCode err = U_ZERO_ERROR;
  ucnv_reset(c);
  // Stop at the first character the code page has no mapping for.
  ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  // Reserves the converter's longest character for every UTF-16 unit: 100 units at 2 bytes give
  // 216.
  const qsizetype capacity = text.size() * ucnv_getMaxCharSize(c) + 16;
  result.bytes.resize(capacity);
  char *target = result.bytes.data();
  const UChar *source = reinterpret_cast<const UChar *>(text.constData());
  const UChar *sourceEnd = source + text.size();
  // Advances target and source as it goes; where they stop gives the bytes written and the units
  // consumed.
  ucnv_fromUnicode(c, &target, result.bytes.data() + capacity, &source, sourceEnd, nullptr, true, &err);
  if (U_FAILURE(err)) {
    result.complete = false;
    UChar invalid[8];
    int8_t invalidLength = 8;
    UErrorCode e2 = U_ZERO_ERROR;
    ucnv_getInvalidUChars(c, invalid, &invalidLength, &e2);
    const qsizetype consumed = source - reinterpret_cast<const UChar *>(text.constData());
    // The source pointer is already past the character that failed, so its length is taken off
    // again. If the third unit of "ab€" has no mapping, 3 - 1 gives index 2; a surrogate pair
    // takes off 2.
    result.firstUnencodable = qMax<qsizetype>(0, consumed - (U_SUCCESS(e2) ? invalidLength : 1));
  }
  result.bytes.truncate(target - result.bytes.data());
  return result;
}

qsizetype bomLength(const QByteArray &b, QString *name)
{
  // The UTF-32LE mark begins with the UTF-16LE one, so it has to be tested first. The explicit
  // lengths keep the NUL bytes, at which a plain C string would end.
  if (b.startsWith(QByteArray("\xFF\xFE\x00\x00", 4))) {
    *name = QStringLiteral("UTF-32LE");
    return 4;
  }
  if (b.startsWith(QByteArray("\x00\x00\xFE\xFF", 4))) {
    *name = QStringLiteral("UTF-32BE");
    return 4;
  }
  if (b.startsWith("\xFF\xFE")) {
    *name = QStringLiteral("UTF-16LE");
    return 2;
  }
  if (b.startsWith("\xFE\xFF")) {
    *name = QStringLiteral("UTF-16BE");
    return 2;
  }
  return 0;
}

QByteArray bomBytes(const QString &name)
{
  if (name == QLatin1String("UTF-8"))
    return QByteArray("\xEF\xBB\xBF", 3);
  if (name == QLatin1String("UTF-16LE"))
    return QByteArray("\xFF\xFE", 2);
  if (name == QLatin1String("UTF-16BE"))
    return QByteArray("\xFE\xFF", 2);
  if (name == QLatin1String("UTF-32LE"))
    return QByteArray("\xFF\xFE\x00\x00", 4);
  if (name == QLatin1String("UTF-32BE"))
    return QByteArray("\x00\x00\xFE\xFF", 4);
  return QByteArray();
}

// `body` (what follows a mark) decoded as `name` without any other change,
// and whether the text encodes back to exactly `body`: the one check that
// says a decode is exact, whatever the encoding. Never fails: bytes the
// encoding does not hold become its substitute (U+FFFD for the Unicode
// forms) and the decode is not exact.
struct CheckedText
{
  QString text;
  bool exact = false;
};

// UTF-8: valid bytes through Qt's fast decoder; otherwise each invalid byte
// kept as a marker.
CheckedText decodeUtf8Checked(const QByteArray &body, Utf8Bytes::Reading *invalid)
{
  CheckedText out;
  QStringDecoder decoder(QStringConverter::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  out.text = decoder.decode(body);
  if (!decoder.hasError()) {
    out.exact = out.text.toUtf8() == body;
    return out;
  }
  *invalid = Utf8Bytes::decode(body);
  out.text = std::exchange(invalid->text, QString());
  // Not exact when the file holds marker characters of its own.
  out.exact = Utf8Bytes::encode(out.text) == body;
  return out;
}

CheckedText decodeChecked(const QByteArray &body, const QString &name, Utf8Bytes::Reading *invalid)
{
  CheckedText out;
  if (name.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0)
    return decodeUtf8Checked(body, invalid);
  if (const auto qt = qtCodec(name)) {
    QStringDecoder decoder(*qt, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    out.text = decoder.decode(body);
  } else if (Converter c = openIcu(name)) {
    out.text = icuDecode(c.get(), body);
  } else {
    return out;
  }
  SourceEncoding plain; // the mark, if any, is not part of `body`
  plain.name = name;
  const EncodedSource back = EncodeSourceText(out.text, plain);
  out.exact = back.complete && back.bytes == body;
  return out;
}

qsizetype firstLoneSurrogate(const QString &text)
{
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate())
      ++i;
    else if (c.isSurrogate())
      return i;
  }
  return -1;
}

QString detectorGuess(const QByteArray &bytes)
{
  uchardet_t detector = uchardet_new();
  if (!detector)
    return QString();
  uchardet_handle_data(detector, bytes.constData(), size_t(qMin(bytes.size(), kDetectorBytes)));
  uchardet_data_end(detector);
  // The name belongs to the detector, so it is copied before the detector is deleted.
  const QString name = QString::fromLatin1(uchardet_get_charset(detector));
  uchardet_delete(detector);
  return name;
}

} // namespace

bool SourceEncoding::isUtf8() const
{
  return name.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
}

QString SourceEncoding::displayName() const
{
  QString shown = name;
  if (shown.startsWith(QLatin1String("windows-")))
    shown[0] = QLatin1Char('W');
  if (bom)
    shown += QStringLiteral(" BOM");
  return shown;
}

bool SourceEncoding::operator==(const SourceEncoding &o) const
{
  return name.compare(o.name, Qt::CaseInsensitive) == 0 && bom == o.bom && rawBytes == o.rawBytes;
}

EncodedSource EncodeSourceText(const QString &text, const SourceEncoding &encoding, LineEnd lineEnd)
{
  EncodedSource out = EncodeSourceText(WithLineEnds(text, lineEnd), encoding);
  // Line breaks are stored by every encoding: what is missing is elsewhere,
  // and found again in the text as given.
  if (!out.complete)
    out.firstUnencodable = EncodeSourceText(text, encoding).firstUnencodable;
  return out;
}

bool IsKnownEncoding(const QString &name)
{
  return qtCodec(name) || openIcu(name) != nullptr;
}

std::optional<SourceEncoding> EncodingByName(const QString &name)
{
  SourceEncoding e;
  if (const auto qt = qtCodec(name)) {
    // Gives the table's spelling, so "utf8" becomes "UTF-8" and later exact comparisons of names
    // hold.
    e.name = qtCodecName(*qt);
    return e;
  }
  Converter c = openIcu(name);
  if (!c)
    return std::nullopt;
  e.name = icuStandardName(c.get(), name);
  return e;
}

QList<SourceEncoding> ChoosableEncodings()
{
  static const char *const names[] = {"UTF-8",        "UTF-16LE",     "UTF-16BE",     "ISO-8859-1",
                                      "ISO-8859-15",  "windows-1250", "windows-1251", "windows-1252",
                                      "windows-1253", "windows-1254", "windows-1257", "KOI8-R",
                                      "Shift_JIS",    "EUC-JP",       "GB18030",      "Big5",
                                      "EUC-KR"};
  QList<SourceEncoding> list;
  for (const char *n : names) {
    if (auto e = EncodingByName(QString::fromLatin1(n))) {
      e->bom = e->name.startsWith(QLatin1String("UTF-16"));
      list.append(*e);
      // UTF-8 with and without the mark.
      if (e->isUtf8()) {
        e->bom = true;
        list.append(*e);
      }
    }
  }
  return list;
}

namespace {

DecodedSource decodeSource(const QByteArray &bytes, const SourceEncoding &encoding, Utf8Bytes::Reading *invalid)
{
  DecodedSource out;
  out.encoding = encoding;
  if (const auto qt = qtCodec(encoding.name))
    out.encoding.name = qtCodecName(*qt);
  out.encoding.bom = false;
  QByteArray body = bytes;
  const QByteArray mark = bomBytes(out.encoding.name);
  if (!mark.isEmpty() && bytes.startsWith(mark)) {
    body = bytes.mid(mark.size());
    out.encoding.bom = true;
  }
  CheckedText checked = decodeChecked(body, out.encoding.name, invalid);
  out.encoding.rawBytes = invalid->invalidBytes > 0;
  out.lineEnds = CountLineEnds(checked.text);
  out.text = WithLineEnds(std::move(checked.text), LineEnd::Lf);
  out.exact = checked.exact;
  return out;
}

// Valid UTF-8 beyond ASCII outweighs the invalid bytes: text in another
// code page rarely makes a valid sequence by chance.
bool mostlyUtf8(const Utf8Bytes::Reading &reading)
{
  return reading.multibyte > 0 && reading.multibyte >= reading.invalidRuns;
}

} // namespace

DecodedSource DecodeSourceChecked(const QByteArray &bytes, const SourceEncoding &encoding)
{
  Utf8Bytes::Reading invalid;
  return decodeSource(bytes, encoding, &invalid);
}

DecodedSource DecodeSourceFile(const QByteArray &bytes)
{
  // A mark names the encoding; the UTF-32 marks come first, as they start
  // like the UTF-16LE one.
  QList<SourceEncoding> marked;
  const auto mark = [&marked](const QString &name) {
    SourceEncoding e;
    e.name = name;
    marked << e;
  };
  QString unicodeName;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    marked << SourceEncoding::utf8();
  } else if (bomLength(bytes, &unicodeName)) {
    mark(unicodeName);
    if (unicodeName == QLatin1String("UTF-32LE"))
      mark(QStringLiteral("UTF-16LE")); // or UTF-16 text that starts with U+0000
  }
  if (!marked.isEmpty()) {
    // The first exact reading, else the first reading, told as not exact.
    std::optional<DecodedSource> first;
    for (const SourceEncoding &e : std::as_const(marked)) {
      DecodedSource decoded = DecodeSourceChecked(bytes, e);
      if (decoded.exact)
        return decoded;
      if (!first)
        first = std::move(decoded);
    }
    return *first;
  }

  Utf8Bytes::Reading invalid;
  DecodedSource utf8 = decodeSource(bytes, SourceEncoding::utf8(), &invalid);
  if (!utf8.encoding.rawBytes || mostlyUtf8(invalid))
    return utf8;

  QStringList candidates;
  const QString guess = detectorGuess(bytes);
  if (!guess.isEmpty() && !isUnicodeName(guess) && guess.compare(QLatin1String("ASCII"), Qt::CaseInsensitive) != 0)
    candidates << guess;
  candidates << QStringLiteral("windows-1252") << QStringLiteral("ISO-8859-1");
  for (const QString &name : std::as_const(candidates)) {
    const auto encoding = EncodingByName(name);
    if (!encoding)
      continue;
    DecodedSource decoded = DecodeSourceChecked(bytes, *encoding);
    if (!decoded.exact)
      continue;
    // On short texts the detector often names a rarer sibling of
    // Windows-1252 that reads these bytes the same way: name the common one.
    if (decoded.encoding.name.startsWith(QLatin1String("windows-"))
        && decoded.encoding.name != QLatin1String("windows-1252")) {
      SourceEncoding common;
      common.name = QStringLiteral("windows-1252");
      const DecodedSource as1252 = DecodeSourceChecked(bytes, common);
      if (as1252.exact && as1252.text == decoded.text)
        return as1252;
    }
    return decoded;
  }
  // Not reached: ISO-8859-1 holds every byte.
  return utf8;
}

std::optional<DecodedSource> DecodeSourceAs(const QByteArray &bytes, const SourceEncoding &encoding)
{
  const auto known = EncodingByName(encoding.name);
  if (!known)
    return std::nullopt;
  return DecodeSourceChecked(bytes, *known);
}

EncodedSource EncodeSourceText(const QString &text, const SourceEncoding &encoding)
{
  EncodedSource out;
  const auto qt = qtCodec(encoding.name);
  if (qt && *qt != QStringConverter::Utf16LE && *qt != QStringConverter::Utf16BE && *qt != QStringConverter::Latin1) {
    // Only UTF-16 holds half a surrogate pair; the others would write a substitute.
    if (!text.isValidUtf16()) {
      out.complete = false;
      out.firstUnencodable = firstLoneSurrogate(text);
    }
  }
  if (encoding.isUtf8()) {
    out.bytes = encoding.rawBytes ? Utf8Bytes::encode(text) : text.toUtf8();
    if (encoding.bom)
      out.bytes.prepend(bomBytes(QStringLiteral("UTF-8")));
    return out;
  }
  if (qt) {
    if (*qt == QStringConverter::Latin1) {
      for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).unicode() > 0xFF) {
          out.complete = false;
          out.firstUnencodable = i;
          break;
        }
      }
    }
    QStringEncoder encoder(*qt, QStringEncoder::Flag::Stateless);
    out.bytes = encoder.encode(text);
    if (encoding.bom)
      out.bytes.prepend(bomBytes(qtCodecName(*qt)));
    return out;
  }
  Converter c = openIcu(encoding.name);
  if (!c) {
    out.complete = false;
    out.firstUnencodable = 0;
    return out;
  }
  out = icuEncode(c.get(), text);
  if (out.complete) {
    // ICU drops some characters it has no bytes for (unassigned ones that
    // may be ignored, U+FFF7 for one) without an error, and writes others
    // as bytes that read back as another: the bytes must read as the text.
    const QString back = icuDecode(c.get(), out.bytes);
    if (back != text) {
      out.complete = false;
      qsizetype i = 0;
      while (i < back.size() && i < text.size() && back.at(i) == text.at(i))
        ++i;
      out.firstUnencodable = std::min(i, text.size() - 1);
    }
  }
  return out;
}
