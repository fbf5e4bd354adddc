#pragma once
// CZarnikEditApp: the application object. Keeps the program to one instance
// per user (a later start hands its file to the first and ends), starts the
// services, registers the document templates, creates the main frame, opens
// the command-line file or restores the previous session, answers the
// application commands (New, Open, Print Setup, About, Stop, Exit, the
// recent files; Help through the online services, which keep the tutorials
// window here) and receives what worker threads post to the
// user-interface thread (MSG_SHELL_OUTPUT, MSG_SHELL_COMPLETED,
// MSG_FILE_CHANGED and the two extension messages). Each posted event owns
// its text, so a message that arrives when no window is left is simply
// dropped with its event.
//
// One instance per process (instance(), the QApplication); user-interface
// thread only.

#include "app/pluginmanager.h"
#include "core/appsettings.h"
#include "core/commandline.h"
#include "core/commandregistry.h"
#include "editor/zarnikeditdoc.h"
#include "projects/projectcommands.h"
#include "filebrowser/fileoperations.h"
#include "shell/mainframe.h"

#include <QApplication>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class CCrashJournal;
class CDocManagerEx;
class CFindInFolder;
class CFileChangeMonitor;
class CScreenRecorder;
class CServerManager;
class CSingleInstance;
class CTutorialBrowser;
class CZarnikEditView;
class QCommandLineParser;
class QPrinter;

class CZarnikEditApp : public QApplication
{
  Q_OBJECT

public:
  CZarnikEditApp(int &argc, char **argv);
  ~CZarnikEditApp() override;

  // The application object, or nullptr when the QApplication is of another kind.
  static CZarnikEditApp *instance();

  // Runs the program: the single-instance check, start-up, the event loop,
  // the exit order. Returns the exit code.
  static int run(int argc, char **argv);
  // Chooses software drawing for web views when OpenGL has no graphics
  // processor behind it (unless QT_QUICK_BACKEND says otherwise). Call after
  // the application object is made, before the first web view.
  static void useSoftwareSceneWithoutGpu();

  // Time the program may take to end once its event loop is over; after it
  // the instance lock is released by hand and the process ends at once.
  static constexpr int ExitWatchdogMs = 2500;

  // Start-up after the single-instance check. `arguments` are the command
  // line's positional arguments (paths, FILE:LINE[:COLUMN], +LINE FILE, see
  // core/commandline.h), relative ones taken from the current folder.
  // Without a file among them the previous session comes back (or one new
  // document). False when start-up must end: every file asked for failed.
  bool InitInstance(const QStringList &arguments);
  // The exit order: the crash journal ended (its folder goes when no
  // unsaved document is left), the file change monitor ended, extensions
  // released, the runner stopped and waited for, the server manager deleted.
  void ExitInstance();

  CMainFrame *mainFrame() const { return m_mainFrame; }
  CDocManagerEx *docManager() const { return m_docManager; }
  CPluginManager &pluginManager() { return m_plugins; }
  AppSettings &settings() { return m_settings; }
  CommandRegistry &commands() { return m_commands; }
  CSingleInstance *singleInstance() const { return m_single; }
  CFileChangeMonitor *fileMonitor() const { return m_fileMonitor.get(); }
  // What every source document is handed when it is made: the file monitor,
  // the run settings and the prompts. Tests answer the prompts here.
  CZarnikEditDoc::Services &documentServices() { return m_documentServices; }
  // The screen recorder, made with the commands; nullptr before.
  CScreenRecorder *screenRecorder() const { return m_recorder.get(); }
  // The crash journal of unsaved work (it runs, and says so, without a folder).
  CCrashJournal *journal() const { return m_journal.get(); }
  // The tutorials window, made by the first Help; nullptr before.
  CTutorialBrowser *tutorialBrowser() const { return m_tutorials.get(); }

