/*
 * Saves a document's unsaved text behind a header that lets a later read prove it whole, and loads
 * it back. Writing chooses a byte form for the text, stamps the entry with the time and the file's
 * state on disk, hashes the bytes, and sends everything to a temporary file that takes the
 * target's name only after a successful sync. Reading checks magic line, header, length and
 * checksum in that order before it fills in a field. The two sides share no state, only the layout
 * and the header's keys, so a change to one needs its match in the other.
 */
#include "core/journalfile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kMagic("ZARNIK-JOURNAL 1\n");

// A single ::write may take fewer bytes than asked, so the loop goes on from `done` until the
// array is out. An empty array succeeds without a call.
bool writeAll(int fd, const QByteArray &bytes)
{
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0) {
      // A signal came before any byte was taken, so the same range is tried again.
      if (errno == EINTR)
        continue;
      // errno is left as ::write set it, for the caller to report.
      return false;
    }
    done += n;
  }
  return true;
}

// The numbers go out as decimal strings: a time in nanoseconds such as 1700000000000000000 is far
// past 2^53, above which a double, the usual form of a JSON number, loses its last digits.
QJsonObject stampJson(const FileStampInfo &s)
{
  return {{QStringLiteral("exists"), s.exists},
          {QStringLiteral("size"), QString::number(s.size)},
          {QStringLiteral("modifiedNs"), QString::number(s.modifiedNs)},
          {QStringLiteral("inode"), QString::number(s.inode)}};
}

// A key that is missing or not a number reads as false or 0, so an absent "disk" object gives the
// default stamp.
FileStampInfo stampFromJson(const QJsonObject &o)
{
  FileStampInfo s;
  s.exists = o.value(QStringLiteral("exists")).toBool();
  s.size = o.value(QStringLiteral("size")).toString().toLongLong();
  s.modifiedNs = o.value(QStringLiteral("modifiedNs")).toString().toLongLong();
  s.inode = o.value(QStringLiteral("inode")).toString().toULongLong();
  return s;
}

// QString::fromUtf8 drops a byte-order mark at the start, and a text that
// starts with U+FEFF (a file with a UTF-8 mark) would lose it.
QString fromUtf8Whole(const QByteArray &bytes)
{
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  return decoder.decode(bytes);
}

// UTF-16LE units, whatever they hold.
QByteArray utf16Units(const QString &text)
{
  QByteArray out(text.size() * 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text.at(i).unicode();
    // Low byte first whatever the machine's own order: the unit 0xD83D is stored as 3D D8.
    out[2 * i] = char(u & 0xff);
    out[2 * i + 1] = char(u >> 8);
  }
  return out;
}

// The uchar casts keep bytes from 0x80 up from being sign-extended, so 3D D8 gives 0xD83D again.
// The halved size would drop an odd last byte; ReadJournalEntry refuses such a text beforehand.
QString fromUtf16Units(const QByteArray &bytes)
{
  QString out(bytes.size() / 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < out.size(); ++i)
    out[i] = QChar(char16_t(uchar(bytes.at(2 * i)) | (uchar(bytes.at(2 * i + 1)) << 8)));
  return out;
}

} // namespace

FileStampInfo FileStampInfo::of(const QString &path)
{
  FileStampInfo s;
  struct stat st {};
  // Every failure of stat, not just a missing file, ends in the default stamp, as does the empty
  // path of an untitled document.
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
    return s;
  s.exists = true;
  s.size = st.st_size;
  s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.inode = st.st_ino;
  return s;
}

