#include "core/engineflags.h"

#include <QList>

QByteArray WebEngineFlags()
{
  return QByteArrayLiteral("--process-per-site");
}

void PrepareWebEngineFlags()
{
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  const QList<QByteArray> present = flags.split(' ');
  for (const QByteArray &flag : WebEngineFlags().split(' ')) {
    if (present.contains(flag))
      continue;
    if (!flags.isEmpty())
      flags.append(' ');
    flags.append(flag);
  }
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}
