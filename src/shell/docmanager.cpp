#include "shell/docmanager.h"

#include "core/appsettings.h"
#include "core/commandline.h"
#include "core/languagetable.h"
#include "editor/zarnikeditview.h"
#include "shell/childframe.h"
#include "shell/doctemplate.h"
#include "ui/messagebox.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>

namespace {

// Why the file at `path` cannot be opened for reading, or empty when it can.
// Folders are left to the templates.
QString unreadableReason(const QString &path)
{
  const CommandLine::PathKind kind = CommandLine::Probe(path);
  if (kind == CommandLine::PathKind::Missing)
    return QStringLiteral("The file ") + path + QStringLiteral(" does not exist.");
  if (kind != CommandLine::PathKind::File)
    return QString();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return QStringLiteral("The file ") + path + QStringLiteral(" cannot be read: ") + file.errorString() + QLatin1Char('.');
  return QString();
}
} // namespace

// --- CRecentFileList -----------------------------------------------------

CRecentFileList::CRecentFileList(int maxEntries)
  : m_max(maxEntries)
{
}

// Gaps and repeats are skipped, so the entries may move up: File1=a, File2 empty, File3=a, File4=b
// loads as a, b. The profile itself is not rewritten until the next change.
void CRecentFileList::load()
{
  QSettings settings = AppSettings::openProfile();
  settings.beginGroup(QString::fromLatin1(Section));
  m_files.clear();
  for (int i = 1; i <= m_max; ++i) {
    const QString path = settings.value(QStringLiteral("File%1").arg(i)).toString();
    if (!path.isEmpty() && !m_files.contains(path))
      m_files.append(path);
  }
}

// Removing before prepending makes a reopened file move instead of appearing twice: with a, b, c
// in the list, adding c gives c, a, b.
void CRecentFileList::add(const QString &path)
{
  if (path.isEmpty())
    return;
  m_files.removeAll(path);
  m_files.prepend(path);
  while (m_files.size() > m_max)
    m_files.removeLast();
  save();
}

void CRecentFileList::remove(int index)
{
  if (index < 0 || index >= m_files.size())
    return;
  m_files.removeAt(index);
  save();
}

QString CRecentFileList::menuText(int index) const
{
  if (index < 0 || index >= m_files.size())
    return QString();
  QString shown = QDir::toNativeSeparators(m_files.at(index));
  // A single & would be taken as a shortcut mark by the menu, so those in the path are doubled.
  shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
  // The digit wraps at ten: index 0 gives 1 and index 9 gives 0. The path is filled in last, so a
  // %1 inside a file name stays as it is.
  return QStringLiteral("&%1 %2").arg((index + 1) % 10).arg(shown);
}

void CRecentFileList::save() const
{
  QSettings settings = AppSettings::openProfile();
  settings.beginGroup(QString::fromLatin1(Section));
  // An empty key clears the whole group. Without this, a list that shrank from three entries to
  // two would leave the old File3 behind to be loaded again.
  settings.remove(QString());
  for (int i = 0; i < m_files.size(); ++i)
    settings.setValue(QStringLiteral("File%1").arg(i + 1), m_files.at(i));
  settings.endGroup();
  settings.sync(); // another instance or a test may read it at once
}

// --- CDocManagerEx -------------------------------------------------------

CDocManagerEx::CDocManagerEx(QObject *parent)
  : QObject(parent)
{
}

CDocManagerEx::~CDocManagerEx()
{
  // The close flow of a frame reads its template, so the windows are closed before the templates
  // are deleted.
  CloseAllDocuments();
  qDeleteAll(m_templates);
  m_templates.clear();
}

void CDocManagerEx::AddDocTemplate(CMultiDocTemplateEx *docTemplate)
{
  // Refusing a second registration keeps the signals from being relayed twice and the destructor
  // from deleting the same pointer twice.
  if (!docTemplate || m_templates.contains(docTemplate))
    return;
  docTemplate->setParent(nullptr); // owned by the list, deleted in order
  m_templates.append(docTemplate);
  connect(docTemplate, &CMultiDocTemplateEx::documentAdded, this, &CDocManagerEx::documentsChanged);
  connect(docTemplate, &CMultiDocTemplateEx::documentRemoved, this, &CDocManagerEx::documentsChanged);
}

CMultiDocTemplateEx *CDocManagerEx::templateById(int resourceId) const
{
  for (CMultiDocTemplateEx *docTemplate : m_templates) {
    if (docTemplate->resourceId() == resourceId)
      return docTemplate;
  }
  return nullptr;
}

void CDocManagerEx::setFrameHost(std::function<void(CChildFrame *)> host, std::function<void(CChildFrame *)> activate)
{
  m_host = std::move(host);
  m_activate = std::move(activate);
}

QObject *CDocManagerEx::OpenDocumentFile(const QString &path, bool addToRecent)
{
  if (path.isEmpty())
    return nullptr;
  const QString fullPath = QFileInfo(path).absoluteFilePath();
  // Reading a FIFO, a device or a socket blocks or never ends: refused
  // before anything opens it.
  if (CommandLine::Probe(fullPath) == CommandLine::PathKind::Special) {
    ShowAppMessage(QStringLiteral("The file ") + fullPath
                   + QStringLiteral(" is not a regular file (a pipe, device or socket) and was not opened."));
    return nullptr;
  }

  CMultiDocTemplateEx *best = nullptr;
  CMultiDocTemplateEx::Confidence bestConfidence = CMultiDocTemplateEx::noAttempt;
  for (CMultiDocTemplateEx *docTemplate : m_templates) {
    QObject *open = nullptr;
    const CMultiDocTemplateEx::Confidence confidence = docTemplate->MatchDocType(fullPath, open);
    if (confidence == CMultiDocTemplateEx::yesAlreadyOpen) {
      if (m_activate)
        m_activate(docTemplate->frameOf(open));
      return open;
    }
    if (confidence > bestConfidence) {
      bestConfidence = confidence;
      best = docTemplate;
    }
  }
  if (!best)
    return nullptr;
  // A file that cannot be read is told by name before any tab is made for it.
  if (const QString why = unreadableReason(fullPath); !why.isEmpty()) {
    ShowAppMessage(QStringLiteral("Failed to open document.\n") + why);
    return nullptr;
  }
  QObject *document = best->OpenDocumentFile(fullPath, m_host);
  if (document && addToRecent)
    m_recent.add(fullPath);
  return document;
}

