#include "app/zarnikeditapp.h"

#include "app/directrendering.h"
#include "app/projecttemplate.h"
#include "app/singleinstance.h"
#include "app/sourcetemplate.h"
#include "core/engineflags.h"
#include "core/commandids.h"
#include "core/appevents.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "monitor/filechangemonitor.h"
#include "online/helppages.h"
#include "online/onlinecommands.h"
#include "online/tutorialbrowser.h"
#include "online/updatecheck.h"
#include "projects/projectcommands.h"
#include "recorder/recordercommands.h"
#include "recorder/screenrecorder.h"
#include "filebrowser/filebrowsercommands.h"
#include "filebrowser/filebrowserdockpane.h"
#include "filebrowser/filetreewnd.h"
#include "filebrowser/fileoperations.h"
#include "core/rawfilename.h"
#include "journal/crashjournal.h"
#include "core/editorscripts.h"
#include "run/languagespecificconfigmanager.h"
#include "run/messagewnd.h"
#include "run/runcommands.h"
#include "run/runnermanager.h"
#include "run/shellthread.h"
#include "search/findall.h"
#include "search/findinfolder.h"
#include "search/searchcommands.h"
#include "server/livepreview.h"
#include "server/servercommands.h"
#include "server/servermanager.h"
#include "server/previewwindow.h"
#include "settings/optiondock.h"
#include "shell/aboutdialog.h"
#include "shell/childframe.h"
#include "shell/docmanager.h"
#include "shell/doctemplate.h"
#include "shell/mainframe.h"
#include "shell/outputwnd.h"
#include "ui/messagebox.h"
#include "ui/promptframes.h"
#include "texttools/texttoolscommands.h"
#include "texttools/whitespacetransforms.h"
#include "ui/visualmanagerex.h"

#include <QCommandLineParser>
#include <QDir>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <memory>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QTimer>
#include <QToolBar>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<bool(const QString &)> g_ignoreChange;

