#pragma once
// One entry of the crash journal: the unsaved text of a document with what
// is needed to bring it back (its path or title, encoding, caret, time, and
// the state of its file on disk when the entry was written).
//
// On disk: the line "ZARNIK-JOURNAL 1", one line of JSON (the header, with
// the text's length in bytes and its SHA-256), then the text as UTF-8 (as
// UTF-16LE units, "utf16" in the header, when it holds half of a surrogate
// pair, which UTF-8 cannot).
// An entry whose header does not parse, whose text is shorter or longer
// than told, or whose checksum differs is refused as damaged.
//
// Entries are written to a temporary file beside the target (mode 0600,
// synced) and renamed over it, so a reader sees the old entry or the new
// one, never half of one. Blocking; any thread.

#include "core/lineends.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

struct FileStampInfo
{
  bool exists = false;
  qint64 size = 0;
  qint64 modifiedNs = 0;
  quint64 inode = 0;
  bool operator==(const FileStampInfo &o) const
  {
    return exists == o.exists && size == o.size && modifiedNs == o.modifiedNs && inode == o.inode;
  }
  bool operator!=(const FileStampInfo &o) const { return !(*this == o); }
  // The state of `path` now (follows links); `exists` false when missing.
  static FileStampInfo of(const QString &path);
};

struct JournalEntry
{
  QString path;  // empty for an untitled document
  QString title; // the document's title
  QString encoding = QStringLiteral("UTF-8");
  bool encodingBom = false;
  bool encodingRawBytes = false; // UTF-8 holding bytes that are not UTF-8, as markers
  bool decodeExact = true; // false: the file was not read exactly in `encoding`
  LineEnd lineEnd = LineEnd::Lf;
  LineEndCount mixedLineEnds; // the file's breaks while they were mixed, else none
  int row = 0; // caret, from 0
  int column = 0;
  qint64 writtenMs = 0; // ms since the epoch
  FileStampInfo disk;   // the file at `path` when the entry was written
  QString text;
};

// Writes `entry` to `file` with `text` (`entry.text` is ignored); the time
// and the disk state are taken here. False with the reason in `why` when it
// cannot be written.
bool WriteJournalEntry(const QString &file, JournalEntry entry, const QString &text, QString *why = nullptr);

// Reads an entry; std::nullopt with the reason in `why` when it is missing,
// damaged or truncated.
std::optional<JournalEntry> ReadJournalEntry(const QString &file, QString *why = nullptr);

// The suffix of entry files.
inline QString JournalEntrySuffix() { return QStringLiteral(".entry"); }
