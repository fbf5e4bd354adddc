#pragma once
// CShellThread: runs one program with its standard input, output and error
// connected to the runner, and reports everything through events posted to
// qApp (MSG_SHELL_OUTPUT with a colour, MSG_SHELL_COMPLETED with the exit
// code). It never touches a window.
//
// Owner: CRunnerManager, which keeps the object until its thread has ended
// (a forgotten runner keeps running beside the current one). Thread: the
// object is created and destroyed on the user-interface thread; run() and the
// child process live on the runner's own thread. requestStop() and
// postMessage() are safe from any thread.

#include "core/console.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

class QObject;

// What a runner starts. The arguments are handed to the program as they are;
// no shell ever sees them.
struct RunCommand
{
  QString displayLine;      // the command line as shown in the console
  QString program;          // program name (looked up on PATH) or path
  QStringList arguments;
  QString workingDirectory; // empty: the application's current folder
  // Whether the console's text ends with a line break when the run starts.
  bool consoleAtLineStart = false;
  // A file whose content is written to standard input at the start (empty:
  // none). Standard input stays open after it for typed lines.
  QString stdinFile;
};

// Messages a runner reads from its own queue. The console edits a line
// itself and hands it over whole when Enter is pressed.
namespace RunnerMessage {
enum : int {
  Line = 0x0102,       // text: a typed line without its end; echoed and sent with a line feed
  EndOfInput = 0x0103, // text: typed but not ended (may be empty); echoed and sent, then
                       // the program's standard input is closed (Ctrl+D)
  Command = 0x0111,    // wParam: a command id; Stop (32993) stops the run
};
}

class CShellThread : public QThread
{
  Q_OBJECT

public:
  // `id` comes back in the ShellCompletedEvent so that the manager can tell
  // which runner finished; it should be unique for the process's lifetime.
  CShellThread(RunCommand command, quintptr id, QObject *parent = nullptr);
  ~CShellThread() override;

  quintptr id() const { return m_id; }
  const RunCommand &command() const { return m_command; }

  // 1 while the run should go on; cleared when the process has ended, by a
  // stop message, and by requestStop().
  bool keepRunning() const { return m_keepRunning.load() == 1; }

  // Clears keepRunning and wakes the runner, which then waits at most 1000 ms
  // for the process to end by itself before killing it (exit code 2).
  void requestStop();

  // Queues a message for the runner's thread (RunnerMessage) with its
  // number or its text. Returns false once the runner no longer takes
  // messages (not started yet, or finishing).
  bool postMessage(int message, quintptr wParam, const QString &text = QString());

protected:
  void run() override;

private:
  bool wake();

  const RunCommand m_command;
  const quintptr m_id;
  std::atomic<int> m_keepRunning{1};

  // The runner-thread object that receives messages; set while the run takes
  // messages. Guarded by m_inboxMutex so that posts never reach a deleted inbox.
  QMutex m_inboxMutex;
  QObject *m_inbox = nullptr;
};
