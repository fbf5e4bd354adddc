#include "run/runnermanager.h"

#include "core/appevents.h"
#include "core/runsettings.h"
#include "core/console.h"
#include "core/interpreters.h"
#include "core/runtimeconfig.h"
#include "run/languagespecificconfigmanager.h"
#include "ui/messagebox.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QProcess>

namespace {
CRunnerManager *s_instance = nullptr;
}

CRunnerManager *CRunnerManager::instance()
{
  if (!s_instance)
    s_instance = new CRunnerManager(QCoreApplication::instance());
  return s_instance;
}

CRunnerManager::CRunnerManager(QObject *parent) : QObject(parent)
{
}

CRunnerManager::~CRunnerManager()
{
  Shutdown();
  if (s_instance == this)
    s_instance = nullptr;
}

void CRunnerManager::StartRunner(const RunCommand &command)
{
  const quintptr id = m_nextId++;
  auto runner = std::make_unique<CShellThread>(command, id);
  CShellThread *started = runner.get();
  // Queued: finished is emitted on the runner's thread.
  connect(started, &QThread::finished, this, [this, id] { onRunnerFinished(id); });
  m_live.emplace(id, std::move(runner));
  m_current = id;
  started->start();
  SetConsoleInputOpen(true);
  // Typed keys go to the program from now on; its output never moves the focus.
  FocusConsole();
}

bool CRunnerManager::PostToRunner(int message, quintptr wParam, const QString &text)
{
  const auto it = m_live.find(m_current);
  if (it == m_live.end() || !it->second->keepRunning())
    return false;
  return it->second->postMessage(message, wParam, text);
}

void CRunnerManager::Stop()
{
  AppendConsoleText(QStringLiteral("Running process is terminating..\n"), ConsoleBlack);
  const auto it = m_live.find(m_current);
  if (it != m_live.end())
    it->second->requestStop();
  forgetCurrent();
}

void CRunnerManager::forgetCurrent()
{
  if (m_current != 0)
    SetConsoleInputOpen(false);
  m_current = 0;
}

void CRunnerManager::Shutdown()
{
  // Forgotten runners are stopped too: their programs would otherwise outlive
  // the application with nobody reading their output.
  for (auto &entry : m_live)
    entry.second->requestStop();
  for (auto &entry : m_live)
    entry.second->wait();
  m_live.clear();
  forgetCurrent();
}

bool CRunnerManager::hasRunner() const
{
  return m_current != 0 && m_live.count(m_current) != 0;
}

void CRunnerManager::onRunnerFinished(quintptr id)
{
  const auto it = m_live.find(id);
  if (it == m_live.end())
    return;
  it->second->wait(); // finished is emitted just before the thread returns
  m_live.erase(it);
  // A runner that could not start ends without a completion; once its thread
  // is gone it counts as absent.
  if (m_current == id)
    forgetCurrent();
}

void CRunnerManager::onCompleted(quintptr id)
{
  // A completion of an earlier, forgotten runner leaves the current one.
  if (m_current == id)
    forgetCurrent();
}

bool CRunnerManager::handleAppEvent(QEvent *event)
{
  switch (static_cast<int>(event->type())) {
  case MSG_SHELL_OUTPUT:
    if (const auto *text = dynamic_cast<AppTextEvent *>(event))
      AppendConsoleText(text->text(), text->code());
    return true;
  case MSG_SHELL_COMPLETED:
    if (const auto *completed = dynamic_cast<ShellCompletedEvent *>(event)) {
      if (s_instance)
        s_instance->onCompleted(completed->runnerId());
    }
    return true;
  default:
    return false;
  }
}

bool PostToRunner(int message, quintptr wParam, const QString &text)
{
  return CRunnerManager::instance()->PostToRunner(message, wParam, text);
}

QString RunBatchFileName()
{
#ifdef Q_OS_WIN
  return QStringLiteral("run.bat");
#else
  return QStringLiteral("run.sh");
#endif
}

bool IsRunSkippedLanguage(const QString &languageDisplayName)
{
  return languageDisplayName == QLatin1String("HTML");
}

