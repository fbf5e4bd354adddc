#include "app/zarnikeditapp.h"

#include "app/singleinstance.h"
#include "app/sourcetemplate.h"
#include "core/commandids.h"
#include "core/appevents.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "filebrowser/filebrowsercommands.h"
#include "filebrowser/filebrowserdockpane.h"
#include "run/languagespecificconfigmanager.h"
#include "run/messagewnd.h"
#include "run/runcommands.h"
#include "run/runnermanager.h"
#include "run/shellthread.h"
#include "search/findall.h"
#include "server/servercommands.h"
#include "server/servermanager.h"
#include "server/previewwindow.h"
#include "settings/optiondock.h"
#include "shell/aboutdialog.h"
#include "shell/childframe.h"
#include "shell/docmanager.h"
#include "shell/doctemplate.h"
#include "shell/mainframe.h"
#include "ui/messagebox.h"
#include "texttools/whitespacetransforms.h"
#include "ui/visualmanagerex.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>

#include <sys/stat.h>

namespace {

std::function<bool()> g_takeIgnoreNext;
CZarnikEditApp::UpdateCheck g_updateCheck;
std::function<void()> g_helpHandler;

// Same file, by identity rather than by spelling.
bool sameFile(const QString &a, const QString &b)
{
  struct stat sa {};
  struct stat sb {};
  if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
    return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

CZarnikEditDoc *asSourceDocument(QObject *document)
{
  return qobject_cast<CZarnikEditDoc *>(document);
}

} // namespace

CZarnikEditApp::CZarnikEditApp(int &argc, char **argv)
  : QApplication(argc, argv)
{
  setOrganizationName(QString::fromLatin1(AppSettings::Organisation));
  setApplicationName(QString::fromLatin1(AppSettings::Application));
  setApplicationDisplayName(QStringLiteral("Zarnik"));
  setApplicationVersion(QStringLiteral("1.1.0"));
  setDesktopFileName(QStringLiteral("TorvaneLabs.ZarnikEdit.AppID.1.1.0"));
}

CZarnikEditApp::~CZarnikEditApp()
{
  delete m_mainFrame;
  delete m_docManager;
  delete m_serverManager;
}

CZarnikEditApp *CZarnikEditApp::instance()
{
  return qobject_cast<CZarnikEditApp *>(QCoreApplication::instance());
}

int CZarnikEditApp::run(int argc, char **argv)
{
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  CZarnikEditApp app(argc, argv);

  QStringList files;
  const QStringList args = QCoreApplication::arguments().mid(1);
  for (const QString &arg : args) {
    if (!arg.startsWith(QLatin1Char('-')))
      files.append(QFileInfo(arg).absoluteFilePath());
  }

  // The first step: one instance per user. A later one hands its file over
  // and ends before it makes any window.
  app.m_single = new CSingleInstance(&app);
  if (app.m_single->claim() == CSingleInstance::Role::Second) {
    app.m_single->handOver(files.value(0));
    return 0;
  }

  if (!app.InitInstance(files)) {
    app.ExitInstance();
    return 1;
  }
  const int code = app.exec();
  app.ExitInstance();
  return code;
}

bool CZarnikEditApp::InitInstance(const QStringList &files)
{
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

  if (files.isEmpty()) {
    // The previous session, else one new source document.
    if (!m_mainFrame->RestoreWindowLayout())
      m_docManager->OnFileNew();
  } else {
    bool any = false;
    for (const QString &file : files)
      any = OpenDocumentFile(file) || any;
    if (!any)
      return false;
  }

  m_mainFrame->show();
  m_mainFrame->raise();

  // Requests of later instances, including those that came during start-up.
  if (m_single) {
    connect(m_single, &CSingleInstance::requestReceived, this, &CZarnikEditApp::onInstanceRequest, Qt::UniqueConnection);
    m_single->setReady(true);
    for (const QString &path : m_single->takePending())
      onInstanceRequest(path);
  }

  // TODO(17): the update check registers itself through setUpdateCheck.
  if (g_updateCheck) {
    g_updateCheck(this, [this](const QString &url) {
      QMessageBox box(QMessageBox::Information, QStringLiteral("Zarnik"), newVersionMessage(url), QMessageBox::Ok, m_mainFrame);
      box.exec();
    });
  }
  return true;
}

void CZarnikEditApp::ExitInstance()
{
  m_plugins.release();
  CRunnerManager::instance()->Shutdown();
  delete m_serverManager;
  m_serverManager = nullptr;
}

QString CZarnikEditApp::newVersionMessage(const QString &downloadUrl)
{
  return QStringLiteral("Zarnik has a new version!\n Please visit ") + downloadUrl + QStringLiteral(" to download it.");
}

void CZarnikEditApp::registerTemplates()
{
  CMultiDocTemplateEx *sourceTemplate = CreateSourceDocTemplate();
  m_docManager->AddDocTemplate(sourceTemplate);
  // A save under a new name puts the file on the recent-file list.
  connect(sourceTemplate, &CMultiDocTemplateEx::documentAdded, this, [this](QObject *document) {
    if (auto *doc = asSourceDocument(document)) {
      connect(doc, &CZarnikEditDoc::documentSaved, this, [this](const QString &path) {
        if (m_docManager)
          m_docManager->AddToRecentFileList(path);
      });
    }
  });
  // TODO(17): template 511 (project documents).
}

void CZarnikEditApp::installCommands()
{
  const auto activeView = [this]() -> CZarnikEditView * {
    return m_mainFrame ? m_mainFrame->GetActiveEditorView() : nullptr;
  };
  registerApplicationCommands();
  CZarnikEditView::installCommands(m_commands, activeView);
  RunCommands::install(m_commands, activeView, [](const QString &path) { OpenPathInEditor(path); });
  ServerCommands::installHandlers(m_commands, activeView);
  WhitespaceTransforms::registerCommands(m_commands, activeView);
  FileBrowserCommands::install(m_commands, m_mainFrame->fileBrowserPane(), fileBrowserHooks());
  // TODO(16): Go to Line, Multi Line Text Insertion and the colour picker.
  // TODO(17): New Project and Help; TODO(18): the screen recorder's.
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
                          // The document's title follows the new name, and so does the recent-file list.
                          guard->setPathName(newPath);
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

void CZarnikEditApp::wireServices()
{
  CZarnikEditDoc::setRuntimeConfigLoader([](CZarnikEditDoc *document, const QString &key) {
    CZarnikEditView *view = document ? document->view() : nullptr;
    CLanguageSpecificConfigManager().LoadRuntimeConfig(key, view ? &view->runSettings : nullptr);
  });
  CZarnikEditView::setLanguageShownHook([this](const QString &languageName) {
    if (m_mainFrame) {
      if (auto *options = qobject_cast<COptionDock *>(m_mainFrame->optionsPane()))
        options->ShowLanguage(languageName);
    }
  });
  // TODO(15): the file change monitor sets CZarnikEditDoc::setFileMonitorHooks
  // and setIgnoreNextChangeHook.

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

  // Characters typed into the console go to the running process.
  CMessageWnd::setRunnerInput([](uint charCode, int) { PostToRunner(RunnerMessage::Char, charCode); });
}

QObject *CZarnikEditApp::OpenDocumentFile(const QString &path)
{
  return OpenPathInEditor(path);
}

void CZarnikEditApp::onInstanceRequest(const QString &path)
{
  if (m_mainFrame)
    m_mainFrame->OnOpenFromOtherInstance(path);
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

void CZarnikEditApp::OnHelp()
{
  // TODO(17): the tutorials browser registers itself through setHelpHandler.
  if (g_helpHandler)
    g_helpHandler();
}

void CZarnikEditApp::OnFileChanged(const QString &path)
{
  if (g_takeIgnoreNext && g_takeIgnoreNext())
    return; // the application's own save
  if (!m_docManager)
    return;
  for (CMultiDocTemplateEx *docTemplate : m_docManager->templates()) {
    for (QObject *document : docTemplate->documents()) {
      CZarnikEditDoc *doc = asSourceDocument(document);
      if (!doc || doc->pathName().isEmpty() || !QFileInfo(doc->pathName()).isFile() || !sameFile(doc->pathName(), path))
        continue;
      const QString text = QStringLiteral("The file ") + doc->pathName()
                           + QStringLiteral(" has been changed externally. Do you need to load modified version?");
      if (ShowAppMessage(text, m_mainFrame) == AppMessageOk)
        doc->ReloadFromDisk();
      break; // the rest of this template's documents are not checked
    }
  }
}

void CZarnikEditApp::setIgnoreNextChangeHook(std::function<bool()> takeIgnoreNext)
{
  g_takeIgnoreNext = std::move(takeIgnoreNext);
}

void CZarnikEditApp::setUpdateCheck(UpdateCheck check)
{
  g_updateCheck = std::move(check);
}

void CZarnikEditApp::setHelpHandler(std::function<void()> handler)
{
  g_helpHandler = std::move(handler);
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
    // The offer asks the user and reads the page: never inside another
    // page call's wait, which may be what delivered this event.
    if (auto *e = dynamic_cast<AppTextEvent *>(event)) {
      const QString path = e->text();
      CCodeEditor::runWhenIdle(this, [this, path] { OnFileChanged(path); });
    }
    return true;
  case MSG_PLUGIN_SET_TEXT:
    if (auto *e = dynamic_cast<AppTextEvent *>(event)) {
      if (CZarnikEditDoc *doc = CZarnikEditDoc::findByUniqueId(e->code())) {
        if (CCodeEditor *editor = doc->editor()) {
          const QString text = e->text();
          CCodeEditor::runWhenIdle(editor, [editor, text] { editor->SetText(text); });
        }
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
