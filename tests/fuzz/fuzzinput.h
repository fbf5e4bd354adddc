#pragma once
// Helpers of the fuzz targets: FuzzInput carves the fuzzer's bytes into the
// values a target needs (numbers, bytes, texts of any UTF-16 units, half
// surrogate pairs included), giving zeros and empty values once the bytes
// run out; FUZZ_CHECK aborts with the failed condition, which the fuzzer
// (or the replay) reports with the input; ScratchFile is a file of the
// target's own, for readers that read files.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                      \
  do {                                                                                             \
    if (!(condition)) {                                                                            \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);           \
      std::abort();                                                                                \
    }                                                                                              \
  } while (0)

class FuzzInput
{
public:
  FuzzInput(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

  bool atEnd() const { return m_at >= m_size; }
  uint8_t byte() { return atEnd() ? 0 : m_data[m_at++]; }
  // 0 .. below - 1 (below > 0).
  int number(int below)
  {
    const unsigned value = unsigned(byte()) | unsigned(byte()) << 8;
    return int(value % unsigned(below));
  }
  bool flag() { return byte() & 1; }
  // Up to `max` bytes, the length first.
  QByteArray bytes(int max)
  {
    const int length = number(max + 1);
    QByteArray out;
    for (int i = 0; i < length && !atEnd(); ++i)
      out += char(byte());
    return out;
  }
  // Up to `max` UTF-16 units: a byte below 0xC0 is that unit (ASCII and
  // part of Latin-1, where most texts live), any other starts a unit given
  // by the next two bytes (every unit, surrogates and U+2028 included).
  QString units(int max)
  {
    const int length = number(max + 1);
    QString out;
    for (int i = 0; i < length && !atEnd(); ++i) {
      const uint8_t b = byte();
      if (b < 0xC0)
        out += QChar(char16_t(b));
      else
        out += QChar(char16_t(unsigned(byte()) << 8 | byte()));
    }
    return out;
  }
  // The bytes not taken yet.
  QByteArray rest()
  {
    const QByteArray out(reinterpret_cast<const char *>(m_data + m_at), qsizetype(m_size - m_at));
    m_at = m_size;
    return out;
  }

private:
  const uint8_t *m_data;
  size_t m_size;
  size_t m_at = 0;
};

// `name` in a folder of this process's own (made once, in TMPDIR), written
// and read whole.
class ScratchFile
{
public:
  explicit ScratchFile(const QString &name) : m_path(folder().filePath(name)) {}
  const QString &path() const { return m_path; }
  void write(const QByteArray &bytes) const
  {
    QFile f(m_path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
  }
  QByteArray read() const
  {
    QFile f(m_path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

private:
  static const QTemporaryDir &folder()
  {
    static const QTemporaryDir dir;
    return dir;
  }
  QString m_path;
};
