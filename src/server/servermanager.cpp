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
  if (!m_server)
    m_server = std::make_unique<CBuiltInServer>();
  const bool wasRunning = m_server->isRunning();
  const bool ok = m_server->Start(defaultRoot);
  if (m_server->isRunning() != wasRunning)
    emit serverRunningChanged(m_server->isRunning());
  return ok;
}

void CServerManager::StopServer()
{
  if (!m_server || !m_server->isRunning())
    return;
  m_server->Stop();
  emit serverRunningChanged(m_server->isRunning());
}

bool CServerManager::serverRunning() const
{
  return m_server && m_server->isRunning();
}