// Same file, by identity rather than by spelling.
bool sameFile(const QString &a, const QString &b)
{
  struct stat sa {};
  struct stat sb {};
  if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
    return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// --help and --version need no display: they are answered before the
// application (and its window system) starts.
bool asksOnlyForInformation(int argc, char **argv)
{
  for (int i = 1; i < argc; ++i) {
    const QByteArray arg(argv[i]);
    if (arg == "--")
      return false;
    if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-?" || arg == "-v" || arg == "--version")
      return true;
  }
  return false;
}

void setApplicationIdentity()
{
  QCoreApplication::setOrganizationName(QString::fromLatin1(AppSettings::Organisation));
  // The application name ("Zarnik") serves as the display name too. Set as
  // a display name, Qt would append " — Zarnik" to every window title that
  // does not end in it ("Zarnik - Tutorials" among them).
  QCoreApplication::setApplicationName(QString::fromLatin1(AppSettings::Application));
  QCoreApplication::setApplicationVersion(QStringLiteral("1.1.0"));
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

CZarnikEditDoc *asSourceDocument(QObject *document)
{
  return qobject_cast<CZarnikEditDoc *>(document);
}

} // namespace

CZarnikEditApp::CZarnikEditApp(int &argc, char **argv)
  : QApplication(argc, argv)
{
  setApplicationIdentity();
  // The desktop entry's id: the window belongs to the installed launcher.
  setDesktopFileName(QStringLiteral(ZARNIK_APP_ID));
  // Before any web view: the engine takes schemes only until it starts.
  HelpPages::registerScheme();
}

CZarnikEditApp::~CZarnikEditApp()
{
  CZarnikEditDoc::setFileMonitorHooks({});
  m_fileMonitor.reset();
  delete m_mainFrame;
  delete m_docManager;
  delete m_serverManager;
}

// Without a graphics processor, OpenGL is drawn by the processor itself, and
// every frame of a web view (a caret's blink) repaints the whole window that
// way: the engine's software compositing costs a fraction of it. Read before
// the first web view is made.
void CZarnikEditApp::useSoftwareSceneWithoutGpu()
{
  if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
    return;
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  bool software = !context.create() || !context.makeCurrent(&surface);
  if (!software) {
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QByteArray renderer = QByteArray(name ? name : "").toLower();
    software = renderer.isEmpty() || renderer.contains("llvmpipe") || renderer.contains("softpipe")
               || renderer.contains("swrast") || renderer.contains("swiftshader");
    context.doneCurrent();
  }
  if (software)
    qputenv("QT_QUICK_BACKEND", "software");
}

CZarnikEditApp *CZarnikEditApp::instance()
{
  return qobject_cast<CZarnikEditApp *>(QCoreApplication::instance());
}

void CZarnikEditApp::describeCommandLine(QCommandLineParser &parser)
{
  parser.setApplicationDescription(
    QStringLiteral("Zarnik: a source-code editor and web-development workbench.\n"
                   "Opens each FILE as a document, at LINE and COLUMN when given;\n"
                   "a FOLDER opens in the file browser. Without files the previous\n"
                   "session comes back. A running Zarnik opens them in its window."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("files"),
                               QStringLiteral("Files or folders; FILE:LINE, FILE:LINE:COLUMN or +LINE FILE "
                                              "open the file at that place."),
                               QStringLiteral("[[+LINE] FILE[:LINE[:COLUMN]] | FOLDER ...]"));
}


int CZarnikEditApp::run(int argc, char **argv)
{
  if (asksOnlyForInformation(argc, argv)) {
    QCoreApplication info(argc, argv);
    setApplicationIdentity();
    QCommandLineParser parser;
    describeCommandLine(parser);
    parser.process(info); // prints and exits
    return 0;
  }

  AvoidSoftwareOpenGL();
  PrepareWebEngineFlags();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  CZarnikEditApp app(argc, argv);
  QCommandLineParser parser;
  describeCommandLine(parser);
  parser.process(app); // an unknown option ends the program with a message
  QStringList arguments = parser.positionalArguments();
  QList<QByteArray> rawArguments;
  for (int i = 1; i < argc; ++i)
    rawArguments << QByteArray(argv[i]);
  const QList<QByteArray> inexact = TakeInexactArguments(rawArguments, &arguments);

  // The first step: one instance per user. A later one hands its requests
  // over and ends before it makes any window.
  app.m_single = new CSingleInstance(&app);
  if (app.m_single->claim() == CSingleInstance::Role::Second) {
    // Asked here: the first instance could not reach these files either.
    arguments += app.OfferInexactPaths(inexact);
    app.m_single->handOver(CommandLine::ParseOpenArguments(arguments, QDir::currentPath()));
    return 0;
  }
  useSoftwareSceneWithoutGpu();
  DrawFocusedFramesPromptly();

  if (!app.InitInstance(arguments)) {
    app.ExitInstance();
    return 1;
  }
  if (!inexact.isEmpty())
    QTimer::singleShot(0, &app, [&app, inexact] { app.OfferInexactPaths(inexact); });
  const int code = app.exec();
  // From here on the program must end within a few seconds whatever a
  // script or a library thread does: a process left behind would keep the
  // instance lock, and every later start would hand over to it.
  armExitWatchdog(app.m_single, code);
  app.ExitInstance();
  return code;
}

void CZarnikEditApp::armExitWatchdog(CSingleInstance *single, int code)
{
  std::vector<std::string> lockPaths;
  if (single) {
    for (const QString &path : single->ownedFiles())
      lockPaths.push_back(QFile::encodeName(path).toStdString());
  }
  std::thread([lockPaths, code] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ExitWatchdogMs));
    // Still here: release the instance lock by hand and end at once.
    for (const std::string &path : lockPaths)
      ::unlink(path.c_str());
    static const char message[] = "zarnik-edit: exit took too long; ending the process\n";
    const ssize_t ignored = ::write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
    ::_exit(code);
  }).detach();
}

QList<QByteArray> CZarnikEditApp::TakeInexactArguments(const QList<QByteArray> &rawArguments, QStringList *arguments)
{
  QList<QByteArray> paths;
  for (const QByteArray &raw : rawArguments) {
    if (raw.startsWith('-') || RawFileName::isExact(raw))
      continue;
    const QByteArray path = raw.startsWith('/') ? raw : QFile::encodeName(QDir::currentPath()) + '/' + raw;
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
      continue; // nothing there: told as missing, by its text
    arguments->removeOne(QFile::decodeName(raw));
    paths << path;
  }
  return paths;
}

