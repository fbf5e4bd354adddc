/*
 * Finds the encoding of a file's bytes, decodes them to text with LF line ends, and encodes text
 * back. Qt converts the Unicode encodings and Latin-1; ICU handles the other names. Detection
 * tries byte-order marks, then strict UTF-8, then the detector's guess and two common Western
 * encodings. Apart from UTF-8, a candidate is accepted only if EncodeSourceText turns its text
 * back into the same bytes, so decoding and encoding have to stay in step.
 */
#include "core/textencoding.h"

#include "core/sourcetext.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <unicode/ucnv.h>
#include <uchardet.h>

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
  const int32_t n = ucnv_toUChars(c, reinterpret_cast<UChar *>(out.data()), int32_t(out.size()),
                                  bytes.constData(), int32_t(bytes.size()), &err);
  // An empty text for bytes that are not empty cannot pass the comparison in decodeExactly, so a
  // candidate failing here is dropped.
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

// The bytes decoded as `name` without any other change, when they encode back
// to exactly the same bytes; std::nullopt otherwise.
std::optional<QString> decodeExactly(const QByteArray &bytes, const QString &name)
{
  SourceEncoding e;
  e.name = name;
  QString text;
  if (const auto qt = qtCodec(name)) {
    // ConvertInitialBom keeps a leading U+FEFF as text. Dropped, it would be missing from the
    // bytes encoded back and the comparison would fail.
    QStringDecoder decoder(*qt, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    text = decoder.decode(bytes);
    if (decoder.hasError())
      return std::nullopt;
  } else {
    Converter c = openIcu(name);
    if (!c)
      return std::nullopt;
    text = icuDecode(c.get(), bytes);
  }
  // The way back exposes bytes that were replaced while decoding, and sequences that share a
  // character with another spelling; saving such a text would change the file.
  const EncodedSource back = EncodeSourceText(text, e);
  if (!back.complete || back.bytes != bytes)
    return std::nullopt;
  return text;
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

QString crlfToLf(QString text)
{
  // Works on decoded text because in UTF-16 and UTF-32 a CR LF is not two adjacent bytes. It has
  // to follow the round-trip check, which needs the original line ends.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return text;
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
  return name.compare(o.name, Qt::CaseInsensitive) == 0 && bom == o.bom;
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
    // A name this ICU has no converter for is left off the list.
    if (auto e = EncodingByName(QString::fromLatin1(n))) {
      // Choosing UTF-16 means writing it with a mark; the other entries are not given one here.
      e->bom = e->name.startsWith(QLatin1String("UTF-16"));
      list.append(*e);
    }
  }
  return list;
}

DecodedSource DecodeSourceFile(const QByteArray &bytes)
{
  // A UTF-8 mark: the text keeps it as U+FEFF, as it always has.
  if (bytes.startsWith("\xEF\xBB\xBF"))
    return {DecodeSourceBytes(bytes), SourceEncoding::utf8()};

  QString unicodeName;
  if (const qsizetype mark = bomLength(bytes, &unicodeName)) {
    // Unlike the UTF-8 mark, this one is taken out of the text and remembered in `bom`. If the
    // rest does not decode exactly, such as UTF-16 with an odd byte count, the later steps try all
    // the bytes, mark included.
    if (const auto text = decodeExactly(bytes.mid(mark), unicodeName)) {
      SourceEncoding e;
      e.name = unicodeName;
      e.bom = true;
      return {crlfToLf(*text), e};
    }
  }

  // Valid UTF-8 is what the strict decoder takes without an error: one pass
  // over the bytes, where decoding and encoding back took four.
  {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The type must be QString, not auto: decode returns an object that converts only when
    // assigned, and hasError would be asked too early. Plain ASCII and empty files end here too.
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
      return {crlfToLf(std::move(text)), SourceEncoding::utf8()};
  }

  QStringList candidates;
  const QString guess = detectorGuess(bytes);
  // Unicode guesses are passed over, since marks and valid UTF-8 have been dealt with above; so is
  // ASCII, which is valid UTF-8.
  if (!guess.isEmpty() && !isUnicodeName(guess) && guess.compare(QLatin1String("ASCII"), Qt::CaseInsensitive) != 0)
    candidates << guess;
  // windows-1252 goes first because it reads 0x80 as the euro sign, where ISO-8859-1 has only a
  // control character. ISO-8859-1 maps every byte and so ends the list.
  candidates << QStringLiteral("windows-1252") << QStringLiteral("ISO-8859-1");
  for (const QString &name : std::as_const(candidates)) {
    auto encoding = EncodingByName(name);
    if (!encoding)
      continue;
    const auto text = decodeExactly(bytes, encoding->name);
    if (!text)
      continue;
    // On short texts the detector often names a rarer sibling of
    // Windows-1252 that reads these bytes the same way: name the common one.
    if (encoding->name.startsWith(QLatin1String("windows-")) && encoding->name != QLatin1String("windows-1252")) {
      // Compares the whole text: a file whose only byte above ASCII is 0xE9 reads the same in
      // windows-1254 and windows-1252, and is named windows-1252.
      if (decodeExactly(bytes, QStringLiteral("windows-1252")) == text)
        encoding->name = QStringLiteral("windows-1252");
    }
    return {crlfToLf(*text), *encoding};
  }
  // Not reached: ISO-8859-1 holds every byte.
  SourceEncoding latin1;
  latin1.name = QStringLiteral("ISO-8859-1");
  return {crlfToLf(QString::fromLatin1(bytes)), latin1};
}

std::optional<DecodedSource> DecodeSourceAs(const QByteArray &bytes, const SourceEncoding &encoding)
{
  const auto known = EncodingByName(encoding.name);
  if (!known)
    return std::nullopt;
  DecodedSource out;
  // The caller's `bom` is not carried over; below, it is set from the bytes. No round trip is
  // asked for, so bytes that do not fit the chosen encoding still give a text.
  out.encoding = *known;
  if (out.encoding.isUtf8()) {
    out.text = DecodeSourceBytes(bytes);
    return out;
  }
  QByteArray body = bytes;
  QString marked;
  // Only the mark of the chosen encoding is cut off. FF FE in a file read as UTF-16BE or
  // windows-1252 stays in the text.
  if (const qsizetype mark = bomLength(bytes, &marked); mark && marked == out.encoding.name) {
    body = bytes.mid(mark);
    out.encoding.bom = true;
  }
  if (const auto qt = qtCodec(out.encoding.name)) {
    QStringDecoder decoder(*qt, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    out.text = crlfToLf(decoder.decode(body));
    return out;
  }
  Converter c = openIcu(out.encoding.name);
  if (!c)
    return std::nullopt;
  out.text = crlfToLf(icuDecode(c.get(), body));
  return out;
}

// Line ends are written as they stand in `text`; decodeExactly relies on that when it compares
// bytes.
EncodedSource EncodeSourceText(const QString &text, const SourceEncoding &encoding)
{
  EncodedSource out;
  if (encoding.isUtf8()) {
    // A leading U+FEFF becomes the three bytes of a mark; nothing adds one.
    out.bytes = text.toUtf8();
    return out;
  }
  if (const auto qt = qtCodec(encoding.name)) {
    // Finds the first unit Latin-1 cannot hold, index 2 in "aé€". Bytes are still produced after
    // that, so callers must check `complete` before using them.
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
    // The encoder writes no mark of its own. For Latin-1 bomBytes is empty, so a set `bom` adds
    // nothing.
    if (encoding.bom)
      out.bytes.prepend(bomBytes(qtCodecName(*qt)));
    return out;
  }
  Converter c = openIcu(encoding.name);
  // An unknown name counts as failing at the first character, even for an empty text.
  if (!c) {
    out.complete = false;
    out.firstUnencodable = 0;
    return out;
  }
  out = icuEncode(c.get(), text);
  return out;
}
