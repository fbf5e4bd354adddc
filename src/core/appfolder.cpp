#include "appfolder.h"

#include <QCoreApplication>
#include <QFileInfo>

QString ApplicationFolder()
{
  const QString fromEnv = qEnvironmentVariable("ZARNIK_APP_DIR");
  if (!fromEnv.isEmpty())
    return QFileInfo(fromEnv).absoluteFilePath();
  if (!QCoreApplication::instance())
    return QString();
  return QCoreApplication::applicationDirPath();
}
