/*
 * Resolves a key against two runtime configuration files, the user's before the shipped one, and
 * fills the caller's run settings from the first that has a complete entry. Nothing is kept
 * between calls. The user's file is optional for a lookup and is created only when it is asked for
 * editing.
 */
#include "run/languagespecificconfigmanager.h"

#include "core/appfolder.h"
#include "core/runtimeconfig.h"
#include "ui/messagebox.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

bool CLanguageSpecificConfigManager::LoadRuntimeConfig(const QString &key, RunSettings *target) const
{
  const QString path = ConfigFilePath();
  if (path.isEmpty()) {
    ShowAppMessage(QStringLiteral("Unable to read the configuration file, runtime_config.xml!"));
    return false;
  }

  // The user's own entries win, key by key.
  const QString userPath = UserRuntimeConfigFilePath();
  if (QFileInfo::exists(userPath)) {
    const RuntimeConfigLookup user = LookupRuntimeConfig(userPath, key);
    if (user.status == RuntimeConfigStatus::Found) {
      if (target)
        *target = user.settings;
      return true;
    }
    // An incomplete entry ends the lookup, so it hides a shipped entry with the same key. NoMatch,
    // NoRoot and NoEntries fall through to the shipped file without a message.
    if (user.status == RuntimeConfigStatus::IncompleteEntry)
      return false;
    if (user.status == RuntimeConfigStatus::LoadFailed)
      ShowAppMessage(QStringLiteral("Could not load %1 (%2); the configuration beside the program is used.")
                       .arg(userPath, user.reason));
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

QString CLanguageSpecificConfigManager::UserConfigFileForEditing()
{
  const QString path = UserRuntimeConfigFilePath();
  if (QFileInfo::exists(path))
    return path;
  QDir().mkpath(QFileInfo(path).absolutePath());
  // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
  // leaves no partial file for later lookups to read. If the folder could not be made, open()
  // fails and the result is empty.
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly)) {
    file.write(NewUserRuntimeConfig(ConfigFilePath()));
    if (file.commit())
      return path;
  }
  return QString();
}
