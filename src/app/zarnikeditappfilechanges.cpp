// The external-change question: the file monitor's MSG_FILE_CHANGED for a
// file that an open document holds asks whether to reload it (one question
// for the changes that arrive together, one question at a time).
// Part of CZarnikEditApp (see zarnikeditapp.h); user-interface thread only.

#include "app/zarnikeditapp.h"

#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "monitor/filechangemonitor.h"
#include "shell/docmanager.h"
#include "shell/doctemplate.h"
#include "ui/messagebox.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

namespace {

// Same file, by identity rather than by spelling.
bool sameFile(const QString &a, const QString &b)
{
  struct stat sa {};
  struct stat sb {};
  if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
    return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// One file: "The file … has been changed externally. …?"; several: one
// question that lists them.
QString ReloadQuestionText(const QStringList &paths)
{
  if (paths.size() == 1)
    return QStringLiteral("The file ") + paths.first()
           + QStringLiteral(" has been changed externally. Do you need to load modified version?");
  // The box grows with its text: a long list is cut short.
  constexpr int kListed = 15;
  QStringList lines = paths.mid(0, kListed);
  if (paths.size() > kListed)
    lines << QStringLiteral("and %1 more").arg(paths.size() - kListed);
  return QStringLiteral("These files have been changed externally:\n") + lines.join(u'\n')
         + QStringLiteral("\nDo you need to load the modified versions?");
}

} // namespace

void CZarnikEditApp::OnFileChanged(const QString &path)
{
  if (!m_docManager || !m_fileMonitor)
    return;
  if (m_askingReload) {
    // No second question on top of the first; the same file asked about
    // now is settled by its answer and dropped below as nothing new.
    if (!m_changesWhileAsking.contains(path))
      m_changesWhileAsking.append(path);
    return;
  }
  const bool ignore = m_ignoreChange ? m_ignoreChange(path) : m_fileMonitor->isAsLastSeen(path);
  if (ignore || m_changedFiles.contains(path))
    return;
  m_changedFiles.append(path);
  // The rest of the monitor's group is posted right behind this one: it
  // arrives before the question is asked. The question waits for any
  // dialog that is open: one at a time.
  if (m_changedFiles.size() == 1)
    CCodeEditor::runWhenIdle(this, [this] { askAboutChangedFiles(); });
}

void CZarnikEditApp::askAboutChangedFiles()
{
  const QStringList paths = std::exchange(m_changedFiles, {});
  if (!m_docManager || !m_fileMonitor || paths.isEmpty())
    return;
  // In each template, the first document that is the same file as a
  // changed path; each document once, in document order.
  QSet<QObject *> matched;
  for (CMultiDocTemplateEx *docTemplate : m_docManager->templates()) {
    for (const QString &path : paths) {
      for (QObject *document : docTemplate->documents()) {
        CZarnikEditDoc *doc = qobject_cast<CZarnikEditDoc *>(document);
        if (doc && !doc->pathName().isEmpty() && QFileInfo(doc->pathName()).isFile() && sameFile(doc->pathName(), path)) {
          matched.insert(doc);
          break;
        }
      }
    }
  }
  QList<QPointer<CZarnikEditDoc>> documents;
  QStringList documentPaths;
  for (QObject *document : m_docManager->documents()) {
    if (matched.contains(document)) {
      documents.append(qobject_cast<CZarnikEditDoc *>(document));
      documentPaths.append(documents.last()->pathName());
    }
  }
  if (documents.isEmpty())
    return;

  m_askingReload = true;
  // The question runs an event loop: documents may close meanwhile.
  const int answer = ShowAppMessage(ReloadQuestionText(documentPaths), m_mainFrame);
  for (const QPointer<CZarnikEditDoc> &doc : std::as_const(documents)) {
    if (doc && answer == AppMessageOk)
      doc->ReloadFromDisk();
  }
  // Either way these states of the files have been dealt with; the next
  // change asks again.
  if (m_fileMonitor) {
    for (const QString &path : documentPaths + paths)
      m_fileMonitor->markSeen(path);
  }
  m_askingReload = false;

  for (const QString &path : std::exchange(m_changesWhileAsking, {}))
    OnFileChanged(path);
}

void CZarnikEditApp::setIgnoreNextChangeHook(std::function<bool(const QString &)> ignoreChange)
{
  m_ignoreChange = std::move(ignoreChange);
}
