#include "server/builtinserver.h"

#include "core/appevents.h"
#include "core/appfolder.h"
#include "core/appsettings.h"
#include "core/console.h"
#include "server/clientwatch.h"
#include "server/fastcgirequest.h"
#include "server/phpworkerpool.h"
#include "server/procscan.h"
#include "server/requestpath.h"
#include "server/serverstate.h"
#include "ui/messagebox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QStringDecoder>

#include <civetweb.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/socket.h>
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

using Clock = std::chrono::steady_clock;

// "name:port" with a loopback name and the server's own port.
bool hostAllowed(const char *host, const std::string &portText)
{
  if (!host)
    return false;
  const std::string value(host);
  const size_t colon = value.rfind(':');
  if (colon == std::string::npos || value.compare(colon + 1, std::string::npos, portText) != 0)
    return false;
  std::string name = value.substr(0, colon);
  for (char &c : name)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return name == "127.0.0.1" || name == "localhost";
}

// Reads what one CGI helper reports (see zarnik-cgi-exec) and shows the
// script's standard error and a failed exit in the console's error colour.
// Deletes itself with its socket.
class CgiLogReader : public QObject
{
public:
  explicit CgiLogReader(QLocalSocket *socket) : QObject(socket), m_socket(socket)
  {
    connect(socket, &QLocalSocket::readyRead, this, [this] { read(); });
    connect(socket, &QLocalSocket::disconnected, this, [this] {
      read();
      if (m_midLine)
        AppendConsoleText(QStringLiteral("\n"), ConsoleRed);
      m_socket->deleteLater();
    });
    read();
  }

private:
  void read()
  {
    // After the disconnect the socket is closed; what it held was read before.
    if (m_socket->isOpen())
      m_buffer += m_socket->readAll();
    while (m_buffer.size() >= 5) {
      const char type = m_buffer.at(0);
      quint32 length = 0;
      for (int i = 0; i < 4; ++i)
        length |= quint32(quint8(m_buffer.at(1 + i))) << (8 * i);
      if (length > 1024 * 1024) { // not one of the helper's records
        m_socket->abort();
        return;
      }
      if (m_buffer.size() < 5 + qsizetype(length))
        return;
      const QByteArray payload = m_buffer.mid(5, length);
      m_buffer.remove(0, 5 + length);
      handle(type, payload);
    }
  }

  void handle(char type, const QByteArray &payload)
  {
    switch (type) {
    case 'S':
      m_script = QString::fromLocal8Bit(payload);
      break;
    case 'E': {
      const QString text = m_decoder.decode(payload);
      if (!text.isEmpty()) {
        AppendConsoleText(text, ConsoleRed);
        m_midLine = !text.endsWith(QLatin1Char('\n'));
      }
      break;
    }
    case 'D':
      AppendConsoleText(QStringLiteral("%1(%2 more bytes of standard error from %3 not shown)\n")
                          .arg(m_midLine ? QStringLiteral("\n") : QString(), QString::fromLatin1(payload), m_script),
                        ConsoleRed);
      m_midLine = false;
      break;
    case 'X':
      if (payload != "code 0") {
        AppendConsoleText(QStringLiteral("%1CGI script %2 ended with %3\n")
                            .arg(m_midLine ? QStringLiteral("\n") : QString(), m_script, QString::fromLatin1(payload)),
                          ConsoleRed);
        m_midLine = false;
      }
      break;
    default:
      break;
    }
  }

  QLocalSocket *m_socket;
  QByteArray m_buffer;
  QString m_script;
  QStringDecoder m_decoder{QStringDecoder::System};
  bool m_midLine = false;
};

// A path segment that names a dot-file or dot-folder.
bool hasDotSegment(const char *path)
{
  if (!path)
    return false;
  for (const char *p = path; *p; ++p) {
    if (*p == '/' && p[1] == '.')
      return true;
  }
  return *path == '.';
}

} // namespace

