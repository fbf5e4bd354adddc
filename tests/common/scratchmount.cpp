/*
 * Mounts a tmpfs over a fresh temporary folder and, only if that succeeded, lets it be remounted
 * read-only and detaches it at the end.
 */
#include "common/scratchmount.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace ZarnikTest {

ScratchMount::ScratchMount(int sizeKb)
{
  if (!m_dir.isValid()) {
    m_why = QStringLiteral("no temporary folder");
    return;
  }
  const QByteArray target = QFile::encodeName(m_dir.path());
  const QByteArray options = "size=" + QByteArray::number(sizeKb) + "k,mode=0755";
  if (::mount("tmpfs", target.constData(), "tmpfs", 0, options.constData()) != 0) {
    m_why = QStringLiteral("cannot mount a tmpfs here: ") + QString::fromLocal8Bit(std::strerror(errno));
    return;
  }
  m_mounted = true;
}

ScratchMount::~ScratchMount()
{
  // Runs before m_dir's own destructor, so the folder is an ordinary one again when QTemporaryDir
  // removes it; MNT_DETACH succeeds even with files still open there.
  if (m_mounted)
    ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool ScratchMount::makeReadOnly()
{
  if (!m_mounted)
    return false;
  const QByteArray target = QFile::encodeName(m_dir.path());
  return ::mount("tmpfs", target.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

} // namespace ZarnikTest
