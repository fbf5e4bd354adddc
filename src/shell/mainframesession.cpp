// The main frame's window session: the window's geometry, the pane layout
// and the open documents (with the tab group of each and the active one)
// saved to and restored from the profile's "Workspace" section, and a file
// handed over by another instance.
// Part of CMainFrame (see mainframe.h); user-interface thread only.

#include "shell/mainframe.h"

#include "core/appsettings.h"
#include "shell/autohidepanes.h"
#include "shell/childframe.h"
#include "shell/docmanager.h"
#include "shell/doctemplate.h"

#include <QFileInfo>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>

void CMainFrame::SaveWindowLayout() const
{
  QSettings settings = AppSettings::openProfile();
  settings.beginGroup(QString::fromLatin1(WorkspaceSection));
  settings.setValue(QStringLiteral("Geometry"), saveGeometry());
  settings.setValue(QStringLiteral("State"), saveState());
  settings.setValue(QStringLiteral("AutoHidePanes"), m_autoHide->state());
  QStringList paths;
  QList<QVariant> groupOfPath;
  int active = -1;
  const QList<QTabWidget *> groups = tabGroups();
  const QList<CChildFrame *> frames = childFrames();
  for (CChildFrame *frame : frames) {
    const DocumentClass &cls = frame->docTemplate()->documentClass();
    const QString path = cls.pathName ? cls.pathName(frame->document()) : QString();
    if (path.isEmpty())
      continue; // untitled documents are not reopened
    if (frame == activeChildFrame())
      active = int(paths.size());
    paths.append(path);
    groupOfPath.append(int(groups.indexOf(tabGroupOf(frame))));
  }
  settings.setValue(QStringLiteral("Documents"), paths);
  settings.setValue(QStringLiteral("DocumentGroups"), groupOfPath);
  settings.setValue(QStringLiteral("ActiveDocument"), active);
  settings.endGroup();
  settings.sync();
}

bool CMainFrame::RestoreWindowLayout(bool documents)
{
  QSettings settings = AppSettings::openProfile();
  settings.beginGroup(QString::fromLatin1(WorkspaceSection));
  const QByteArray geometry = settings.value(QStringLiteral("Geometry")).toByteArray();
  const QByteArray state = settings.value(QStringLiteral("State")).toByteArray();
  const QStringList autoHidden = settings.value(QStringLiteral("AutoHidePanes")).toStringList();
  const QStringList paths = settings.value(QStringLiteral("Documents")).toStringList();
  const QList<QVariant> groupOfPath = settings.value(QStringLiteral("DocumentGroups")).toList();
  const int active = settings.value(QStringLiteral("ActiveDocument"), -1).toInt();
  settings.endGroup();
  if (!geometry.isEmpty())
    restoreGeometry(geometry);
  // Every pane back in the layout first: the saved layout places them all.
  m_autoHide->restoreState({});
  if (!state.isEmpty())
    restoreState(state);
  m_autoHide->restoreState(autoHidden);
  if (!documents || !m_docManager)
    return false;
  QObject *activeDocument = nullptr;
  int opened = 0;
  QList<QTabWidget *> groups = tabGroups();
  for (int i = 0; i < paths.size(); ++i) {
    if (!QFileInfo(paths.at(i)).isFile())
      continue;
    // Each document goes back to its group; groups of documents that are
    // gone are not made.
    const int wanted = qBound(0, groupOfPath.value(i).toInt(), 31);
    while (groups.size() <= wanted && groups.last()->count() > 0)
      groups.append(createTabGroup(m_groups->count()));
    setActiveGroup(groups.at(qMin<qsizetype>(wanted, groups.size() - 1)));
    QObject *document = m_docManager->OpenDocumentFile(paths.at(i), false);
    if (!document)
      continue;
    ++opened;
    if (i == active)
      activeDocument = document;
  }
  if (activeDocument)
    ActivateFrameOf(m_docManager->frameOf(activeDocument));
  return opened > 0;
}

void CMainFrame::OnOpenFromOtherInstance(const QString &path)
{
  if (isMinimized())
    showNormal();
  else
    show();
  raise();
  activateWindow();
  if (!path.isEmpty() && m_docManager)
    m_docManager->OpenDocumentFile(path);
  FocusActiveView();
}
