// CFileTreeWnd's reveal, filter and presets: walking down to a path as the
// folders on the way are read, reloading with a new filter, and the preset
// folders of the browser's menu.
// Part of CFileTreeWnd (see filetreewnd.h); user-interface thread only.

#include "filebrowser/filetreewndinternal.h"
#include "core/commandids.h"

#include <QFileInfo>
#include <QStandardPaths>

// "/usr/share" is split into "/", "usr" and "share", which stepReveal then looks for level by
// level. True means only that the walk began; revealFinished tells the outcome and may be emitted
// before this returns.
bool CFileTreeWnd::RevealPath(const QString &path)
{
  if (!IsUnderRoot(path))
    return false;
  if (m_reveal)
    finishReveal(false);
  m_reveal = std::make_unique<Reveal>();
  m_reveal->path = path;
  if (path.startsWith(QLatin1Char('/')))
    m_reveal->components.append(QStringLiteral("/"));
  m_reveal->components += path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  stepReveal();
  return true;
}

// Goes down as far as the items allow, then returns to wait for a read; insertSlice calls it again
// when the read with the awaited id is complete.
void CFileTreeWnd::stepReveal()
{
  while (m_reveal) {
    Reveal &reveal = *m_reveal;
    QTreeWidgetItem *level = itemOf(reveal.level);
    // With next at 0 the walk is still above the top-level items, where no level is right. Later
    // it means the item reached has been removed.
    if (reveal.next > 0 && !level) {
      finishReveal(false);
      return;
    }
    if (reveal.next == reveal.components.size()) {
      setCurrentItem(level);
      scrollToItem(level);
      finishReveal(true);
      return;
    }
    QTreeWidgetItem *child = childNamed(level, reveal.components.at(reveal.next));
    if (!child) {
      finishReveal(false);
      return;
    }
    ++reveal.next;
    reveal.level = persistentIndexOf(child);
    reveal.awaiting = 0;
    // A file has nothing to expand. If components remain, the next search finds no child and the
    // reveal fails.
    if (!isFolderItem(child))
      continue;
    // Read afresh, even when it is open already.
    if (child->isExpanded())
      child->setExpanded(false);
    child->setExpanded(true);
    // If expanding started a read, its id is now on the item and the walk waits for it; otherwise
    // it goes on at once.
    const quint64 id = child->data(0, RequestRole).toULongLong();
    if (m_fills.contains(id)) {
      reveal.awaiting = id;
      return;
    }
  }
}

void CFileTreeWnd::finishReveal(bool found)
{
  // m_reveal is emptied before the signal, so a slot may start another reveal.
  const std::unique_ptr<Reveal> reveal = std::move(m_reveal);
  if (!reveal)
    return;
  QTreeWidgetItem *first = itemAt(viewport()->rect().topLeft());
  if (!first)
    first = topLevelItem(0);
  if (first && !first->isExpanded() && isFolderItem(first))
    first->setExpanded(true);
  emit revealFinished(reveal->path, found);
}

bool CFileTreeWnd::ApplyFilter(const QString &text)
{
  // Set before LoadTree, because FillFolderItem copies the patterns when it starts a read.
  m_filterPatterns = text;
  LoadTree(m_currentPath);
  return RevealPath(m_currentPath);
}

QString CFileTreeWnd::PresetFolder(int commandId) const
{
  using namespace CommandId;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  switch (commandId) {
  case PresetDesktop: return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  case PresetDocument: return documents;
  case PresetProgramFiles: return QStringLiteral("/usr");
  case PresetProgramFilesX86: return QStringLiteral("/opt");
  case PresetZarnikProjects:
    return documents.isEmpty() ? QString() : FolderReader::JoinPath(documents, QStringLiteral("Zarnik Projects"));
  default: return m_currentPath;
  }
}

bool CFileTreeWnd::ApplyPreset(int commandId)
{
  if (commandId == CommandId::PresetNoFilter)
    return LoadDriveRoots();
  if (commandId != CommandId::PresetCurrentSelection) {
    const QString folder = PresetFolder(commandId);
    if (!folder.isEmpty()) {
      m_currentPath = folder;
      // Preset folders are known by their text. With the flag left false, LoadTree could mark the
      // root inexact and FillFolderItem would show nothing.
      m_currentPathExact = true;
    }
  }
  if (!m_currentPathExact || !QFileInfo(m_currentPath).isDir())
    return false;
  LoadTree(m_currentPath);
  RevealPath(m_currentPath);
  return true;
}
