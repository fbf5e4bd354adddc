// Crash journal entries: any file at all is read without harm (refused as
// damaged, or read), and an entry written is read back exactly, whatever
// its texts hold.
#include "fuzzinput.h"

#include "core/journalfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static const ScratchFile scratch(QStringLiteral("doc-1.entry"));
  const QString &file = scratch.path();
  FuzzInput in(data, size);

  // The bytes as an entry file as they are, and after the journal's own
  // first line, where most of the reader's work lies.
  const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  const QByteArray afterMagic = QByteArray("ZARNIK-JOURNAL 1\n") + bytes;
  for (const QByteArray &content : {bytes, afterMagic}) {
    scratch.write(content);
    QString why;
    const auto entry = ReadJournalEntry(file, &why);
    FUZZ_CHECK(entry.has_value() == why.isEmpty());
  }

  JournalEntry written;
  written.path = in.units(64);
  written.title = in.units(64);
  written.encoding = in.units(16);
  written.encodingBom = in.flag();
  written.decodeExact = in.flag();
  written.row = in.number(1 << 16) - 100;
  written.column = in.number(1 << 16);
  const QString text = in.units(1 << 14);
  QString why;
  FUZZ_CHECK(WriteJournalEntry(file, written, text, &why));
  const auto read = ReadJournalEntry(file, &why);
  FUZZ_CHECK(read);
  FUZZ_CHECK(read->text == text);
  FUZZ_CHECK(read->path == written.path && read->title == written.title);
  FUZZ_CHECK(read->encoding == written.encoding);
  FUZZ_CHECK(read->encodingBom == written.encodingBom);
  FUZZ_CHECK(read->decodeExact == written.decodeExact);
  FUZZ_CHECK(read->row == written.row && read->column == written.column);
  return 0;
}
