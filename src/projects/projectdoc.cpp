/*
 * Holds a title and a path, and tells listeners only about real title changes.
 */
#include "projects/projectdoc.h"

#include <QFileInfo>

CProjectDoc::CProjectDoc(QObject *parent)
  : QObject(parent)
{
}

bool CProjectDoc::OnNewDocument()
{
  return true;
}

bool CProjectDoc::OnOpenDocument(const QString &path)
{
  const QFileInfo info(path);
  if (!info.isFile() || !info.isReadable())
    return false;
  // Set only after the check above, so a failed open keeps the previous path and title.
  m_pathName = info.absoluteFilePath();
  setTitle(info.fileName());
  return true;
}

void CProjectDoc::setTitle(const QString &title)
{
  if (m_title == title)
    return;
  m_title = title;
  emit titleChanged(m_title);
}
