#pragma once
// CBuiltInServer: the preview web server, an embedded CivetWeb instance that
// serves one folder on 127.0.0.1 only and runs CGI scripts (CivetWeb's
// default pattern **.cgi$|**.pl$|**.php$) through the configured interpreter.
//
// It answers only requests whose Host is 127.0.0.1 or localhost with its own
// port (a plain 403 otherwise: a web page elsewhere must not read the user's
// files through a name that resolves to 127.0.0.1), and never serves or lists
// dot-files and dot-folders (404).
//
// CGI scripts run through the zarnik-cgi-exec helper beside the executable,
// which gives each its own process group and nothing of ours but 0, 1 and 2.
//
// Owned by CServerManager; created on the first start and kept until the
// application ends. Start, Stop and the destructor run on the user-interface
// thread. CivetWeb's own threads serve the requests; the only code of ours
// that runs on them is the callbacks, which post their texts to the
// application object and never wait for the user-interface thread.
//
// The console lists every request ("GET /page.php 200 3.1 ms"; 4xx and 5xx
// in red), at most MaxLogLinesPerSecond a second with one line for the rest,
// and shows what CGI scripts write to standard error (red), which the helper
// hands over through a local socket of the user's.
//
// Stopping never blocks the user-interface thread: Stop wakes the library,
// ends the CGI process groups (SIGTERM, SIGKILL after StopGraceMs) and waits
// for the library's threads on a thread of its own; "Server stopped" and the
// state change follow when they have ended.

#include "server/webserver.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

struct mg_context;
struct mg_connection;
class CgiClientWatch;
class QLocalServer;
struct ServerRequestState;

class CBuiltInServer : public QObject, public CWebServer
{
  Q_OBJECT

public:
  // Time CGI scripts get to end after SIGTERM before SIGKILL.
  static constexpr int StopGraceMs = 700;
  // Requests listed in the console per second; the rest are folded into one
  // line a second.
  static constexpr int MaxLogLinesPerSecond = 20;
  // Characters of a request's path and query shown in its log line.
  static constexpr int MaxLoggedUri = 200;
  // See the options in Start.
  static constexpr const char *RequestTimeoutMs = "3000";
  static constexpr const char *WorkerThreads = "64";

  // Creates the "www" folder in the user's Documents folder (kept as the
  // initial root; every start replaces it).
  CBuiltInServer();
  // Stops a server that still runs, without console output, waiting about
  // two seconds at most, so that quitting does not hang on a script. A stop
  // that takes longer (a serving thread held by a process out of the stop's
  // reach) goes on alone: it owns everything it uses, and nothing of it or
  // of the library's threads posts to the application any more.
  ~CBuiltInServer() override;

  CBuiltInServer(const CBuiltInServer &) = delete;
  CBuiltInServer &operator=(const CBuiltInServer &) = delete;

  // Reads "CGI Bin Path", "Root Directory" and "Listening Port" anew, checks
  // them in that order (each failure shows its message and returns false),
  // then starts CivetWeb and writes the two start lines to the console.
  // A server that already runs is left as it is (true); one still stopping
  // is waited for first.
  bool Start(const QString &defaultRoot) override;
  // Begins the stop (see above) and returns at once. Does nothing unless running.
  void Stop() override;
  bool isRunning() const override { return m_context != nullptr && !m_stop; }
  bool isStopping() const override { return m_stop != nullptr; }

  // Waits up to `timeoutMs` for a stop under way to end and finishes it.
  // True when the server is stopped afterwards.
  bool waitForStopped(int timeoutMs);

  // The folder served by the last start (or the "www" folder before any).
  QString rootDirectory() const { return m_rootDirectory; }
  // The port text of the running server ("" while stopped).
  QString portText() const { return m_portText; }

  // The CGI helper's path: zarnik-cgi-exec in the application folder, else
  // in ../libexec/zarnik from the executable (installed).
  static QString cgiHelperPath();

private:
  struct StopJob;

  static int logMessage(const mg_connection *connection, const char *message);
  static int beginRequest(mg_connection *connection);
  static void endRequest(const mg_connection *connection, int status);
  void reportFolded();
  // The local socket on which the CGI helpers report standard error and
  // exit status; its path, or empty when it could not be made.
  QString startCgiLog();
  void stopCgiLog();

  void beginStop(bool report);
  void finishStop();

  QString m_rootDirectory;
  QString m_portText;
  mg_context *m_context = nullptr;
  std::shared_ptr<ServerRequestState> m_state; // shared with the library's threads
  std::unique_ptr<CgiClientWatch> m_clientWatch;
  std::shared_ptr<StopJob> m_stop;
  int m_serial = 0;
  QTimer m_foldTimer;
  QLocalServer *m_cgiLog = nullptr;
};
