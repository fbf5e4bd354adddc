// Encodings of source files: whatever the bytes, a decode the program calls
// exact gives the bytes back when its text is saved unedited (detection, and
// Reopen with every encoding offered), and a text the encoder calls complete
// reads back as the same text.
#include "fuzzinput.h"

#include "core/textencoding.h"

namespace {

bool hasMark(const QByteArray &bytes)
{
  return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")
         || bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4));
}

// A decode the program calls exact gives the bytes back when its text is
// saved unedited in the file's line-end style, unless the file mixed styles;
// then the saved bytes read as the same text again.
void checkDecode(const QByteArray &bytes, const DecodedSource &decoded)
{
  if (!decoded.exact)
    return;
  const EncodedSource saved = EncodeSourceText(decoded.text, decoded.encoding, decoded.lineEnds.main());
  FUZZ_CHECK(saved.complete);
  if (!decoded.lineEnds.mixed()) {
    FUZZ_CHECK(saved.bytes == bytes);
    return;
  }
  const auto again = DecodeSourceAs(saved.bytes, decoded.encoding);
  FUZZ_CHECK(again && again->exact && again->text == decoded.text && !again->lineEnds.mixed());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  const QList<SourceEncoding> offered = ChoosableEncodings();

  const DecodedSource detected = DecodeSourceFile(bytes);
  FUZZ_CHECK(!detected.encoding.name.isEmpty());
  // Without a mark, detection only takes an exact reading, but for mostly
  // UTF-8 that also holds the marker characters of its invalid bytes.
  FUZZ_CHECK(detected.exact || hasMark(bytes) || detected.encoding.rawBytes);
  checkDecode(bytes, detected);

  for (const SourceEncoding &encoding : offered) {
    const auto reopened = DecodeSourceAs(bytes, encoding);
    FUZZ_CHECK(reopened);
    checkDecode(bytes, *reopened);
  }

  // The same bytes as a text typed into the editor, saved in each encoding.
  FuzzInput in(data, size);
  const QString text = in.units(int(size));
  for (const SourceEncoding &encoding : offered) {
    const EncodedSource saved = EncodeSourceText(text, encoding);
    if (!saved.complete) {
      FUZZ_CHECK(saved.firstUnencodable >= 0 && saved.firstUnencodable < text.size());
      continue;
    }
    const auto back = DecodeSourceAs(saved.bytes, encoding);
    FUZZ_CHECK(back && back->exact);
    // Read back, every line break is LF, and a U+FEFF the text began with
    // is the file's mark.
    QString expected = WithLineEnds(text, LineEnd::Lf);
    if (!encoding.bom && back->encoding.bom)
      expected.remove(0, 1);
    FUZZ_CHECK(back->text == expected);
  }
  return 0;
}
