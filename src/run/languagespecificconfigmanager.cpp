#include "run/languagespecificconfigmanager.h"

#include "core/appfolder.h"
#include "core/runtimeconfig.h"
#include "ui/messagebox.h"

bool CLanguageSpecificConfigManager::LoadRuntimeConfig(const QString &key, RunSettings *target) const
{
  const QString path = ConfigFilePath();
  if (path.isEmpty()) {
    ShowAppMessage(QStringLiteral("Unable to read the configuration file, runtime_config.xml!"));
    return false;
  }

  const RuntimeConfigLookup lookup = LookupRuntimeConfig(path, key);
  switch (lookup.status) {
  case RuntimeConfigStatus::LoadFailed:
    ShowAppMessage(QStringLiteral("Could not load runtime_config.xml file."));
    return false;
  case RuntimeConfigStatus::NoRoot:
  case RuntimeConfigStatus::NoEntries:
  case RuntimeConfigStatus::IncompleteEntry:
    return false;
  case RuntimeConfigStatus::NoMatch:
    return true;
  case RuntimeConfigStatus::Found:
    if (target)
      *target = lookup.settings;
    return true;
  }
  return false;
}

QString CLanguageSpecificConfigManager::ConfigFilePath()
{
  return RuntimeConfigFilePath(ApplicationFolder());
}
