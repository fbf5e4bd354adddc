/*
 * Routes a command id through a map to an extension's index and its own code; indices stay valid
 * because extensions are only appended, until release() drops map and extensions together.
 */
#include "app/pluginmanager.h"

#include "core/commandids.h"

CPluginManager::CPluginManager() = default;

CPluginManager::~CPluginManager()
{
  release();
}

int CPluginManager::addPlugin(std::unique_ptr<IZarnikPlugin> plugin)
{
  if (!plugin)
    return -1;
  m_plugins.push_back(std::move(plugin));
  return int(m_plugins.size()) - 1;
}

bool CPluginManager::mapCommand(int commandId, int pluginIndex, int code)
{
  if (commandId < CommandId::PluginFirst || commandId > CommandId::PluginLast)
    return false;
  if (pluginIndex < 0 || pluginIndex >= count())
    return false;
  // A second mapping of the same id replaces the first.
  m_commands.insert(commandId, Target{pluginIndex, code});
  return true;
}

IZarnikPlugin *CPluginManager::plugin(int index) const
{
  if (index < 0 || index >= count())
    return nullptr;
  return m_plugins[size_t(index)].get();
}

bool CPluginManager::onCommand(int commandId)
{
  const auto it = m_commands.constFind(commandId);
  if (it == m_commands.constEnd())
    return false;
  if (IZarnikPlugin *target = plugin(it->index)) {
    target->onCommand(it->code);
    return true;
  }
  return false;
}

void CPluginManager::release()
{
  // Clearing the map first leaves no command pointing at an extension that is being deleted.
  m_commands.clear();
  m_plugins.clear();
}
