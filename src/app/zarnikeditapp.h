#pragma once
// CZarnikEditApp: the application object. Keeps the program to one instance
// per user (a later start hands its file to the first and ends), starts the
// services, registers the document templates, creates the main frame, opens
// the command-line file or restores the previous session, answers the
// application commands (New, Open, Print Setup, About, Stop, Help, Exit,
// the recent files) and receives what worker threads post to the
// user-interface thread (MSG_SHELL_OUTPUT, MSG_SHELL_COMPLETED,
// MSG_FILE_CHANGED and the two extension messages). Each posted event owns
// its text, so a message that arrives when no window is left is simply
// dropped with its event.
//
// One instance per process (instance()); user-interface thread only.

#include "app/pluginmanager.h"
#include "core/appsettings.h"
#include "core/commandregistry.h"
#include "filebrowser/fileoperations.h"
#include "shell/mainframe.h"

#include <QApplication>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class CDocManagerEx;
class CServerManager;
class CSingleInstance;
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

  // Start-up after the single-instance check. `files` are the command-line
  // paths (empty: restore the previous session, or one new document).
  // False when start-up must end.
  bool InitInstance(const QStringList &files);
  // The exit order: extensions released, the runner stopped and waited
  // for, the server manager deleted.
  void ExitInstance();

  CMainFrame *mainFrame() const { return m_mainFrame; }
  CDocManagerEx *docManager() const { return m_docManager; }
  CPluginManager &pluginManager() { return m_plugins; }
  AppSettings &settings() { return m_settings; }
  CommandRegistry &commands() { return m_commands; }
  CSingleInstance *singleInstance() const { return m_single; }

  // Opens `path` as a document (a folder is ignored); nullptr on failure.
  QObject *OpenDocumentFile(const QString &path);

  // Runs a command through the registry; false when nobody serves it or it
  // is disabled.
  bool OnCommand(int id);
  void OnFileNew();
  void OnFileOpen();
  void OnFilePrintSetup();
  void OnAppAbout();
  void OnHelp();

  // MSG_FILE_CHANGED: offers to reload every source document whose file is
  // the same file as `path` (file identity), unless the monitor asks to
  // ignore this change because the application wrote the file itself.
  void OnFileChanged(const QString &path);

  // --- Seams for services that arrive with later work ----------------
  // The file change monitor: answers (and clears) its ignore-next flag.
  static void setIgnoreNextChangeHook(std::function<bool()> takeIgnoreNext);
  // The update check, run at the end of start-up; calls `reportNewer` with
  // the download address when a newer version exists.
  using UpdateCheck = std::function<void(QObject *context, std::function<void(const QString &downloadUrl)> reportNewer)>;
  static void setUpdateCheck(UpdateCheck check);
  // The tutorials browser shown by Help.
  static void setHelpHandler(std::function<void()> handler);

  // The message shown when the update check reports a newer version.
  static QString newVersionMessage(const QString &downloadUrl);

protected:
  bool event(QEvent *event) override;

private:
  void registerTemplates();
  void wireServices();
  // Every subsystem's commands, each through its own install function.
  void installCommands();
  void registerApplicationCommands();
  // What the file browser needs: opening files, the documents that follow a rename.
  FileBrowserHooks fileBrowserHooks();
  void onInstanceRequest(const QString &path);
  void openRecentFile(int index);

  AppSettings m_settings;
  CommandRegistry m_commands;
  CPluginManager m_plugins;
  CSingleInstance *m_single = nullptr;
  CDocManagerEx *m_docManager = nullptr;
  QPointer<CMainFrame> m_mainFrame;
  CServerManager *m_serverManager = nullptr;
  std::unique_ptr<QPrinter> m_printer;
};
