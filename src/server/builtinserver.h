#pragma once
// CBuiltInServer: the preview web server, an embedded CivetWeb instance that
// serves one folder on 127.0.0.1 only and runs CGI scripts (CivetWeb's
// default pattern **.cgi$|**.pl$|**.php$) through the configured interpreter.
//
// Owned by CServerManager; created on the first start and kept until the
// application ends. Start, Stop and the destructor run on the user-interface
// thread. CivetWeb's own threads serve the requests; the only code of ours
// that runs on them is the log callback, which posts its text to the
// application object as MSG_SHELL_OUTPUT (colour 1) and never waits for the
// user-interface thread, since that thread waits for them inside Stop.

#include "server/webserver.h"

#include <QString>

struct mg_context;
struct mg_connection;

class CBuiltInServer : public CWebServer
{
public:
  // Creates the "www" folder in the user's Documents folder (kept as the
  // initial root; every start replaces it).
  CBuiltInServer();
  // Stops a server that still runs, without console output: the library's
  // threads must not outlive the application object they post to.
  ~CBuiltInServer() override;

  CBuiltInServer(const CBuiltInServer &) = delete;
  CBuiltInServer &operator=(const CBuiltInServer &) = delete;

  // Reads "CGI Bin Path", "Root Directory" and "Listening Port" anew, checks
  // them in that order (each failure shows its message and returns false),
  // then starts CivetWeb and writes the two start lines to the console.
  // A server that already runs is left as it is (true).
  bool Start(const QString &defaultRoot) override;
  // Blocks until CivetWeb's threads have ended, then writes "Server stopped".
  // Does nothing while stopped.
  void Stop() override;
  bool isRunning() const override { return m_context != nullptr; }

  // The folder served by the last start (or the "www" folder before any).
  QString rootDirectory() const { return m_rootDirectory; }
  // The port text of the running server ("" while stopped).
  QString portText() const { return m_portText; }

private:
  static int logMessage(const mg_connection *connection, const char *message);

  QString m_rootDirectory;
  QString m_portText;
  mg_context *m_context = nullptr;
};
