// Test on Browser's address for a file name: whatever the name (quotes,
// '#', '?', '%', line ends, U+FEFF, U+2028), the address holds exactly it,
// percent-encoded from UTF-8 after the server's prefix. (The editor page
// gets the address as a value, never inside a script.)
#include "fuzzinput.h"

#include "core/editorcommands.h"

#include <QStringDecoder>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  FuzzInput in(data, size);
  const QString text = in.units(1024);
  // A file name is UTF-8 on the way to the server, which holds no half pair.
  if (!text.isValidUtf16())
    return 0;
  const QString address = EditorCommands::previewAddress(QStringLiteral("8080"), text);
  const QString prefix = QStringLiteral("http://127.0.0.1:8080//");
  FUZZ_CHECK(address.startsWith(prefix));
  const QString encoded = address.mid(prefix.size());
  for (const QChar c : encoded)
    FUZZ_CHECK(c.unicode() > 0x20 && c.unicode() < 0x7f && c != QLatin1Char('#') && c != QLatin1Char('?')
               && c != QLatin1Char('\''));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom); // keeps a leading U+FEFF
  FUZZ_CHECK(utf8.decode(QByteArray::fromPercentEncoding(encoded.toLatin1())) == text);
  return 0;
}
