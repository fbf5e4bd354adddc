// The application's commands: each subsystem's install function called
// with what it needs, and the application's own commands (New, Open,
// Print Setup, About, Exit, the recent files, the extensions).
// Part of CZarnikEditApp (see zarnikeditapp.h); user-interface thread only.

#include "app/zarnikeditapp.h"

#include "core/commandids.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "filebrowser/filebrowsercommands.h"
#include "online/onlinecommands.h"
#include "online/tutorialbrowser.h"
#include "recorder/recordercommands.h"
#include "recorder/screenrecorder.h"
#include "run/messagewnd.h"
#include "run/runcommands.h"
#include "run/runnermanager.h"
#include "search/findall.h"
#include "search/findinfolder.h"
#include "search/searchcommands.h"
#include "server/servercommands.h"
#include "settings/optiondock.h"
#include "shell/aboutdialog.h"
#include "shell/childframe.h"
#include "shell/docmanager.h"
#include "shell/doctemplate.h"
#include "shell/mainframe.h"
#include "shell/outputwnd.h"
#include "texttools/texttoolscommands.h"
#include "texttools/whitespacetransforms.h"

#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrinter>

// InitInstance calls this right after it has made the document manager and the main frame. Both
// must exist by then: the panes are taken from m_mainFrame here without a null check, and some
// handlers use m_docManager the same way when they run.
void CZarnikEditApp::installCommands()
{
  // Looked up each time a command asks, not once at installation, so a command acts on the view
  // that is active when it runs. The result is null when the frame is gone or no editor view is
  // active.
  const auto activeView = [this]() -> CZarnikEditView * {
    return m_mainFrame ? m_mainFrame->GetActiveEditorView() : nullptr;
  };
  registerApplicationCommands();
  CZarnikEditView::installCommands(m_commands, activeView);
  RunCommands::install(m_commands, activeView, [this](const QString &path) { m_docManager->OpenPathInEditor(path); });
  // Lines typed into the console go to the running process.
  if (auto *output = qobject_cast<COutputWnd *>(m_mainFrame->outputPane()))
    output->console()->setRunnerInput([](int message, const QString &text) { return PostToRunner(message, 0, text); });
  // The last argument refreshes the server values in the options pane. The pane is found again on
  // each call, and nothing happens when the frame is gone or the pane is of another type.
  ServerCommands::installHandlers(m_commands, activeView, [this] {
    if (auto *options = m_mainFrame ? qobject_cast<COptionDock *>(m_mainFrame->optionsPane()) : nullptr)
      options->refreshServerValues();
  });
  WhitespaceTransforms::registerCommands(m_commands, activeView);
  TextToolsCommands::install(m_commands, activeView);
  ProjectCommands::install(m_commands, projectHooks());
  // Later calls get the same window. m_tutorials keeps ownership and the caller only borrows the
  // pointer, which ends when ExitInstance resets it.
  OnlineCommands::install(m_commands, [this] {
    if (!m_tutorials)
      m_tutorials = std::make_unique<CTutorialBrowser>();
    return m_tutorials.get();
  });
  FileBrowserCommands::install(m_commands, m_mainFrame->fileBrowserPane(), fileBrowserHooks());
  // The guard covers the connection too: a second pass through here neither replaces the recorder
  // nor connects its signal twice. With the frame as context object, the connection ends when the
  // frame is deleted.
  if (!m_recorder) {
    m_recorder = std::make_unique<CScreenRecorder>();
    // Ctrl+Q works only while its action is enabled: follow at once, not at the next tick.
    connect(m_recorder.get(), &CScreenRecorder::recordingChanged, m_mainFrame, [this] {
      m_mainFrame->UpdateCommandStates();
    });
  }
  // Takes the recorder by reference, so it must come after the block that makes it.
  RecorderCommands::install(m_commands, *m_recorder);
  installFindInFolder();
}