QStringList CZarnikEditApp::OfferInexactPaths(const QList<QByteArray> &paths)
{
  QStringList renamed;
  for (const QByteArray &path : paths) {
    const QString now = FileOperations::OfferRenameOfInexactName(path);
    if (now.isEmpty())
      continue;
    renamed << now;
    if (m_mainFrame)
      OpenDocumentFile(now);
  }
  return renamed;
}

bool CZarnikEditApp::InitInstance(const QStringList &arguments)
{
  // A document's editor page is made when the document is first shown.
  CCodeEditor::setPagesOnDemand(true);
  const QList<OpenRequest> requests = CommandLine::ParseOpenArguments(arguments, QDir::currentPath());
  // The profile's recent-file list (10 entries) is read with the document manager.
  if (!m_docManager) {
    m_docManager = new CDocManagerEx;
    m_docManager->recentFiles().load();
    registerTemplates();
    wireServices();
  }
  if (!m_serverManager)
    m_serverManager = new CServerManager;

  if (!qobject_cast<CVisualManagerEx *>(style()))
    CVisualManagerEx::install(this);
  setWindowIcon(ZarnikAppIcon());

  if (!m_mainFrame) {
    m_mainFrame = new CMainFrame(m_docManager, &m_commands);
    installCommands();
  }

  const bool asksForFiles = std::any_of(requests.begin(), requests.end(), [](const OpenRequest &r) {
    const CommandLine::PathKind kind = CommandLine::Probe(r.path);
    return kind == CommandLine::PathKind::File || kind == CommandLine::PathKind::Missing;
  });
  // The window and its panes as they were; without a file to open, the
  // previous session's documents too. Folders and refused files are taken
  // up after it.
  bool any = m_mainFrame->RestoreWindowLayout(!asksForFiles);
  if (OpenRequests(requests) > 0)
    any = true;
  else if (asksForFiles)
    return false;
  // Unsaved work of an instance that died comes back whatever was asked.
  if (m_journal && !m_journalRestored) {
    m_journalRestored = true;
    any = m_journal->restoreDeadInstances() > 0 || any;
  }
  // The previous session or the journal, else one new source document.
  if (!any)
    m_docManager->OnFileNew();

  m_mainFrame->show();
  m_mainFrame->raise();
  // Typing goes to the document at once: without a window manager (or with
  // one that waits to be asked) the window would not get the keyboard.
  m_mainFrame->activateWindow();
  m_mainFrame->FocusActiveView();

  // Requests of later instances, including those that came during start-up.
  if (m_single) {
    connect(m_single, &CSingleInstance::requestReceived, this, &CZarnikEditApp::onInstanceRequest, Qt::UniqueConnection);
    m_single->setReady(true);
    for (const QList<OpenRequest> &pending : m_single->takePending())
      onInstanceRequest(pending);
  }

  // In the background, once the window is up; start-up does not wait for it.
  CUpdateCheck::announceNewVersion(m_mainFrame);
  return true;
}

void CZarnikEditApp::ExitInstance()
{
  if (m_journal)
    m_journal->shutdown();
  // Documents outlive this (the manager is deleted last); they must not
  // reach a monitor that is gone.
  CZarnikEditDoc::setFileMonitorHooks({});
  m_fileMonitor.reset();
  m_plugins.release();
  // The server's stop (ending its CGI scripts) runs while the runners end.
  if (m_serverManager)
    m_serverManager->StopServer();
  CRunnerManager::instance()->Shutdown();
  // A recording still running is stopped, so that its file is finalized.
  if (m_recorder)
    m_recorder->Shutdown();
  delete m_serverManager;
  m_serverManager = nullptr;
  m_tutorials.reset();
}