// One stop under way: the library is stopped on `thread` while the CGI
// process groups are ended. Owned by the server and by the thread together,
// so that a stop the server has given up waiting for (at its destruction)
// goes on with everything it uses; the server's own object is reached only
// through the state's post, which is silenced then.
struct CBuiltInServer::StopJob
{
  mg_context *context = nullptr;
  std::shared_ptr<ServerRequestState> state;
  // Joined here, not on the user-interface thread: a look at /proc may take
  // a while on a busy machine.
  std::unique_ptr<CgiClientWatch> clientWatch;
  bool report = true;
  std::thread thread;
  std::atomic<bool> done{false};

  void run(CBuiltInServer *owner);
};

namespace {

// Names the calling thread, as the library names its own: a stop that runs
// on is told apart in a debugger and in /proc.
void nameStopThread()
{
  pthread_setname_np(pthread_self(), "zarnik-stop");
}

} // namespace

void CBuiltInServer::StopJob::run(CBuiltInServer *owner)
{
  nameStopThread();
  clientWatch.reset();
  std::atomic<bool> libraryStopped{false};
  std::thread stopper([this, &libraryStopped] {
    nameStopThread();
    mg_stop(context);
    libraryStopped = true;
  });

  // SIGTERM first, to every CGI process group, including children that
  // appear meanwhile; SIGKILL for whatever is left after the grace.
  std::set<pid_t> terminated; // process groups, named by their helper's pid
  std::set<pid_t> killed;
  const Clock::time_point graceEnd = Clock::now() + std::chrono::milliseconds(StopGraceMs);
  while (!libraryStopped) {
    const bool graceOver = Clock::now() >= graceEnd;
    for (const ProcScan::CgiChild &child : ProcScan::findChildrenWithMarker(state->marker)) {
      const auto script = [&child] { return QString::fromLocal8Bit(child.script.c_str()); };
      if (!graceOver) {
        if (terminated.insert(child.pid).second) {
          state->markEnded(child.remoteAddress, child.remotePort, ServerRequestState::Ending::Stopped);
          ::kill(-child.pid, SIGTERM);
          ::kill(child.pid, SIGTERM);
          if (report)
            state->post([&] {
              PostConsoleText(QStringLiteral("Stopping CGI script %1 (process %2)\n").arg(script()).arg(child.pid),
                              ConsoleBlack);
            });
        }
      } else {
        terminated.insert(child.pid);
        ::kill(-child.pid, SIGKILL);
        ::kill(child.pid, SIGKILL);
        if (killed.insert(child.pid).second)
          state->post([&] {
            PostConsoleText(QStringLiteral("CGI script %1 (process %2) did not end and was killed\n")
                              .arg(script())
                              .arg(child.pid),
                            ConsoleRed);
          });
      }
    }
    // A group whose helper has gone may still hold a script's children.
    if (graceOver) {
      for (pid_t group : terminated)
        ::kill(-group, SIGKILL);
      if (state->pool)
        state->pool->killAll();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  stopper.join();
  // No serving thread uses the workers any more.
  if (state->pool)
    state->pool->finishStop();
  done = true;
  state->post([owner] { QMetaObject::invokeMethod(owner, [owner] { owner->finishStop(); }, Qt::QueuedConnection); });
}

CBuiltInServer::CBuiltInServer()
{
  m_foldTimer.setInterval(1000);
  connect(&m_foldTimer, &QTimer::timeout, this, &CBuiltInServer::reportFolded);
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  m_rootDirectory = documents + QStringLiteral("/www");
  // An existing folder, or one that cannot be made, is no reason to fail.
  QDir().mkpath(m_rootDirectory);
}

CBuiltInServer::~CBuiltInServer()
{
  if (m_context && !m_stop)
    beginStop(false);
  if (m_stop && !waitForStopped(2000)) {
    // A serving thread held beyond the scripts we can end (a child that left
    // its script's process group keeps the output open): rather than hang
    // the quit, the stop goes on alone with what it owns, silenced, and ends
    // when the library lets it or with the process.
    m_stop->state->silence();
    m_stop->thread.detach();
  }
}

QString CBuiltInServer::cgiHelperPath()
{
  // Beside the executable in the build folder; installed, in libexec.
  const QString beside = ApplicationFolder() + QStringLiteral("/zarnik-cgi-exec");
  if (QFileInfo(beside).isExecutable())
    return beside;
  const QString installed =
    QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../libexec/zarnik/zarnik-cgi-exec"));
  return QFileInfo(installed).isExecutable() ? installed : beside;
}

bool CBuiltInServer::Start(const QString &defaultRoot)
{
  if (m_stop && !waitForStopped(5000)) {
    showMessage(kCannotStart);
    return false;
  }
  if (m_context)
    return true;

  AppSettings settings;
  QString interpreter = settings.cgiBinPath().trimmed();
  if (interpreter.isEmpty()) {
    // Offer the usual interpreter when this machine has it.
    const QString found = QStandardPaths::findExecutable(QStringLiteral("php-cgi"));
    if (found.isEmpty()) {
      showMessage(kNoInterpreter);
      return false;
    }
    const QString question = QString::fromUtf8(kNoInterpreter).section(QLatin1Char('\n'), 0, 0) +
                             QStringLiteral("\nUse %1, found on this machine? It is kept as the \"CGI Interpreter\" "
                                            "in the Options panel.")
                               .arg(found);
    if (ShowAppMessage(question) != AppMessageOk)
      return false;
    settings.setCgiBinPath(found);
    interpreter = found;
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
  // A hand-edited port that is no number is refused, not read as the default.
  if (portText.size() != 4 || !AppSettings::profileIntReadable(AppSettings::KeyListeningPort)) {
    showMessage(kBadPort);
    return false;
  }

  auto state = std::make_shared<ServerRequestState>();
  state->portText = portText.toStdString();
  state->marker = "ZARNIK_CGI_SERVER=" + std::to_string(getpid()) + "-" + std::to_string(++m_serial);
  const QByteArray cgiLog = QFile::encodeName(startCgiLog());

  // PHP through persistent workers when the interpreter is php-cgi; plain
  // CGI when the setting says 0 or they cannot start.
  QString poolProblem;
  const int phpWorkers = settings.phpWorkers();
  if (QFileInfo(interpreter).fileName().startsWith(QLatin1String("php-cgi")) && phpWorkers > 0) {
    std::string why;
    state->pool = PhpWorkerPool::start(QFile::encodeName(interpreter).toStdString(), phpWorkers, why);
    if (!state->pool)
      poolProblem = QString::fromLocal8Bit(why.c_str());
  }

  const QByteArray root = QFile::encodeName(m_rootDirectory);
  state->root = root.toStdString();
  state->realRoot = RequestPath::realFolder(state->root);
  const QByteArray ports = "127.0.0.1:" + portText.toLatin1();
  const QByteArray cgi = QFile::encodeName(interpreter);
  const QByteArray helper = QFile::encodeName(cgiHelperPath());
  const bool useHelper = QFileInfo(cgiHelperPath()).isExecutable();
  // CivetWeb separates the entries with commas.
  QByteArray environment = QByteArray::fromStdString(state->marker);
  if (!cgiLog.isEmpty() && !cgiLog.contains(','))
    environment += ",ZARNIK_CGI_LOG=" + cgiLog;
  std::vector<const char *> options = {
    "document_root", root.constData(),
    "listening_ports", ports.constData(),
    "cgi_interpreter", useHelper ? helper.constData() : cgi.constData(),
    "keep_alive_timeout_ms", "500",
    "enable_keep_alive", "yes",
    "static_file_max_age", "0",
    // Dot-files never show in a folder listing (names are matched alone
    // there); requests for them are refused in beginRequest.
    "hide_files_patterns", ".*",
    // Small responses go out at once instead of waiting for the peer's
    // delayed acknowledgement (about 40 ms per keep-alive request).
    "tcp_nodelay", "1",
    // Answers carry no permission for other sites to read them (the
    // library's default is "*", also for preflights): a page anywhere could
    // otherwise fetch the user's files from 127.0.0.1.
    "access_control_allow_origin", "",
    // A client that has not sent its whole request header in this time is
    // dropped. It bounds the header only: a script may take as long as its
    // client waits (the client watch ends it when the client leaves).
    "request_timeout_ms", RequestTimeoutMs,
    // Accepted connections wait in order for a free worker, so a few slow
    // clients must not hold them all: a browser opens six connections per
    // host, each kept for keep_alive_timeout_ms. With this many a request
    // is served at once beside 60 stragglers and within one time-out beside
    // 120; more threads cost the library about a tenth of its speed at 20
    // connections.
    "num_threads", WorkerThreads,
  };
  if (useHelper) {
    options.insert(options.end(), {"cgi_interpreter_args", cgi.constData(), "cgi_environment", environment.constData()});
  }
  options.push_back(nullptr);
  options.push_back(nullptr);

  mg_callbacks callbacks;
  std::memset(&callbacks, 0, sizeof callbacks);
  callbacks.log_message = &CBuiltInServer::logMessage;
  callbacks.begin_request = &CBuiltInServer::beginRequest;
  callbacks.end_request = &CBuiltInServer::endRequest;

  g_serverProcess = getpid();
  m_context = mg_start(&callbacks, state.get(), options.data());
  if (!m_context) {
    state->pool.reset();
    stopCgiLog();
    showMessage(kCannotStart);
    return false;
  }
  m_clientWatch = std::make_unique<CgiClientWatch>(state, portText.toUShort());
  m_foldTimer.start();
  m_state = std::move(state);
  m_portText = portText;

  AppendConsoleText(QStringLiteral("Server started at 127.0.0.1:") + portText + QLatin1Char('\n'),
                    ConsoleBlack);
  AppendConsoleText(QStringLiteral("The root document location is '") + m_rootDirectory +
                      QStringLiteral("'\n"),
                    ConsoleBlack);
  if (m_state->pool)
    AppendConsoleText(QStringLiteral("PHP pages are served by %1 PHP workers\n").arg(m_state->pool->size()),
                      ConsoleBlack);
  else if (!poolProblem.isEmpty())
    AppendConsoleText(QStringLiteral("The PHP workers could not start (%1): PHP pages run through plain CGI\n")
                        .arg(poolProblem),
                      ConsoleRed);
  if (!useHelper)
    AppendConsoleText(QStringLiteral("The CGI helper %1 is missing: CGI scripts inherit the editor's files and "
                                     "cannot be stopped with the server.\n")
                        .arg(cgiHelperPath()),
                      ConsoleRed);
  return true;
}

void CBuiltInServer::Stop()
{
  if (!m_context || m_stop)
    return;
  beginStop(true);
  notifyStateChanged();
}

void CBuiltInServer::beginStop(bool report)
{
  // From here on the stop ends every script; the watch would only race it.
  if (m_clientWatch)
    m_clientWatch->requestQuit();
  if (m_state && m_state->pool)
    m_state->pool->beginStop();
  // The library's accept loop looks at its stop flag only between polls of
  // up to two seconds. Shutting the listening socket down ends such a poll
  // at once, and unlike a wake-up connection leaves no accepted socket behind.
  for (int fd : ProcScan::socketsOnLocalPort(m_portText.toUShort(), true))
    ::shutdown(fd, SHUT_RDWR);

  m_stop = std::make_shared<StopJob>();
  m_stop->context = m_context;
  m_stop->state = m_state;
  m_stop->report = report;
  m_stop->clientWatch = std::move(m_clientWatch);
  m_stop->thread = std::thread([job = m_stop, this] { job->run(this); });
}

bool CBuiltInServer::waitForStopped(int timeoutMs)
{
  if (!m_stop)
    return m_context == nullptr;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!m_stop->done && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (!m_stop->done)
    return false;
  finishStop();
  return true;
}

void CBuiltInServer::finishStop()
{
  if (!m_stop || !m_stop->done)
    return; // finished already (a queued call after waitForStopped)
  m_stop->thread.join();
  const bool report = m_stop->report;
  // Sockets the library accepted but never served are left open by mg_stop;
  // its context is gone, so nothing else owns them.
  for (int fd : ProcScan::socketsOnLocalPort(m_portText.toUShort(), false))
    ::close(fd);
  for (int fd : ProcScan::socketsOnLocalPort(m_portText.toUShort(), true))
    ::close(fd);
  m_foldTimer.stop();
  reportFolded();
  stopCgiLog();
  m_stop.reset();
  m_state.reset();
  m_context = nullptr;
  m_portText.clear();
  if (report) {
    AppendConsoleText(QStringLiteral("Server stopped\n"), ConsoleBlack);
    notifyStateChanged();
  }
}

namespace {

long long nowMicros()
{
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// A request's start time and whether it runs a CGI script, kept in the
// connection's user pointer until the request ends.
void *packRequest(long long startMicros, bool cgi)
{
  return reinterpret_cast<void *>(static_cast<uintptr_t>(startMicros) << 1 | (cgi ? 1 : 0));
}

int refuse(mg_connection *connection, int status)
{
  mg_send_http_error(connection, status, "%s", status == 403 ? "Forbidden" : "Not Found");
  return status; // what the library lists as the request's status
}

// The request as the log shows it: path and query, cut at MaxLoggedUri.
QString loggedUri(const mg_request_info *request)
{
  QString uri = QString::fromUtf8(request->request_uri ? request->request_uri : "?");
  if (request->query_string)
    uri += QLatin1Char('?') + QString::fromUtf8(request->query_string);
  if (uri.size() > CBuiltInServer::MaxLoggedUri)
    uri = uri.left(CBuiltInServer::MaxLoggedUri) + QChar(0x2026);
  return uri;
}

} // namespace

int CBuiltInServer::beginRequest(mg_connection *connection)
{
  auto *state = static_cast<ServerRequestState *>(mg_get_user_data(mg_get_context(connection)));
  const mg_request_info *request = mg_get_request_info(connection);
  if (!state || !request)
    return 0;
  const long long started = nowMicros();
  mg_set_user_connection_data(connection, packRequest(started, false));
  // An ending left from an earlier connection on the same client port.
  state->takeEnding(request->remote_addr, request->remote_port);
  if (!hostAllowed(mg_get_header(connection, "Host"), state->portText))
    return refuse(connection, 403);
  if (hasDotSegment(request->local_uri))
    return refuse(connection, 404);
  // Served only when it stays under the root with every link followed: the
  // same answer as for a missing file.
  const RequestPath::Target target =
    RequestPath::resolve(state->root, state->realRoot, request->local_uri ? request->local_uri : "/");
  if (!target.inside)
    return refuse(connection, 404);
  if (target.isFolder)
    return 0;
  // The script's name as requested: what the library matches its CGI
  // pattern against.
  const std::string localUri = request->local_uri ? request->local_uri : "/";
  std::string scriptName = localUri.substr(0, localUri.size() - target.rest.size());
  if (!target.index.empty()) {
    if (scriptName.empty() || scriptName.back() != '/')
      return 0; // the library redirects to the folder's name with a slash
    scriptName += target.index;
  }
  if (!RequestPath::isCgiScript(scriptName))
    return 0;
  if (state->pool && !state->pool->stopping())
    return serveThroughPhpWorker(connection, *state, *state->pool,
                                 {scriptName, state->root + scriptName, target.rest});
  state->cgiInFlight.fetch_add(1);
  mg_set_user_connection_data(connection, packRequest(started, true));
  return 0;
}

void CBuiltInServer::endRequest(const mg_connection *connection, int status)
{
  auto *state = static_cast<ServerRequestState *>(mg_get_user_data(mg_get_context(connection)));
  const mg_request_info *request = mg_get_request_info(connection);
  if (!state || !request)
    return;
  const auto packed = reinterpret_cast<uintptr_t>(mg_get_user_connection_data(connection));
  // Cleared, so that a request the library answers without us counts once.
  mg_set_user_connection_data(const_cast<mg_connection *>(connection), nullptr);
  if (packed & 1)
    state->cgiInFlight.fetch_sub(1);
  const long long started = static_cast<long long>(packed >> 1);
  const auto time = [started] {
    return started ? QStringLiteral("%1 ms").arg(double(nowMicros() - started) / 1000.0, 0, 'f', 1)
                   : QStringLiteral("- ms");
  };
  const auto method = [request] { return QString::fromUtf8(request->request_method ? request->request_method : "?"); };
  // Request paths come from the network: shown, never interpreted.
  switch (state->takeEnding(request->remote_addr, request->remote_port)) {
  case ServerRequestState::Ending::ClientGone:
    state->post([&] {
      PostConsoleText(QStringLiteral("%1 %2 client gone, script ended %3\n").arg(method(), loggedUri(request), time()),
                      ConsoleRed);
    });
    return;
  case ServerRequestState::Ending::Stopped:
    state->post([&] {
      PostConsoleText(QStringLiteral("%1 %2 stopped %3\n").arg(method(), loggedUri(request), time()), ConsoleBlack);
    });
    return;
  case ServerRequestState::Ending::None:
    break;
  }
  // Listed are at most MaxLogLinesPerSecond requests a second; the rest are
  // counted and folded into one line by the user-interface thread.
  const long long now = std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
  long long second = state->second.load();
  if (second != now && state->second.compare_exchange_strong(second, now))
    state->listedThisSecond = 0;
  if (state->listedThisSecond.fetch_add(1) >= MaxLogLinesPerSecond) {
    state->folded.fetch_add(1);
    return;
  }
  state->post([&] {
    PostConsoleText(QStringLiteral("%1 %2 %3 %4\n").arg(method(), loggedUri(request)).arg(status).arg(time()),
                    status >= 400 ? ConsoleRed : ConsoleBlack);
  });
}

void CBuiltInServer::reportFolded()
{
  if (!m_state)
    return;
  const int folded = m_state->folded.exchange(0);
  if (folded > 0)
    AppendConsoleText(QStringLiteral("(%1 more requests not listed)\n").arg(folded), ConsoleBlack);
}

QString CBuiltInServer::startCgiLog()
{
  stopCgiLog();
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty() || !QDir(folder).exists())
    folder = QDir::tempPath();
  const QString path = QStringLiteral("%1/zarnik-cgi-%2-%3.sock").arg(folder).arg(getpid()).arg(m_serial);
  QLocalServer::removeServer(path);
  m_cgiLog = new QLocalServer(this);
  m_cgiLog->setSocketOptions(QLocalServer::UserAccessOption);
  if (!m_cgiLog->listen(path)) {
    delete m_cgiLog;
    m_cgiLog = nullptr;
    return QString();
  }
  connect(m_cgiLog, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket *socket = m_cgiLog->nextPendingConnection())
      new CgiLogReader(socket);
  });
  return m_cgiLog->fullServerName();
}

void CBuiltInServer::stopCgiLog()
{
  if (!m_cgiLog)
    return;
  m_cgiLog->close();
  delete m_cgiLog;
  m_cgiLog = nullptr;
}

int CBuiltInServer::logMessage(const mg_connection *connection, const char *message)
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
  // The library names the connection (a stand-in for it when there is
  // none), and through it the server's state.
  auto *state = connection ? static_cast<ServerRequestState *>(mg_get_user_data(mg_get_context(connection))) : nullptr;
  if (!state)
    return 0;
  // The library's complaint about the answer of a script we ended (it
  // finds no header block): the request's log line says what happened.
  const mg_request_info *request = mg_get_request_info(connection);
  if (request && state->ending(request->remote_addr, request->remote_port) != ServerRequestState::Ending::None)
    return 1;
  // Posted, never sent: the user-interface thread may be waiting for this
  // thread inside mg_stop.
  state->post([&] { PostConsoleText(QString::fromLocal8Bit(message) + QStringLiteral("\n\n"), ConsoleRed); });
  return 0;
}
