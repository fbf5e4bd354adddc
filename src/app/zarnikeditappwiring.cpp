// The application's wiring: the document templates and what follows a
// source document's life (recent files, the crash journal), the journal
// and its bar, and what the subsystems need of each other (the run
// settings, the Language row, the file monitor, find all, the console).
// Part of CZarnikEditApp (see zarnikeditapp.h); user-interface thread only.

#include "app/zarnikeditapp.h"

#include "app/projecttemplate.h"
#include "app/sourcetemplate.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "journal/crashjournal.h"
#include "monitor/filechangemonitor.h"
#include "run/languagespecificconfigmanager.h"
#include "run/runnermanager.h"
#include "search/findall.h"
#include "server/livepreview.h"
#include "server/previewwindow.h"
#include "settings/optiondock.h"
#include "shell/docmanager.h"
#include "shell/doctemplate.h"
#include "shell/mainframe.h"

#include <QToolBar>

#include <algorithm>

void CZarnikEditApp::registerTemplates()
{
  CMultiDocTemplateEx *sourceTemplate =
    CreateSourceDocTemplate(&m_documentServices, [this](CZarnikEditView *view) { followView(view); });
  m_docManager->AddDocTemplate(sourceTemplate);
  connect(sourceTemplate, &CMultiDocTemplateEx::documentAdded, this, [this](QObject *document) {
    if (auto *doc = qobject_cast<CZarnikEditDoc *>(document))
      followDocument(doc);
  });
  connect(sourceTemplate, &CMultiDocTemplateEx::documentRemoved, this, [this](QObject *document) {
    if (auto *doc = qobject_cast<CZarnikEditDoc *>(document); doc && m_journal)
      m_journal->forget(doc);
  });
  m_docManager->AddDocTemplate(CreateProjectDocTemplate(&m_commands, [this](const QString &path) {
    if (m_docManager)
      m_docManager->OpenPathInEditor(path);
  }));
}

void CZarnikEditApp::followView(CZarnikEditView *view)
{
  // The page's "Find in files" and its result rows go to the find-all flow.
  CFindAll::instance()->attachEditor(view->editorHandle());
  CCodeEditor *editor = view->GetEditor();
  // Right-click shows the frame's menu, whose actions share their states and keys.
  editor->setContextMenuFactory([this](QWidget *parent) -> QMenu * {
    return m_mainFrame ? m_mainFrame->createEditorContextMenu(parent) : nullptr;
  });
  // Windows the page opens (Test on Browser) are preview windows.
  editor->setWindowFactory(&CPreviewWindow::openWindow);
  connect(view, &CZarnikEditView::languageShown, this, &CZarnikEditApp::showLanguage);
}

void CZarnikEditApp::showLanguage(const QString &languageName)
{
  if (!m_mainFrame)
    return;
  // A document settling behind the active one does not take the row over.
  QString shown = languageName;
  if (CZarnikEditView *active = m_mainFrame->GetActiveEditorView()) {
    if (active->GetEditor() && !active->GetEditor()->GetLanguageName().isEmpty())
      shown = active->GetEditor()->GetLanguageName();
  }
  if (auto *options = qobject_cast<COptionDock *>(m_mainFrame->optionsPane()))
    options->ShowLanguage(shown);
}

// --- What a save sets off ----------------------------------------------
//
// A save runs as the document's job (CZarnikEditDoc, CSaveJob). Before it
// writes, the monitor is told the change is ours (monitor.ignoreNextChange);
// after every write of ours (Save, Save As, Save All, Save Copy As)
// documentWritten() runs; after a Save or Save As that took the name, the
// document's documentSaved signal puts the file on the recent-file list.
// The crash journal follows the document's text on its own (track()).

void CZarnikEditApp::followDocument(CZarnikEditDoc *doc)
{
  // The crash journal follows every source document until its window closes.
  if (m_journal)
    m_journal->track(doc);
  connect(doc, &CZarnikEditDoc::documentSaved, this, [this](const QString &path) {
    if (m_docManager)
      m_docManager->AddToRecentFileList(path);
  });
}