void CZarnikEditApp::registerTemplates()
{
  CMultiDocTemplateEx *sourceTemplate = CreateSourceDocTemplate();
  m_docManager->AddDocTemplate(sourceTemplate);
  // A save under a new name puts the file on the recent-file list; the
  // crash journal follows every source document until its window closes.
  connect(sourceTemplate, &CMultiDocTemplateEx::documentAdded, this, [this](QObject *document) {
    if (auto *doc = asSourceDocument(document)) {
      if (m_journal)
        m_journal->track(doc);
      connect(doc, &CZarnikEditDoc::documentSaved, this, [this](const QString &path) {
        if (m_docManager)
          m_docManager->AddToRecentFileList(path);
      });
    }
  });
  connect(sourceTemplate, &CMultiDocTemplateEx::documentRemoved, this, [this](QObject *document) {
    if (auto *doc = asSourceDocument(document); doc && m_journal)
      m_journal->forget(doc);
  });
  m_docManager->AddDocTemplate(CreateProjectDocTemplate());
}

void CZarnikEditApp::startJournal()
{
  auto journal = std::make_unique<CCrashJournal>();
  CCrashJournal::Hooks hooks;
  hooks.openFile = [this](const QString &path) -> CZarnikEditDoc * {
    return m_docManager ? asSourceDocument(m_docManager->OpenDocumentFile(path, false)) : nullptr;
  };
  hooks.newDocument = [this]() -> CZarnikEditDoc * {
    return m_docManager ? asSourceDocument(m_docManager->OnFileNew()) : nullptr;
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

void CZarnikEditApp::installCommands()
{
  const auto activeView = [this]() -> CZarnikEditView * {
    return m_mainFrame ? m_mainFrame->GetActiveEditorView() : nullptr;
  };
  registerApplicationCommands();
  CZarnikEditView::installCommands(m_commands, activeView);
  RunCommands::install(m_commands, activeView, [](const QString &path) { OpenPathInEditor(path); });
  ServerCommands::installHandlers(m_commands, activeView, [this] {
    if (auto *options = m_mainFrame ? qobject_cast<COptionDock *>(m_mainFrame->optionsPane()) : nullptr)
      options->refreshServerValues();
  });
  WhitespaceTransforms::registerCommands(m_commands, activeView);
  TextToolsCommands::install(m_commands, activeView);
  ProjectCommands::install(m_commands, projectHooks());
  OnlineCommands::install(m_commands, [this] {
    if (!m_tutorials)
      m_tutorials = std::make_unique<CTutorialBrowser>();
    return m_tutorials.get();
  });
  FileBrowserCommands::install(m_commands, m_mainFrame->fileBrowserPane(), fileBrowserHooks());
  if (!m_recorder) {
    m_recorder = std::make_unique<CScreenRecorder>();
    // Ctrl+Q works only while its action is enabled: follow at once, not at the next tick.
    connect(m_recorder.get(), &CScreenRecorder::recordingChanged, m_mainFrame, [this] {
      m_mainFrame->UpdateCommandStates();
    });
  }
  RecorderCommands::install(m_commands, *m_recorder);
  installFindInFolder();
}

void CZarnikEditApp::installFindInFolder()
{
  if (!m_findInFolder)
    m_findInFolder = std::make_unique<CFindInFolder>();
  CFindInFolder *search = m_findInFolder.get();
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
    for (CZarnikEditView *view : m_docManager->editorViews()) {
      CCodeEditor *editor = view->GetEditor();
      if (!editor || !editor->isLoaded() || editor->GetFilePath().isEmpty())
        continue;
      const CCodeEditor::ShadowSnapshot snapshot = editor->shadowSnapshot();
      documents.append({editor->uniqueDocId(), editor->GetFilePath(),
                        [snapshot] { return snapshot.content.join(QStringLiteral("\n")).toUtf8(); }});
    }
    return documents;
  });
  search->setResultOpener([this](int uniqueDocId, const QString &path, int line, int column) {
    if (uniqueDocId > 0 && CZarnikEditDoc::findByUniqueId(uniqueDocId)) {
      CFindAll::instance()->GoToResult(uniqueDocId, line, column);
      return;
    }
    OpenRequests({OpenRequest{path, line, column + 1}});
  });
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
  hooks.openInEditor = [](const QString &path) { OpenPathInEditor(path); };
  hooks.openDocuments = [this] {
    QList<OpenDocumentRef> documents;
    if (!m_docManager)
      return documents;
    for (QObject *document : m_docManager->documents()) {
      auto *doc = qobject_cast<CZarnikEditDoc *>(document);
      if (!doc)
        continue;
      QPointer<CZarnikEditDoc> guard(doc);
      documents.append({doc->pathName(), [this, guard](const QString &newPath) {
                          if (!guard)
                            return;
                          // The document follows the new name, and so does the recent-file list.
                          guard->FollowRename(newPath);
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
  m_commands.add(CommandId::AppExit, H{[this](int) {
                                         if (m_mainFrame)
                                           m_mainFrame->close();
                                       },
                                       {}, {}});
  m_commands.addRange(CommandId::RecentFileFirst, CommandId::RecentFileLast, H{[this](int id) {
                                                                                 openRecentFile(id - CommandId::RecentFileFirst);
                                                                               },
                                                                               {}, {}});
  m_commands.addRange(CommandId::PluginFirst, CommandId::PluginLast, H{[this](int id) { m_plugins.onCommand(id); }, {}, {}});
}

ProjectCommands::Hooks CZarnikEditApp::projectHooks()
{
  ProjectCommands::Hooks hooks;
  const auto projectTemplate = [this]() -> CMultiDocTemplateEx * {
    return m_docManager ? m_docManager->templateById(MenuId::Projects) : nullptr;
  };
  hooks.openProject = [projectTemplate]() -> QObject * {
    CMultiDocTemplateEx *projects = projectTemplate();
    return projects ? projects->documents().value(0) : nullptr;
  };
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
  hooks.openFile = [](const QString &path) { OpenPathInEditor(path); };
  return hooks;
}

void CZarnikEditApp::wireServices()
{
  CZarnikEditDoc::setRuntimeConfigLoader([](CZarnikEditDoc *document, const QString &key) {
    CZarnikEditView *view = document ? document->view() : nullptr;
    CLanguageSpecificConfigManager().LoadRuntimeConfig(key, view ? &view->runSettings : nullptr);
  });
  CZarnikEditView::setLanguageShownHook([this](const QString &languageName) {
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
  });
  startJournal();
  // The file change monitor: documents add their folders, and our own
  // writes are not reported as changes.
  m_fileMonitor = std::make_unique<CFileChangeMonitor>(this);
  CFileChangeMonitor *monitor = m_fileMonitor.get();
  CZarnikEditDoc::setFileMonitorHooks({
    [monitor](const QString &path) { monitor->WatchFolderOf(path); },
    [monitor](const QString &path) { monitor->ignoreNextChange(path); },
    [monitor](const QString &path) { monitor->cancelIgnore(path); },
    [monitor](const QString &path) {
      monitor->markSeen(path);
      // Every write of ours (Save, Save All, Save Copy As) reloads the preview.
      CLivePreview::instance()->documentSaved(path);
    },
  });
  CLivePreview::instance()->setSavesUnderWay([] {
    const QList<CZarnikEditDoc *> documents = CZarnikEditDoc::allDocuments();
    return std::any_of(documents.begin(), documents.end(), [](const CZarnikEditDoc *doc) { return doc->isSaving(); });
  });

  // Find all and replace all visit the open editors in document order.
  CFindAll *findAll = CFindAll::instance();
  findAll->setOpenEditorsProvider([this] {
    QList<CCodeEditor *> editors;
    if (m_docManager) {
      for (CZarnikEditView *view : m_docManager->editorViews())
        if (view->GetEditor())
          editors.append(view->GetEditor());
    }
    return editors;
  });
  findAll->setActivateDocumentHandler([this](int uniqueDocId) -> CCodeEditor * {
    CZarnikEditDoc *doc = CZarnikEditDoc::findByUniqueId(uniqueDocId);
    if (!doc || !doc->view())
      return nullptr;
    if (m_mainFrame)
      m_mainFrame->ActivateFrameOf(doc->view());
    return doc->view()->GetEditor();
  });

  // Lines typed into the console go to the running process.
  CMessageWnd::setRunnerInput([](int message, const QString &text) { return PostToRunner(message, 0, text); });
}

QObject *CZarnikEditApp::OpenDocumentFile(const QString &path)
{
  return OpenPathInEditor(path);
}

int CZarnikEditApp::OpenRequests(const QList<OpenRequest> &requests)
{
  int opened = 0;
  for (const OpenRequest &request : requests) {
    if (CommandLine::Probe(request.path) == CommandLine::PathKind::Folder) {
      if (CFileBrowserDockPane *pane = m_mainFrame ? m_mainFrame->fileBrowserPane() : nullptr) {
        m_mainFrame->ShowPane(pane, false);
        if (pane->tree()->LoadTree(request.path) && pane->tree()->topLevelItem(0))
          pane->tree()->topLevelItem(0)->setExpanded(true);
      }
      continue;
    }
    // Special files are refused by the document manager.
    auto *doc = qobject_cast<CZarnikEditDoc *>(OpenDocumentFile(request.path));
    if (!doc)
      continue;
    ++opened;
    if (request.line <= 0 || !doc->editor())
      continue;
    // The place is set once the page shows the text, and is on screen: a
    // page scrolled while hidden (behind another tab, or before the window
    // showed) comes forward scrolled elsewhere.
    CCodeEditor *editor = doc->editor();
    const int line = request.line;
    const int column = qMax(0, request.column - 1); // the page counts columns from 0
    const auto go = [editor, line, column] {
      editor->GoToLine(line, column);
      if (!editor->isVisible())
        editor->PostScript(EditorScripts::revealCursorWhenShown());
    };
    if (editor->isLoaded()) {
      go();
    } else {
      auto once = std::make_shared<QMetaObject::Connection>();
      *once = connect(editor, &CCodeEditor::loadFinishedSequence, editor, [go, once] {
        QObject::disconnect(*once);
        go();
      });
    }
  }
  return opened;
}

void CZarnikEditApp::onInstanceRequest(const QList<OpenRequest> &requests)
{
  if (!m_mainFrame)
    return;
  m_mainFrame->OnOpenFromOtherInstance(QString()); // to the front
  OpenRequests(requests);
  m_mainFrame->FocusActiveView();
}

bool CZarnikEditApp::OnCommand(int id)
{
  return m_commands.run(id);
}

void CZarnikEditApp::openRecentFile(int index)
{
  if (!m_docManager)
    return;
  const QString path = m_docManager->recentFiles().files().value(index);
  // An entry that no longer opens leaves the list.
  if (!path.isEmpty() && !OpenPathInEditor(path))
    m_docManager->recentFiles().remove(index);
}

void CZarnikEditApp::OnFileNew()
{
  if (m_docManager)
    m_docManager->OnFileNew();
}

void CZarnikEditApp::OnFileOpen()
{
  const QStringList paths = CDocManagerEx::PromptOpenFiles(m_mainFrame);
  for (const QString &path : paths)
    OpenDocumentFile(path);
}

void CZarnikEditApp::OnFilePrintSetup()
{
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
  const bool ignore = g_ignoreChange ? g_ignoreChange(path) : m_fileMonitor->isAsLastSeen(path);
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
        CZarnikEditDoc *doc = asSourceDocument(document);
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
      documents.append(asSourceDocument(document));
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
  g_ignoreChange = std::move(ignoreChange);
}

bool CZarnikEditApp::event(QEvent *event)
{
  switch (int(event->type())) {
  case MSG_SHELL_OUTPUT:
  case MSG_SHELL_COMPLETED:
    // The console shows the text only while it exists; the event, and its
    // text with it, is deleted by Qt after delivery in every case.
    CRunnerManager::handleAppEvent(event);
    return true;
  case MSG_FILE_CHANGED:
    // Noted now; the question comes once no dialog is open.
    if (auto *e = dynamic_cast<AppTextEvent *>(event))
      OnFileChanged(e->text());
    return true;
  case MSG_PLUGIN_SET_TEXT:
    if (auto *e = dynamic_cast<AppTextEvent *>(event)) {
      if (CZarnikEditDoc *doc = CZarnikEditDoc::findByUniqueId(e->code())) {
        if (CCodeEditor *editor = doc->editor())
          editor->SetText(e->text()); // in order with everything else sent to the page
      }
    }
    return true;
  case MSG_PLUGIN_APPEND_TEXT:
    if (auto *e = dynamic_cast<AppTextEvent *>(event)) {
      if (CZarnikEditDoc *doc = CZarnikEditDoc::findByUniqueId(e->code())) {
        if (CCodeEditor *editor = doc->editor())
          editor->AppendText(e->text());
      }
    }
    return true;
  default:
    return QApplication::event(event);
  }
}
