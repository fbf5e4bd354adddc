#include "server/builtinserver.h"

#include "core/appevents.h"
#include "core/appsettings.h"
#include "core/console.h"
#include "ui/messagebox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <civetweb.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const char *const kNoInterpreter =
  "Zarnik needs a CGI interpreter to show the document on the browser!\n"
  "Please add the CGI interpreter path in Options panel";
const char *const kBadRoot = "Root Directory is not a valid path!";
const char *const kBadInterpreter = "Invalid CGI interpreter path!";
const char *const kInterpreterIsFolder = "CGI interpreter executable name is required.";
const char *const kBadPort = "Invalid listening port!";
const char *const kCannotStart = "Unable to start the web server";

// The process that started the server. CivetWeb reports a failed exec of a
// CGI program from the forked child, where Qt must not be touched.
pid_t g_serverProcess = 0;

void showMessage(const char *text)
{
  ShowAppMessage(QString::fromUtf8(text));
}

// mg_stop, returning as soon as the library's threads have ended. Its accept
// loop looks at the stop flag only between polls of up to two seconds, which
// would freeze the user-interface thread that long; an empty connection to
// the listening port ends such a poll at once.
void stopServer(mg_context *context, quint16 port)
{
  std::atomic<bool> stopped{false};
  std::thread stopper([context, &stopped] {
    mg_stop(context);
    stopped = true;
  });
  for (int attempt = 0; attempt < 500 && !stopped; ++attempt) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(port);
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
      ::close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  stopper.join();
}

} // namespace

CBuiltInServer::CBuiltInServer()
{
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  m_rootDirectory = documents + QStringLiteral("/www");
  // An existing folder, or one that cannot be made, is no reason to fail.
  QDir().mkpath(m_rootDirectory);
}

CBuiltInServer::~CBuiltInServer()
{
  if (m_context)
    stopServer(m_context, m_portText.toUShort());
}

bool CBuiltInServer::Start(const QString &defaultRoot)
{
  if (m_context)
    return true;

  AppSettings settings;
  const QString interpreter = settings.cgiBinPath().trimmed();
  if (interpreter.isEmpty()) {
    showMessage(kNoInterpreter);
    return false;
  }

  const QString configuredRoot = settings.rootDirectory();
  m_rootDirectory = configuredRoot.isEmpty() ? defaultRoot : configuredRoot;
  if (m_rootDirectory.isEmpty() || !QFileInfo(m_rootDirectory).isDir()) {
    showMessage(kBadRoot);
    return false;
  }

  const QFileInfo interpreterInfo(interpreter);
  if (!interpreterInfo.exists()) {
    showMessage(kBadInterpreter);
    return false;
  }
  if (interpreterInfo.isDir()) {
    showMessage(kInterpreterIsFolder);
    return false;
  }

  const QString portText = QString::number(settings.listeningPort());
  if (portText.size() != 4) {
    showMessage(kBadPort);
    return false;
  }

  const QByteArray root = QFile::encodeName(m_rootDirectory);
  const QByteArray ports = "127.0.0.1:" + portText.toLatin1();
  const QByteArray cgi = QFile::encodeName(interpreter);
  const char *options[] = {
    "document_root", root.constData(),
    "listening_ports", ports.constData(),
    "cgi_interpreter", cgi.constData(),
    "keep_alive_timeout_ms", "500",
    "enable_keep_alive", "yes",
    "static_file_max_age", "0",
    nullptr, nullptr,
  };
  mg_callbacks callbacks;
  std::memset(&callbacks, 0, sizeof callbacks);
  callbacks.log_message = &CBuiltInServer::logMessage;

  g_serverProcess = getpid();
  m_context = mg_start(&callbacks, this, options);
  if (!m_context) {
    showMessage(kCannotStart);
    return false;
  }
  m_portText = portText;

  AppendConsoleText(QStringLiteral("Server started at 127.0.0.1:") + portText + QLatin1Char('\n'),
                    ConsoleBlack);
  AppendConsoleText(QStringLiteral("The root document location is '") + m_rootDirectory +
                      QStringLiteral("'\n"),
                    ConsoleBlack);
  return true;
}

void CBuiltInServer::Stop()
{
  if (!m_context)
    return;
  stopServer(m_context, m_portText.toUShort());
  m_context = nullptr;
  m_portText.clear();
  AppendConsoleText(QStringLiteral("Server stopped\n"), ConsoleBlack);
}

int CBuiltInServer::logMessage(const mg_connection *, const char *message)
{
  if (!message)
    return 0;
  if (getpid() != g_serverProcess) {
    // A forked CGI child whose exec failed: another thread may have held a
    // lock at the fork, so only the async-signal-safe write is used. Its
    // standard error is the pipe CivetWeb reads back, when already set up.
    const ssize_t ignored = write(STDERR_FILENO, message, std::strlen(message));
    (void)ignored;
    return 0;
  }
  QCoreApplication *app = QCoreApplication::instance();
  if (!app)
    return 0;
  // Posted, never sent: the user-interface thread may be waiting for this
  // thread inside mg_stop.
  QString text = QString::fromLocal8Bit(message) + QStringLiteral("\n\n");
  QCoreApplication::postEvent(app, new AppTextEvent(MSG_SHELL_OUTPUT, std::move(text), ConsoleRed));
  return 0;
}