void CZarnikEditApp::installFindInFolder()
{
  if (!m_findInFolder)
    m_findInFolder = std::make_unique<CFindInFolder>();
  CFindInFolder *search = m_findInFolder.get();
  // Null when there is no frame or its output pane is of another type. The search then gets no
  // results window, and the show handler below does nothing.
  auto *output = m_mainFrame ? qobject_cast<COutputWnd *>(m_mainFrame->outputPane()) : nullptr;
  search->setResultsWindow(output ? output->findResults() : nullptr);
  search->setShowResultsHandler([output] {
    if (output) {
      output->showPane();
      output->setActiveTab(COutputWnd::FindResultsTab);
    }
  });
  // Open documents are searched in the text their editors hold: the host's
  // shadow of the page, copied here and joined on the search's thread.
  search->setDocumentsProvider([this] {
    QList<FolderSearchDocument> documents;
    if (!m_docManager)
      return documents;
    // Only documents with a loaded editor and a file path are listed; an untitled document is left
    // out.
    for (CZarnikEditView *view : m_docManager->editorViews()) {
      CCodeEditor *editor = view->GetEditor();
      if (!editor || !editor->isLoaded() || editor->GetFilePath().isEmpty())
        continue;
      // The closure keeps this snapshot, so the text is joined from the state at this moment.
      // Lines "a" and "b" become "a\nb", with no newline added at the end.
      const CCodeEditor::ShadowSnapshot snapshot = editor->shadowSnapshot();
      documents.append({editor->uniqueDocId(), editor->GetFilePath(),
                        [snapshot] { return snapshot.content.join(QStringLiteral("\n")).toUtf8(); }});
    }
    return documents;
  });
  // A result from a document that is still open is shown there. When the id is not positive, or
  // its document has closed since the search, the path is opened instead. That route adds one to
  // the column: a hit at column 0 requests column 1, while GoToResult takes the 0 as it is.
  search->setResultOpener([this](int uniqueDocId, const QString &path, int line, int column) {
    if (uniqueDocId > 0 && CZarnikEditDoc::findByUniqueId(uniqueDocId)) {
      CFindAll::instance()->GoToResult(uniqueDocId, line, column);
      return;
    }
    OpenRequests({OpenRequest{path, line, column + 1}});
  });
  // The folder of the active document: /home/a/x.php gives /home/a. Empty when there is no view or
  // editor, or the document has no path yet.
  const auto activeFolder = [this]() -> QString {
    CZarnikEditView *view = m_mainFrame ? m_mainFrame->GetActiveEditorView() : nullptr;
    const QString path = view && view->GetEditor() ? view->GetEditor()->GetFilePath() : QString();
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
  };
  SearchCommands::install(m_commands, search, {activeFolder, [this]() -> QWidget * { return m_mainFrame; }});
}

FileBrowserHooks CZarnikEditApp::fileBrowserHooks()
{
  FileBrowserHooks hooks;
  hooks.openInEditor = [this](const QString &path) { m_docManager->OpenPathInEditor(path); };
  // Builds a fresh list on each call, pairing each source document's current path with the
  // callback that moves it to a new one. Documents of other types are skipped.
  hooks.openDocuments = [this] {
    QList<OpenDocumentRef> documents;
    if (!m_docManager)
      return documents;
    for (QObject *document : m_docManager->documents()) {
      auto *doc = qobject_cast<CZarnikEditDoc *>(document);
      if (!doc)
        continue;
      // The callback may run after the document has closed; the guard is then null and the rename
      // is ignored.
      QPointer<CZarnikEditDoc> guard(doc);
      documents.append({doc->pathName(), [this, guard](const QString &newPath) {
                          if (!guard)
                            return;
                          // The document follows the new name, and so does the recent-file list.
                          guard->FollowRename(newPath);
                          // Reads the path back from the document, so this must stay after
                          // FollowRename.
                          if (m_docManager)
                            m_docManager->AddToRecentFileList(guard->pathName());
                        }});
    }
    return documents;
  };
  return hooks;
}

