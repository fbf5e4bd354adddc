#pragma once
// CServerManager: owns the preview web server and answers whether it runs.
// The application object creates one at start-up and deletes it at exit;
// the editor view's server commands reach it through instance(). It stays
// reachable so because the process serves one site on one loopback port:
// the commands, the options pane and the live preview all mean that server.
// User-interface thread only.

#include <QObject>
#include <QString>

#include <memory>

class CWebServer;

class CServerManager : public QObject
{
  Q_OBJECT

public:
  explicit CServerManager(QObject *parent = nullptr);
  // Stops a running server (quietly) before the application goes away.
  ~CServerManager() override;

  // The manager created last and still alive, or nullptr.
  static CServerManager *instance();

  // Creates the built-in server on the first call, then starts it with
  // `defaultRoot` as the folder served when "Root Directory" is empty.
  // Returns whether the server runs; failures were shown to the user.
  bool StartServer(const QString &defaultRoot);
  // Begins stopping the server when it runs (it stops in the background;
  // serverStateChanged follows); otherwise does nothing.
  void StopServer();

  // True while the server runs (the Stop command is enabled, Start is not).
  bool serverRunning() const;
  // True while a stop is under way (neither Start nor Stop is enabled).
  bool serverStopping() const;
  // The server, or nullptr before the first start.
  CWebServer *server() const { return m_server.get(); }

signals:
  void serverRunningChanged(bool running);
  // serverRunning() or serverStopping() changed.
  void serverStateChanged();

private:
  void onServerStateChanged();

  std::unique_ptr<CWebServer> m_server;
  bool m_lastRunning = false;
  bool m_lastStopping = false;
};