void CZarnikEditApp::documentWritten(const QString &path)
{
  // The file as it is now is ours: no question about it.
  if (m_fileMonitor)
    m_fileMonitor->markSeen(path);
  // The preview windows showing the page reload (once for saves together).
  CLivePreview::instance()->documentSaved(path);
}

void CZarnikEditApp::startJournal()
{
  auto journal = std::make_unique<CCrashJournal>();
  CCrashJournal::Hooks hooks;
  hooks.openFile = [this](const QString &path) -> CZarnikEditDoc * {
    return m_docManager ? qobject_cast<CZarnikEditDoc *>(m_docManager->OpenDocumentFile(path, false)) : nullptr;
  };
  hooks.newDocument = [this]() -> CZarnikEditDoc * {
    return m_docManager ? qobject_cast<CZarnikEditDoc *>(m_docManager->OnFileNew()) : nullptr;
  };
  hooks.showBar = [this](QWidget *bar) { showJournalBar(bar); };
  journal->setHooks(std::move(hooks));
  // Without a folder it still follows the documents: it tells the user that
  // their changes are not protected and keeps trying.
  journal->start();
  m_journal = std::move(journal);
}

void CZarnikEditApp::showJournalBar(QWidget *bar)
{
  if (!m_mainFrame) {
    delete bar;
    return;
  }
  // A bar of its own under the toolbar; it goes with the message.
  auto *holder = new QToolBar(QStringLiteral("Crash journal"), m_mainFrame);
  holder->setObjectName(QStringLiteral("JournalBarHolder"));
  holder->setMovable(false);
  holder->setFloatable(false);
  holder->toggleViewAction()->setVisible(false);
  holder->addWidget(bar);
  connect(bar, &QObject::destroyed, holder, &QObject::deleteLater);
  m_mainFrame->addToolBarBreak(Qt::TopToolBarArea);
  m_mainFrame->addToolBar(Qt::TopToolBarArea, holder);
}

void CZarnikEditApp::wireServices()
{
  m_documentServices.runtimeConfig = [](CZarnikEditDoc *document, const QString &key) {
    CZarnikEditView *view = document ? document->view() : nullptr;
    CLanguageSpecificConfigManager().LoadRuntimeConfig(key, view ? &view->runSettings : nullptr);
  };
  startJournal();
  // The file change monitor: documents add their folders, and our own
  // writes are not reported as changes.
  m_fileMonitor = std::make_unique<CFileChangeMonitor>(this);
  CFileChangeMonitor *monitor = m_fileMonitor.get();
  m_documentServices.monitor = {
    [monitor](const QString &path) { monitor->WatchFolderOf(path); },
    [monitor](const QString &path) { monitor->ignoreNextChange(path); },
    [monitor](const QString &path) { monitor->cancelIgnore(path); },
    [this](const QString &path) { documentWritten(path); },
  };
  CLivePreview::instance()->setSavesUnderWay([] {
    const QList<CZarnikEditDoc *> documents = CZarnikEditDoc::allDocuments();
    return std::any_of(documents.begin(), documents.end(), [](const CZarnikEditDoc *doc) { return doc->isSaving(); });
  });

  // Find all and replace all visit the open editors in document order.
  CFindAll *findAll = CFindAll::instance();
  findAll->setOpenEditorsProvider([this] {
    QList<IEditorHandle *> editors;
    if (m_docManager) {
      for (CZarnikEditView *view : m_docManager->editorViews())
        if (view->editorHandle())
          editors.append(view->editorHandle());
    }
    return editors;
  });
  findAll->setActivateDocumentHandler([this](int uniqueDocId) -> IEditorHandle * {
    CZarnikEditDoc *doc = CZarnikEditDoc::findByUniqueId(uniqueDocId);
    if (!doc || !doc->view())
      return nullptr;
    if (m_mainFrame)
      m_mainFrame->ActivateFrameOf(doc->view());
    return doc->view()->editorHandle();
  });
}