// `entry` is a copy, so the time and disk stamp set below do not reach the caller's object.
bool WriteJournalEntry(const QString &file, JournalEntry entry, const QString &content, QString *why)
{
  // UTF-8 cannot hold half a surrogate pair (a UTF-16 file may): such a
  // text is kept as its UTF-16 units.
  const bool units = !content.isValidUtf16();
  // Length and checksum are taken from these bytes, not from the QString, because the reader
  // checks them before it decodes.
  const QByteArray text = units ? utf16Units(content) : content.toUtf8();
  entry.writtenMs = QDateTime::currentMSecsSinceEpoch();
  entry.disk = FileStampInfo::of(entry.path);
  const QJsonObject header{
    {QStringLiteral("path"), entry.path},
    {QStringLiteral("title"), entry.title},
    {QStringLiteral("encoding"), entry.encoding},
    {QStringLiteral("bom"), entry.encodingBom},
    {QStringLiteral("rawBytes"), entry.encodingRawBytes},
    {QStringLiteral("inexact"), !entry.decodeExact},
    {QStringLiteral("lineEnd"), LineEndName(entry.lineEnd)},
    {QStringLiteral("mixedLineEnds"),
     QJsonArray{double(entry.mixedLineEnds.crlf), double(entry.mixedLineEnds.lf), double(entry.mixedLineEnds.cr)}},
    {QStringLiteral("utf16"), units},
    {QStringLiteral("row"), entry.row},
    {QStringLiteral("column"), entry.column},
    {QStringLiteral("written"), QString::number(entry.writtenMs)},
    {QStringLiteral("disk"), stampJson(entry.disk)},
    {QStringLiteral("textBytes"), QString::number(text.size())},
    {QStringLiteral("sha256"), QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex())},
  };
  // Line feeds inside strings are escaped and the compact form adds none, so the first line feed
  // after the magic line ends the header.
  QByteArray json = QJsonDocument(header).toJson(QJsonDocument::Compact);
  // The reader would drop a U+FEFF that starts a string (see fromUtf8Whole):
  // written as an escape, it stays.
  json.replace("\xEF\xBB\xBF", "\\ufeff");
  const QByteArray head = kMagic + json + '\n';

  // Being in the target's folder keeps both names on one file system, which rename needs. mkostemp
  // writes the chosen name over the X's, so `temp` then names the real file.
  QByteArray temp = QFile::encodeName(file + QStringLiteral(".XXXXXX"));
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC); // mode 0600
  // Takes the error code by value: close and unlink may change errno after the call.
  const auto fail = [&](int code) {
    if (why)
      *why = qt_error_string(code);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(temp.constData());
    }
    return false;
  };
  if (fd < 0)
    return fail(errno);
  // The sync comes before the rename; otherwise a crash could leave the target's name on a file
  // whose data never reached the disk.
  if (!writeAll(fd, head) || !writeAll(fd, text) || ::fsync(fd) != 0)
    return fail(errno);
  // From here `fail` must not be used, since it would close the descriptor a second time, and its
  // number may already belong to a file another thread opened.
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(temp.constData());
    if (why)
      *why = qt_error_string(code);
    return false;
  }
  if (::rename(temp.constData(), QFile::encodeName(file).constData()) != 0) {
    const int code = errno;
    ::unlink(temp.constData());
    if (why)
      *why = qt_error_string(code);
    return false;
  }
  return true;
}

std::optional<JournalEntry> ReadJournalEntry(const QString &file, QString *why)
{
  const auto damaged = [why](const QString &reason) -> std::optional<JournalEntry> {
    if (why)
      *why = reason;
    return std::nullopt;
  };
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly))
    return damaged(f.errorString());
  const QByteArray all = f.readAll();
  if (!all.startsWith(kMagic))
    return damaged(QStringLiteral("not a journal entry"));
  // The search starts past the magic line, whose own line feed would be found first.
  const qsizetype headEnd = all.indexOf('\n', kMagic.size());
  if (headEnd < 0)
    return damaged(QStringLiteral("truncated"));
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(all.mid(kMagic.size(), headEnd - kMagic.size()), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    return damaged(QStringLiteral("damaged header"));
  const QJsonObject h = doc.object();
  const QByteArray text = all.mid(headEnd + 1);
  // Tells a missing or unreadable length from a true 0, which is valid for an empty text.
  bool sized = false;
  const qsizetype expected = h.value(QStringLiteral("textBytes")).toString().toLongLong(&sized);
  if (!sized)
    return damaged(QStringLiteral("damaged header"));
  if (text.size() != expected)
    return damaged(text.size() < expected ? QStringLiteral("truncated") : QStringLiteral("damaged text"));
  const QByteArray sum = QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
  if (sum != h.value(QStringLiteral("sha256")).toString().toLatin1())
    return damaged(QStringLiteral("damaged text"));

  JournalEntry e;
  e.path = h.value(QStringLiteral("path")).toString();
  e.title = h.value(QStringLiteral("title")).toString();
  e.encoding = h.value(QStringLiteral("encoding")).toString(QStringLiteral("UTF-8"));
  e.encodingBom = h.value(QStringLiteral("bom")).toBool();
  e.encodingRawBytes = h.value(QStringLiteral("rawBytes")).toBool();
  // The key holds the opposite of the field, so a header without it reads as exact.
  e.decodeExact = !h.value(QStringLiteral("inexact")).toBool();
  const QString lineEnd = h.value(QStringLiteral("lineEnd")).toString();
  // An unknown name matches none of the three and leaves the default, Lf.
  for (LineEnd end : {LineEnd::Lf, LineEnd::CrLf, LineEnd::Cr}) {
    if (lineEnd == LineEndName(end))
      e.lineEnd = end;
  }
  const QJsonArray mixed = h.value(QStringLiteral("mixedLineEnds")).toArray();
  if (mixed.size() == 3) {
    e.mixedLineEnds.crlf = qsizetype(mixed.at(0).toDouble());
    e.mixedLineEnds.lf = qsizetype(mixed.at(1).toDouble());
    e.mixedLineEnds.cr = qsizetype(mixed.at(2).toDouble());
  }
  e.row = h.value(QStringLiteral("row")).toInt();
  e.column = h.value(QStringLiteral("column")).toInt();
  e.writtenMs = h.value(QStringLiteral("written")).toString().toLongLong();
  e.disk = stampFromJson(h.value(QStringLiteral("disk")).toObject());
  if (h.value(QStringLiteral("utf16")).toBool()) {
    if (text.size() % 2 != 0)
      return damaged(QStringLiteral("damaged text"));
    e.text = fromUtf16Units(text);
  } else {
    e.text = fromUtf8Whole(text);
  }
  return e;
}
