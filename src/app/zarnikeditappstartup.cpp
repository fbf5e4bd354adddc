// The application's start and end: the command line (--help and --version
// answered without a display), the single-instance check, the drawing
// choices made before the first web view, InitInstance's order (document
// manager, services, style, main frame, commands, session, journal,
// window), ExitInstance's order and the exit watchdog.
// Part of CZarnikEditApp (see zarnikeditapp.h); user-interface thread,
// except the watchdog's own thread.

#include "app/zarnikeditapp.h"

#include "app/directrendering.h"
#include "app/singleinstance.h"
#include "core/commandline.h"
#include "core/engineflags.h"
#include "core/rawfilename.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "filebrowser/fileoperations.h"
#include "journal/crashjournal.h"
#include "monitor/filechangemonitor.h"
#include "online/helppages.h"
#include "online/tutorialbrowser.h"
#include "online/updatecheck.h"
#include "recorder/screenrecorder.h"
#include "run/runnermanager.h"
#include "search/findall.h"
#include "search/findinfolder.h"
#include "server/servermanager.h"
#include "shell/aboutdialog.h"
#include "shell/docmanager.h"
#include "shell/mainframe.h"
#include "ui/promptframes.h"
#include "ui/visualmanagerex.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPrinter>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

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
  m_documentServices.monitor = {};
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
    m_mainFrame = new CMainFrame(m_docManager, &m_commands, CFindAll::instance());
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
  m_documentServices.monitor = {};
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
