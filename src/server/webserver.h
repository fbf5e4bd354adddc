#pragma once
// CWebServer: a local web server that the preview commands start and stop.
// The server manager owns the one instance; user-interface thread only.

#include <QString>

class CWebServer
{
public:
  virtual ~CWebServer() = default;

  // Starts serving. `defaultRoot` is the folder served when no root folder is
  // configured. Returns true when the server runs afterwards; every failure
  // has already been shown to the user.
  virtual bool Start(const QString &defaultRoot) = 0;
  // Stops a running server; returns once the server's threads have ended.
  virtual void Stop() = 0;
  virtual bool isRunning() const = 0;
};
