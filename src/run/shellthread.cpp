#include "run/shellthread.h"

#include "core/commandids.h"
#include "core/appevents.h"
#include "core/console.h"
#include "core/childprocess.h"
#include "run/outputlinemarker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QMutexLocker>
#include <QProcess>
#include <QStringDecoder>

#include <functional>

#include <signal.h>
#include <unistd.h>

namespace {

const QEvent::Type MessageEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type WakeEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// One entry of the runner's own queue.
class RunnerMessageEvent : public QEvent
{
public:
  RunnerMessageEvent(int message, quintptr wParam, const QString &text)
    : QEvent(MessageEventType), message(message), wParam(wParam), text(text)
  {
  }
  const int message;
  const quintptr wParam;
  const QString text;
};

// Lines typed into the console end with the system's line end.
#ifdef Q_OS_WIN
const QByteArray InputLineEnd = QByteArrayLiteral("\r\n");
#else
const QByteArray InputLineEnd = QByteArrayLiteral("\n");
#endif

constexpr int StopWaitMs = 1000;
constexpr int ForcedExitCode = 2;

// Ends the program and everything it started in its group.
void killGroup(QProcess &process)
{
  const qint64 pid = process.processId();
  if (pid > 0)
    ::kill(-pid_t(pid), SIGKILL);
  process.kill();
}

int exitCodeOf(const QProcess &process)
{
  // A process ended by a signal reports the signal number; show it the way
  // shells do.
  if (process.exitStatus() == QProcess::CrashExit)
    return 128 + process.exitCode();
  return process.exitCode();
}

} // namespace

// Lives on the runner's thread for the length of one run and receives the
// messages posted to the runner.
class ShellInbox : public QObject
{
public:
  std::function<void(int, quintptr, const QString &)> onMessage;
  std::function<void()> onWake;

protected:
  bool event(QEvent *event) override
  {
    if (event->type() == MessageEventType) {
      const auto *message = static_cast<RunnerMessageEvent *>(event);
      if (onMessage)
        onMessage(message->message, message->wParam, message->text);
      return true;
    }
    if (event->type() == WakeEventType) {
      if (onWake)
        onWake();
      return true;
    }
    return QObject::event(event);
  }
};

CShellThread::CShellThread(RunCommand command, quintptr id, QObject *parent)
  : QThread(parent), m_command(std::move(command)), m_id(id)
{
}

CShellThread::~CShellThread()
{
  if (isRunning()) {
    requestStop();
    wait();
  }
}

void CShellThread::requestStop()
{
  m_keepRunning.store(0);
  wake();
}

bool CShellThread::wake()
{
  QMutexLocker lock(&m_inboxMutex);
  if (!m_inbox)
    return false;
  QCoreApplication::postEvent(m_inbox, new QEvent(WakeEventType));
  return true;
}

bool CShellThread::postMessage(int message, quintptr wParam, const QString &text)
{
  QMutexLocker lock(&m_inboxMutex);
  if (!m_inbox || m_keepRunning.load() != 1)
    return false;
  QCoreApplication::postEvent(m_inbox, new RunnerMessageEvent(message, wParam, text));
  return true;
}