void CZarnikEditApp::registerApplicationCommands()
{
  using H = CommandRegistry::Handler;
  m_commands.add(CommandId::New, H{[this](int) { OnFileNew(); }, {}, {}});
  m_commands.add(CommandId::Open, H{[this](int) { OnFileOpen(); }, {}, {}});
  m_commands.add(CommandId::PrintSetup, H{[this](int) { OnFilePrintSetup(); }, {}, {}});
  m_commands.add(CommandId::About, H{[this](int) { OnAppAbout(); }, {}, {}});
  // Exit closes the main window instead of quitting the event loop, so the frame's close handling
  // runs first and can still refuse.
  m_commands.add(CommandId::AppExit, H{[this](int) {
                                         if (m_mainFrame)
                                           m_mainFrame->close();
                                       },
                                       {}, {}});
  // One handler serves the whole range, and the offset from the first id is the list index:
  // RecentFileFirst + 3 opens entry 3, the fourth file.
  m_commands.addRange(CommandId::RecentFileFirst, CommandId::RecentFileLast, H{[this](int id) {
                                                                                 openRecentFile(id - CommandId::RecentFileFirst);
                                                                               },
                                                                               {}, {}});
  // Unlike the recent files, extensions receive the full command id, not an offset.
  m_commands.addRange(CommandId::PluginFirst, CommandId::PluginLast, H{[this](int id) { m_plugins.onCommand(id); }, {}, {}});
}

ProjectCommands::Hooks CZarnikEditApp::projectHooks()
{
  ProjectCommands::Hooks hooks;
  // The project template is looked up at each use; null without a document manager, which the
  // hooks below check for.
  const auto projectTemplate = [this]() -> CMultiDocTemplateEx * {
    return m_docManager ? m_docManager->templateById(MenuId::Projects) : nullptr;
  };
  // The first open project document, or null when none is open, since value(0) on an empty list
  // yields null.
  hooks.openProject = [projectTemplate]() -> QObject * {
    CMultiDocTemplateEx *projects = projectTemplate();
    return projects ? projects->documents().value(0) : nullptr;
  };
  // The empty path stands for a document without a file. The callback puts the new child frame
  // into the main frame, hence the check for both before starting.
  hooks.newProject = [this, projectTemplate]() -> QObject * {
    CMultiDocTemplateEx *projects = projectTemplate();
    if (!projects || !m_mainFrame)
      return nullptr;
    return projects->OpenDocumentFile(QString(), [this](CChildFrame *frame) { m_mainFrame->AddChildFrame(frame); });
  };
  hooks.activate = [this, projectTemplate](QObject *project) {
    CMultiDocTemplateEx *projects = projectTemplate();
    if (projects && m_mainFrame)
      m_mainFrame->ActivateFrameOf(projects->frameOf(project));
  };
  return hooks;
}

bool CZarnikEditApp::OnCommand(int id)
{
  return m_commands.run(id);
}

void CZarnikEditApp::openRecentFile(int index)
{
  if (!m_docManager)
    return;
  // An index past the end of the list yields an empty path, so a command id without an entry does
  // nothing.
  const QString path = m_docManager->recentFiles().files().value(index);
  // An entry that no longer opens leaves the list.
  if (!path.isEmpty() && !m_docManager->OpenPathInEditor(path))
    m_docManager->recentFiles().remove(index);
}

void CZarnikEditApp::OnFileNew()
{
  if (m_docManager)
    m_docManager->OnFileNew();
}

void CZarnikEditApp::OnFileOpen()
{
  // Each chosen file is opened on its own; one that fails does not stop the rest.
  const QStringList paths = CDocManagerEx::PromptOpenFiles(m_mainFrame);
  for (const QString &path : paths)
    OpenDocumentFile(path);
}

void CZarnikEditApp::OnFilePrintSetup()
{
  // The printer is made on first use and kept, so the page settings chosen in one dialog are still
  // there when the next one opens.
  if (!m_printer)
    m_printer = std::make_unique<QPrinter>();
  QPageSetupDialog dialog(m_printer.get(), m_mainFrame);
  dialog.exec();
}

void CZarnikEditApp::OnAppAbout()
{
  CAboutDlg dialog(m_mainFrame);
  dialog.exec();
}
