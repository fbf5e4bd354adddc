/*
 * Creates the web server on the first start, forwards start and stop to it, and turns its state
 * into signals by comparing it with the state last reported, whether a change came from a call
 * here or from the server's own handler.
 */
#include "server/servermanager.h"

#include "server/builtinserver.h"

#include <QPointer>

namespace {
QPointer<CServerManager> g_instance;
}

CServerManager::CServerManager(QObject *parent) : QObject(parent)
{
  g_instance = this;
}

CServerManager::~CServerManager() = default;

CServerManager *CServerManager::instance()
{
  return g_instance.data();
}

bool CServerManager::StartServer(const QString &defaultRoot)
{
  if (!m_server) {
    m_server = std::make_unique<CBuiltInServer>();
    m_server->setStateChangedHandler([this] { onServerStateChanged(); });
  }
  const bool ok = m_server->Start(defaultRoot);
  onServerStateChanged();
  return ok;
}

void CServerManager::StopServer()
{
  if (!m_server || !m_server->isRunning())
    return;
  m_server->Stop();
  onServerStateChanged();
}

bool CServerManager::serverRunning() const
{
  return m_server && m_server->isRunning();
}

bool CServerManager::serverStopping() const
{
  return m_server && m_server->isStopping();
}

void CServerManager::onServerStateChanged()
{
  const bool running = serverRunning();
  const bool stopping = serverStopping();
  if (running == m_lastRunning && stopping == m_lastStopping)
    return;
  const bool runningChanged = running != m_lastRunning;
  // The remembered state is updated before the signals go out, so a slot that calls back into the
  // manager compares against the new state and does not report the same change twice.
  m_lastRunning = running;
  m_lastStopping = stopping;
  if (runningChanged)
    emit serverRunningChanged(running);
  emit serverStateChanged();
}
