#pragma once
// CWebServer: a local web server that the preview commands start and stop.
// The server manager owns the one instance; user-interface thread only.

#include <QString>

#include <functional>

class CWebServer
{
public:
  virtual ~CWebServer() = default;

  // Starts serving. `defaultRoot` is the folder served when no root folder is
  // configured. Returns true when the server runs afterwards; every failure
  // has already been shown to the user.
  virtual bool Start(const QString &defaultRoot) = 0;
  // Begins stopping a running server and returns at once; the state handler
  // is called when the server has stopped.
  virtual void Stop() = 0;
  // Serving requests (started, and no stop begun).
  virtual bool isRunning() const = 0;
  // A stop has begun and not ended yet.
  virtual bool isStopping() const = 0;

  // Called on the user-interface thread whenever isRunning() or isStopping()
  // changes after a call has returned (a stop ending, in practice).
  void setStateChangedHandler(std::function<void()> handler) { m_stateChanged = std::move(handler); }

protected:
  void notifyStateChanged()
  {
    if (m_stateChanged)
      m_stateChanged();
  }

private:
  std::function<void()> m_stateChanged;
};