void CShellThread::run()
{
  ShellInbox inbox;
  {
    QMutexLocker lock(&m_inboxMutex);
    m_inbox = &inbox;
  }
  // Whatever way the run ends, no post may reach the inbox after this frame.
  struct InboxGuard
  {
    CShellThread *thread;
    ~InboxGuard()
    {
      QMutexLocker lock(&thread->m_inboxMutex);
      thread->m_inbox = nullptr;
    }
  } guard{this};

  QProcess process;
  process.setChildProcessModifier([] {
    // Its own process group, so that Stop ends what the program started too.
    ::setpgid(0, 0);
    // Only standard input, output and error go to the program.
    ChildProcess::markExtraDescriptorsCloseOnExec();
    ChildProcess::resetSignals();
  });
  process.setProgram(m_command.program);
  process.setArguments(m_command.arguments);
  if (!m_command.workingDirectory.isEmpty())
    process.setWorkingDirectory(m_command.workingDirectory);
  process.start(QIODevice::ReadWrite);
  if (!process.waitForStarted(-1)) {
    m_keepRunning.store(0);
    if (process.error() == QProcess::FailedToStart || process.state() == QProcess::NotRunning)
      PostConsoleText(QStringLiteral("Unable to create the runtime environment!\n"), ConsoleRed);
    else
      PostConsoleText(QStringLiteral("Unexpecter error[P-01]!\n"), ConsoleRed);
    return;
  }
  if (!process.isWritable()) {
    // The standard-input pipe is unusable: nothing typed could reach the program.
    m_keepRunning.store(0);
    killGroup(process);
    process.waitForFinished(-1);
    PostConsoleText(QStringLiteral("Unexpecter error[P-01]!\n"), ConsoleRed);
    return;
  }

  QEventLoop loop;
  // Output is widened with the system's encoding (UTF-8 on Linux). The
  // decoders keep the state of a character split across two reads.
  QStringDecoder outDecoder(QStringDecoder::System);
  QStringDecoder errDecoder(QStringDecoder::System);
  bool inputClosed = false;
  COutputLineMarker marker(m_command.consoleAtLineStart);
  // Everything the runner shows goes through the marker, which follows
  // where the console's lines start.
  const auto post = [&marker](const QString &text, int colour) {
    marker.passThrough(text);
    PostConsoleText(text, colour);
  };

  const auto quitUnlessRunning = [&] {
    if (m_keepRunning.load() != 1)
      loop.quit();
  };

  const auto postOutput = [&marker](COutputLineMarker::Stream stream, QStringDecoder &decoder,
                                     const QByteArray &bytes, int colour) {
    const QString text = marker.mark(stream, decoder.decode(bytes));
    if (!text.isEmpty())
      PostConsoleText(text, colour);
  };

  inbox.onMessage = [&](int message, quintptr wParam, const QString &text) {
    if (message == RunnerMessage::Line || message == RunnerMessage::EndOfInput) {
      // Once its input is closed, nothing more reaches the program.
      if (inputClosed)
        return;
      const bool endsLine = message == RunnerMessage::Line;
      const QString echo = endsLine ? text + QLatin1Char('\n') : text;
      if (!echo.isEmpty())
        post(echo, ConsoleEcho);
      process.write(endsLine ? text.toUtf8() + InputLineEnd : text.toUtf8());
      if (!endsLine) {
        process.closeWriteChannel();
        inputClosed = true;
      }
    } else if (message == RunnerMessage::Command && wParam == CommandId::Stop) {
      m_keepRunning.store(0);
      post(QStringLiteral("Stopping"), ConsoleBlack);
    }
    quitUnlessRunning();
  };
  inbox.onWake = quitUnlessRunning;

  QObject::connect(&process, &QProcess::readyReadStandardOutput, &inbox,
                   [&] {
    postOutput(COutputLineMarker::StandardOutput, outDecoder, process.readAllStandardOutput(), ConsoleBlue);
  });
  QObject::connect(&process, &QProcess::readyReadStandardError, &inbox,
                   [&] {
    postOutput(COutputLineMarker::StandardError, errDecoder, process.readAllStandardError(), ConsoleRed);
  });
  // QProcess has read everything the program wrote before it reports the end.
  QObject::connect(&process, &QProcess::finished, &inbox, [&] {
    m_keepRunning.store(0);
    loop.quit();
  });

  if (!m_command.stdinFile.isEmpty()) {
    QFile input(m_command.stdinFile);
    if (input.open(QIODevice::ReadOnly))
      process.write(input.readAll());
    else
      post(QStringLiteral("\nUnable to read %1: %2\n").arg(m_command.stdinFile, input.errorString()), ConsoleRed);
  }

  if (m_keepRunning.load() == 1 && process.state() != QProcess::NotRunning)
    loop.exec();
  m_keepRunning.store(0);
  QObject::disconnect(&process, nullptr, &inbox, nullptr);

  int exitCode = 0;
  if (process.state() != QProcess::NotRunning && !process.waitForFinished(StopWaitMs)) {
    PostConsoleText(QStringLiteral("The process does not respond and forcefully terminating..\n"),
                    ConsoleRed);
    killGroup(process);
    process.waitForFinished(-1);
    exitCode = ForcedExitCode;
  } else {
    exitCode = exitCodeOf(process);
  }

  PostConsoleText(QString::asprintf("\n\nExit with code %d\n", exitCode), ConsoleBlack);
  if (QCoreApplication *app = QCoreApplication::instance())
    QCoreApplication::postEvent(app, new ShellCompletedEvent(exitCode, m_id));
}
