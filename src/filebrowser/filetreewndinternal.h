#pragma once
// What the parts of CFileTreeWnd share (filetreewnd.cpp, filetreewndloading.cpp,
// filetreewndpaths.cpp, filetreewndreveal.cpp, filetreewndrename.cpp): a read
// under way, a reveal under way, and how a path loses its trailing slashes.
// Included by those files only; user-interface thread only (a Fill's cancel
// flag is also read by the worker that reads the folder).

#include "filebrowser/filetreewnd.h"
#include "filebrowser/folderreader.h"

#include <QFutureWatcher>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

namespace {

// Inline: not every part uses it.
inline QString withoutTrailingSlashes(QString path)
{
  while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
    path.chop(1);
  return path;
}

} // namespace

struct CFileTreeWnd::Fill
{
  QPersistentModelIndex index;
  QString path;
  std::shared_ptr<std::atomic_bool> cancel = std::make_shared<std::atomic_bool>(false);
  QFutureWatcher<FolderListing> *watcher = nullptr;
  FolderListing listing;
  qsizetype nextFolder = 0;
  qsizetype nextFile = 0;
};

struct CFileTreeWnd::Reveal
{
  QString path;
  QStringList components;
  int next = 0;
  QPersistentModelIndex level; // invalid: the root level
  quint64 awaiting = 0;
};
