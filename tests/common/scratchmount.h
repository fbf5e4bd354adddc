#pragma once
// A small tmpfs mounted on a temporary folder for the length of a test, to
// make writes fail for real: read-only, or full. Tests run as root in CI,
// where permission bits alone stop nothing. Needs the right to mount; a test
// checks isMounted() and skips with why() otherwise.

#include <QString>
#include <QTemporaryDir>

namespace ZarnikTest {

class ScratchMount
{
public:
  // `sizeKb`: the file system's size.
  explicit ScratchMount(int sizeKb);
  ~ScratchMount();
  ScratchMount(const ScratchMount &) = delete;
  ScratchMount &operator=(const ScratchMount &) = delete;

  bool isMounted() const { return m_mounted; }
  QString why() const { return m_why; }
  QString path() const { return m_dir.path(); }
  QString filePath(const QString &name) const { return m_dir.filePath(name); }
  // Makes the mounted file system read-only (its files stay readable).
  bool makeReadOnly();

private:
  QTemporaryDir m_dir;
  bool m_mounted = false;
  QString m_why;
};

} // namespace ZarnikTest