RunCommand BuildConfiguredRunCommand(const RunSettings &settings, const QString &documentPath)
{
  RunCommand command;
  command.displayLine = settings.executable + QLatin1Char(' ') + settings.preOptions
                        + QStringLiteral(" \"") + documentPath + QStringLiteral("\" ")
                        + settings.postOptions;

  // An interpreter path with blanks in it may be written without quotes.
  const QString executable = settings.executable.trimmed();
  QStringList words;
  if (QFileInfo(executable).isAbsolute() && QFileInfo(executable).isFile())
    words << executable;
  else
    words = QProcess::splitCommand(settings.executable);
  command.program = words.value(0);
  command.arguments = words.mid(1) + QProcess::splitCommand(settings.preOptions);
  command.arguments << documentPath;
  command.arguments += QProcess::splitCommand(settings.postOptions);
  return command;
}

RunSettings OfferFoundInterpreter(const QString &languageDisplayName, const RunSettings &configured,
                                  RunSettings *viewRunSettings)
{
  const QString found = Interpreters::findFor(languageDisplayName);
  if (found.isEmpty())
    return configured;
  const QString userFile = UserRuntimeConfigFilePath();
  const QString missing =
    configured.executable.trimmed().isEmpty()
      ? QStringLiteral("No interpreter is configured to run %1 documents.").arg(languageDisplayName)
      : QStringLiteral("The interpreter \"%1\" for %2 documents is not found.").arg(configured.executable.trimmed(),
                                                                                    languageDisplayName);
  const QString question = missing + QStringLiteral("\nUse %1, found on this machine? It is saved in %2.").arg(found, userFile);
  if (ShowAppMessage(question) != AppMessageOk)
    return configured;
  const RunSettings chosen = Interpreters::settingsFor(found);
  const QString failure = WriteRuntimeConfigEntry(userFile, languageDisplayName, chosen);
  if (!failure.isEmpty())
    ShowAppMessage(QStringLiteral("The interpreter could not be saved: %1\nIt is used for this run only.").arg(failure));
  if (viewRunSettings)
    *viewRunSettings = chosen;
  return chosen;
}

void RunCurrentDocument(const QString &documentPath, const QString &languageDisplayName,
                        RunSettings *viewRunSettings)
{
  if (documentPath.isEmpty() || IsRunSkippedLanguage(languageDisplayName))
    return;

  const QString folder = QFileInfo(documentPath).absolutePath();
  // Input replayed from "<document>.stdin" beside the document.
  const QString stdinCandidate = documentPath + QStringLiteral(".stdin");
  const QString stdinFile = QFileInfo(stdinCandidate).isFile() ? stdinCandidate : QString();
  const QString batchPath = folder + QLatin1Char('/') + RunBatchFileName();
  if (QFileInfo(batchPath).isFile()) {
    RunCommand command;
    command.displayLine = QDir::toNativeSeparators(batchPath);
#ifdef Q_OS_WIN
    command.program = QStringLiteral("cmd.exe");
    command.arguments = QStringList{QStringLiteral("/c"), command.displayLine};
#else
    command.program = QStringLiteral("/bin/sh");
    command.arguments = QStringList{batchPath};
#endif
    command.workingDirectory = folder;
    command.consoleAtLineStart = true; // after "Executing via the batch file..\n"
    command.stdinFile = stdinFile;
    ClearConsole();
    AppendConsoleText(QStringLiteral("Executing via the batch file..\n"), ConsoleBlack);
    if (!stdinFile.isEmpty())
      AppendConsoleText(QStringLiteral("Standard input from \"%1\"\n").arg(stdinFile), ConsoleBlack);
    CRunnerManager::instance()->StartRunner(command);
    return;
  }

  CLanguageSpecificConfigManager().LoadRuntimeConfig(languageDisplayName, viewRunSettings);
  RunSettings settings = viewRunSettings ? *viewRunSettings : RunSettings();
  if (!Interpreters::isAvailable(settings.executable))
    settings = OfferFoundInterpreter(languageDisplayName, settings, viewRunSettings);
  RunCommand command = BuildConfiguredRunCommand(settings, documentPath);
  command.stdinFile = stdinFile;
  if (!stdinFile.isEmpty())
    command.displayLine += QStringLiteral(" < \"") + stdinFile + QLatin1Char('"');
  ClearConsole();
  AppendConsoleText(command.displayLine, ConsoleBlack);
  CRunnerManager::instance()->StartRunner(command);
}
