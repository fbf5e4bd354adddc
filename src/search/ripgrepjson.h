#pragma once
// RipgrepJsonReader: reads what ripgrep writes in its --json mode, one JSON
// object a line ("begin", "match", "end", "summary"), as it arrives in
// pieces of any size. Paths and lines come as text or, when they are not
// UTF-8, as base64 bytes; both are read (paths through the file-name
// codec, lines as UTF-8 with replacement characters). ripgrep counts
// columns in bytes; the reader gives them in UTF-16 units of the line, as
// the editor counts them, and leaves the line break out of the line.
//
// The lines are parsed with simdjson: a search with many matches writes
// tens of megabytes, faster than a general JSON reader keeps up with.
//
// One reader per process output; not shared between threads.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class RipgrepJsonReader
{
public:
  struct Submatch
  {
    qsizetype start = 0; // UTF-16 units from the line's start
    qsizetype end = 0;
  };

  struct Message
  {
    enum class Type { Begin, Match, End, Summary };
    Type type = Type::Begin;
    QString path;               // Begin, Match, End
    int lineNumber = 0;         // Match: 1-based
    QString line;               // Match: the line, without its line break
    QList<Submatch> submatches; // Match: in order
    bool binary = false;        // End: the file was found to hold binary data
    qint64 matches = 0;         // End, Summary: matches counted by ripgrep
  };

  RipgrepJsonReader();
  ~RipgrepJsonReader();
  RipgrepJsonReader(const RipgrepJsonReader &) = delete;
  RipgrepJsonReader &operator=(const RipgrepJsonReader &) = delete;

  // Reads the complete lines of what arrived so far (`bytes` after what was
  // left over from the last call). Lines that are not one of the messages
  // above (context lines, other types, broken JSON) are skipped and counted.
  QList<Message> read(QByteArrayView bytes);
  // Lines skipped so far.
  int skippedLines() const { return m_skipped; }
  // Bytes of an unfinished line held back.
  qsizetype pendingBytes() const { return m_pending.size(); }

private:
  struct Parser;
  // `line` must be followed by readable memory up to `capacity` bytes from
  // its start (the parser reads ahead).
  std::optional<Message> parse(const char *line, qsizetype length, qsizetype capacity);

  std::unique_ptr<Parser> m_parser;
  QByteArray m_pending;
  qsizetype m_scanned = 0; // bytes of m_pending known to hold no line break
  int m_skipped = 0;
};
