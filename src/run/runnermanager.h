#pragma once
// CRunnerManager: the application's record of the process runner. Starts
// runners, delivers typed keys to the current one, stops it, forgets it when it
// completes, and waits for every runner at shutdown.
//
// At most one runner is current; starting another forgets the previous one,
// which keeps running and posting its output until it ends by itself. Stop and
// console input reach only the current runner, and never a runner whose
// thread has ended (those are treated as absent).
//
// Owner: one instance, a child of qApp, created on first use. It stays a
// singleton because the process has one console and one current run: the
// runner threads post their output to the application object, whose event
// handler hands it here (handleAppEvent), and exit must wait for every
// runner the process started, whoever started it.
// Thread: user-interface thread only (the runners post back to qApp).
//
// Wiring:
//   - the application's event handler calls CRunnerManager::handleAppEvent(e)
//     for every event it receives; it returns true for MSG_SHELL_OUTPUT and
//     MSG_SHELL_COMPLETED, which it has handled;
//   - the Stop command (32993) calls CRunnerManager::instance()->Stop();
//   - application exit calls CRunnerManager::instance()->Shutdown();
//   - the console passes each typed line with PostToRunner(RunnerMessage::Line, 0, line),
//     and Ctrl+D with PostToRunner(RunnerMessage::EndOfInput, 0, pending);
//   - the console's input is opened when a run starts and closed when the
//     current runner ends or is stopped (SetConsoleInputOpen);
//   - the view's Run command calls RunCurrentDocument() after saving.

#include "run/shellthread.h"

#include <QObject>

#include <map>
#include <memory>

class QEvent;
struct RunSettings;

class CRunnerManager : public QObject
{
  Q_OBJECT

public:
  static CRunnerManager *instance();

  // Forgets the current runner (without stopping it) and starts a new one.
  void StartRunner(const RunCommand &command);

  // Posts a message (RunnerMessage) to the current runner if there is one and
  // it is still running; otherwise does nothing and returns false.
  bool PostToRunner(int message, quintptr wParam, const QString &text = QString());

  // The Stop command: shows "Running process is terminating..", stops the
  // current runner if any and forgets it.
  void Stop();

  // Application exit: stops every runner still alive (the current one and any
  // forgotten ones) and waits until their threads have ended (about 1 s when a
  // process has to be killed).
  void Shutdown();

  // True while a current runner is recorded and its thread is alive.
  bool hasRunner() const;

  // Handles MSG_SHELL_OUTPUT (appends to the console) and MSG_SHELL_COMPLETED
  // (forgets the current runner if it is the one that completed). Returns
  // false for every other event. Safe to call with no instance created.
  static bool handleAppEvent(QEvent *event);

private:
  explicit CRunnerManager(QObject *parent);
  ~CRunnerManager() override;
  void onRunnerFinished(quintptr id);
  void onCompleted(quintptr id);
  // No runner is current any more; the console's input line goes.
  void forgetCurrent();

  std::map<quintptr, std::unique_ptr<CShellThread>> m_live; // threads not yet ended
  quintptr m_current = 0;                                   // 0: no runner
  quintptr m_nextId = 1;
};

// Convenience for the console: CRunnerManager::instance()->PostToRunner(...).
bool PostToRunner(int message, quintptr wParam, const QString &text = QString());

// Name of the batch file that, beside a document, replaces the configured
// interpreter: "run.sh" (run with /bin/sh) on Linux, "run.bat" on Windows.
QString RunBatchFileName();

// True for languages that Run leaves alone ("HTML": previewed through the
// web server instead). The view checks this before it saves.
bool IsRunSkippedLanguage(const QString &languageDisplayName);

// The Run command after the view has saved the document (the save has made
// the lookup by mode id already):
//   - a run batch file beside the document: clears the console, shows
//     "Executing via the batch file..", runs it in the document's folder;
//   - in both cases "<document>.stdin" beside the document, when there is
//     one, is fed to the program's standard input (which stays open);
//   - otherwise looks `languageDisplayName` up in the runtime configuration
//     into `viewRunSettings` (may be null: nothing stored), builds the command
//     line from the view's settings and the document path, clears the console,
//     shows the command line and starts it.
// Does nothing for IsRunSkippedLanguage() languages or an empty path.
void RunCurrentDocument(const QString &documentPath, const QString &languageDisplayName,
                        RunSettings *viewRunSettings);

// When the configured interpreter cannot be started (none configured, or not
// found): asks whether to use the first interpreter for the language found on
// the PATH; on OK writes it into the user's runtime configuration (saying so
// when that fails: it is then used for this run only), stores it in
// `viewRunSettings` and returns it. Otherwise returns `configured`.
RunSettings OfferFoundInterpreter(const QString &languageDisplayName, const RunSettings &configured,
                                  RunSettings *viewRunSettings);

// The command RunCurrentDocument starts for a configured run: the console line
// "<exe> <pre> \"<path>\" <post>", and the program and arguments (executable
// and options split like a shell would, but never given to one; the path
// always one argument).
RunCommand BuildConfiguredRunCommand(const RunSettings &settings, const QString &documentPath);
