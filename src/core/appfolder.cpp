/*
 * Picks the resource folder by probing for one marker page, first beside the executable, then in
 * the installed place, and falls back to the executable's folder.
 */
#include "appfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef ZARNIK_DATA_FROM_BIN
#define ZARNIK_DATA_FROM_BIN "../share/zarnik"
#endif

namespace {

bool holdsPage(const QString &folder)
{
  return QFileInfo::exists(folder + QStringLiteral("/scripts/index.html"));
}

} // namespace

QString ApplicationFolderFor(const QString &executableFolder)
{
  if (executableFolder.isEmpty() || holdsPage(executableFolder))
    return executableFolder;
  // With the default macro, /opt/z/bin becomes /opt/z/bin/../share/zarnik, which cleanPath()
  // shortens to /opt/z/share/zarnik.
  const QString installed =
    QDir::cleanPath(executableFolder + QLatin1Char('/') + QLatin1String(ZARNIK_DATA_FROM_BIN));
  if (holdsPage(installed))
    return installed;
  return executableFolder;
}

QString ApplicationFolder()
{
  const QString fromEnv = qEnvironmentVariable("ZARNIK_APP_DIR");
  if (!fromEnv.isEmpty())
    return QFileInfo(fromEnv).absoluteFilePath();
  // Leaving before the static below keeps this early empty answer from being remembered.
  if (!QCoreApplication::instance())
    return QString();
  // Looked up once: the answer cannot change while the program runs.
  static const QString folder = ApplicationFolderFor(QCoreApplication::applicationDirPath());
  return folder;
}