QObject *CDocManagerEx::OnFileNew()
{
  for (CMultiDocTemplateEx *docTemplate : m_templates) {
    // The first template with a file-new name decides alone: if its open fails, the result is
    // nullptr and no later template is tried.
    if (!docTemplate->docString(CMultiDocTemplateEx::fileNewName).isEmpty())
      return docTemplate->OpenDocumentFile(QString(), m_host);
  }
  return nullptr;
}

QObject *CDocManagerEx::NewDocumentOfFirstTemplate()
{
  if (m_templates.isEmpty())
    return nullptr;
  return m_templates.first()->OpenDocumentFile(QString(), m_host);
}

QList<QObject *> CDocManagerEx::documents() const
{
  QList<QObject *> result;
  for (CMultiDocTemplateEx *docTemplate : m_templates)
    result += docTemplate->documents();
  return result;
}

CChildFrame *CDocManagerEx::frameOf(QObject *document) const
{
  for (CMultiDocTemplateEx *docTemplate : m_templates) {
    if (CChildFrame *frame = docTemplate->frameOf(document))
      return frame;
  }
  return nullptr;
}

QString CDocManagerEx::pathOf(QObject *document) const
{
  CChildFrame *frame = frameOf(document);
  if (!frame || !frame->docTemplate() || !frame->docTemplate()->documentClass().pathName)
    return QString();
  return frame->docTemplate()->documentClass().pathName(document);
}

void CDocManagerEx::forEachEditorView(const std::function<void(CZarnikEditView *)> &visit) const
{
  for (CZarnikEditView *view : editorViews())
    visit(view);
}

QList<CZarnikEditView *> CDocManagerEx::editorViews() const
{
  // Collected first, so that a visit may close documents safely.
  QList<CZarnikEditView *> views;
  for (CMultiDocTemplateEx *docTemplate : m_templates) {
    for (QObject *document : docTemplate->documents()) {
      // The cast gives null for a missing view as well as for one of another type, so both drop
      // out here.
      if (auto *view = qobject_cast<CZarnikEditView *>(docTemplate->firstViewOf(document)))
        views.append(view);
    }
  }
  return views;
}

void CDocManagerEx::SaveAllModified(std::function<void(bool all)> done)
{
  askToSave(true, std::move(done));
}

void CDocManagerEx::SaveEveryModified(std::function<void(bool all)> done)
{
  askToSave(false, std::move(done));
}

void CDocManagerEx::askToSave(bool stopAtCancel, std::function<void(bool all)> done)
{
  // One document after another, each question answered (and its save done)
  // before the next; a document may close meanwhile.
  struct Walk
  {
    QList<QPair<QPointer<QObject>, QPointer<CMultiDocTemplateEx>>> documents;
    bool stopAtCancel = false;
    bool all = true;
    std::function<void(bool)> done;
    void next(const std::shared_ptr<Walk> &self)
    {
      while (!documents.isEmpty()) {
        const auto [document, docTemplate] = documents.takeFirst();
        if (!document || !docTemplate || !docTemplate->documentClass().saveModified)
          continue;
        docTemplate->documentClass().saveModified(document, [self](bool ok) {
          self->all = self->all && ok;
          if (!ok && self->stopAtCancel)
            self->documents.clear();
          self->next(self);
        });
        return;
      }
      if (done)
        std::exchange(done, {})(all);
    }
  };
  auto walk = std::make_shared<Walk>();
  for (CMultiDocTemplateEx *docTemplate : m_templates)
    for (QObject *document : docTemplate->documents())
      walk->documents.append({document, docTemplate});
  walk->stopAtCancel = stopAtCancel;
  walk->done = std::move(done);
  walk->next(walk);
}

void CDocManagerEx::CloseAllDocuments()
{
  for (CMultiDocTemplateEx *docTemplate : m_templates) {
    // Closing a frame takes it off the template's list, so the loop runs over the copy that
    // documents() returns. The frame is looked up afresh each time, and a document whose frame has
    // already gone is skipped.
    for (QObject *document : docTemplate->documents()) {
      if (CChildFrame *frame = docTemplate->frameOf(document)) {
        frame->closeWithoutPrompt();
      }
    }
  }
}

QStringList CDocManagerEx::PromptOpenFiles(QWidget *parent)
{
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilters(LanguageTable::OpenNameFilters());
  // Calling first() on an empty list is not allowed, hence the check.
  if (!LanguageTable::OpenNameFilters().isEmpty())
    dialog.selectNameFilter(LanguageTable::OpenNameFilters().first());
  if (dialog.exec() != QDialog::Accepted)
    return {};
  QStringList paths;
  for (const QString &file : dialog.selectedFiles()) {
    // Only items with a file-system path can be opened.
    if (!file.isEmpty() && QFileInfo(file).isAbsolute())
      paths.append(file);
  }
  return paths;
}

QObject *CDocManagerEx::OpenPathInEditor(const QString &path)
{
  if (path.isEmpty() || QFileInfo(path).isDir())
    return nullptr;
  return OpenDocumentFile(path);
}