  // Opens `path` as a document (a folder is ignored); nullptr on failure.
  QObject *OpenDocumentFile(const QString &path);
  // Carries out a command line's requests in order: a file opens as a
  // document at its line and column, a folder in the file browser, a
  // special file (FIFO, device, socket) is refused with a message without
  // being opened. Returns the number of documents opened or activated.
  int OpenRequests(const QList<OpenRequest> &requests);
  // Command-line arguments whose bytes (`rawArguments`, options included)
  // are not valid UTF-8 and name an entry: Qt reads them as other text, so
  // they are taken out of `arguments` (their text) and returned as absolute
  // native paths, relative ones from the current folder.
  static QList<QByteArray> TakeInexactArguments(const QList<QByteArray> &rawArguments, QStringList *arguments);
  // For each such path, says that its name is not valid UTF-8 and offers to
  // rename it (FileOperations::OfferRenameOfInexactName); each file renamed
  // opens. Returns the new paths.
  QStringList OfferInexactPaths(const QList<QByteArray> &paths);

  // The command line's options and arguments (--help, --version, files).
  static void describeCommandLine(QCommandLineParser &parser);

  // Runs a command through the registry; false when nobody serves it or it
  // is disabled.
  bool OnCommand(int id);
  void OnFileNew();
  void OnFileOpen();
  void OnFilePrintSetup();
  void OnAppAbout();

  // MSG_FILE_CHANGED: offers to reload every source document whose file is
  // the same file as `path` (file identity), unless the change is nothing
  // new (the application wrote the file itself, or the user was asked about
  // it already). The changes that arrive together (the monitor posts a
  // group one right after another) raise one question: for one file as
  // always, for several one that lists them, OK reloading all and Cancel
  // keeping all. One question at a time: changes that arrive while one is
  // open are taken up after it, each file once.
  void OnFileChanged(const QString &path);

  // Replaces the monitor's answer to "ignore this change of `path`?" (tests
  // stand in for it); {} goes back to the monitor.
  void setIgnoreNextChangeHook(std::function<bool(const QString &path)> ignoreChange);


protected:
  bool event(QEvent *event) override;

private:
  static void armExitWatchdog(CSingleInstance *single, int code);
  void registerTemplates();
  void followDocument(CZarnikEditDoc *doc);
  void followView(CZarnikEditView *view);
  // The options pane's Language row follows a language that settled.
  void showLanguage(const QString &languageName);
  // Every write of a document's file by this program.
  void documentWritten(const QString &path);
  void wireServices();
  void startJournal();
  void showJournalBar(QWidget *bar);
  // Every subsystem's commands, each through its own install function.
  void installCommands();
  void registerApplicationCommands();
  // What New Project needs of the project template and the frame.
  ProjectCommands::Hooks projectHooks();
  // What the file browser needs: opening files, the documents that follow a rename.
  FileBrowserHooks fileBrowserHooks();
  void installFindInFolder();
  void onInstanceRequest(const QList<OpenRequest> &requests);
  void openRecentFile(int index);

  AppSettings m_settings;
  CommandRegistry m_commands;
  // Before the document manager: documents point at it until they are gone.
  CZarnikEditDoc::Services m_documentServices;
  CPluginManager m_plugins;
  CSingleInstance *m_single = nullptr;
  CDocManagerEx *m_docManager = nullptr;
  QPointer<CMainFrame> m_mainFrame;
  CServerManager *m_serverManager = nullptr;
  std::unique_ptr<QPrinter> m_printer;
  std::unique_ptr<CFileChangeMonitor> m_fileMonitor;
  std::unique_ptr<CCrashJournal> m_journal;
  bool m_journalRestored = false;
  void askAboutChangedFiles();
  // Changed files waiting for their question, and the question is open
  // (changes arriving meanwhile wait in m_changesWhileAsking).
  QStringList m_changedFiles;
  bool m_askingReload = false;
  std::function<bool(const QString &path)> m_ignoreChange;
  QStringList m_changesWhileAsking;
  std::unique_ptr<CTutorialBrowser> m_tutorials;
  std::unique_ptr<CScreenRecorder> m_recorder;
  std::unique_ptr<CFindInFolder> m_findInFolder;
};
