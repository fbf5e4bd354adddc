#include "core/engineflags.h"

#include <QList>

namespace {

bool sandboxOff(const QList<QByteArray> &present)
{
  return qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") || present.contains("--no-sandbox");
}

} // namespace

QByteArray WebEngineFlags(const QByteArray &present)
{
  QByteArray flags = QByteArrayLiteral("--process-per-site");
  if (sandboxOff(present.split(' ')))
    flags += QByteArrayLiteral(" --no-zygote");
  return flags;
}

void PrepareWebEngineFlags()
{
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  const QList<QByteArray> present = flags.split(' ');
  for (const QByteArray &flag : WebEngineFlags(flags).split(' ')) {
    if (present.contains(flag))
      continue;
    if (!flags.isEmpty())
      flags.append(' ');
    flags.append(flag);
  }
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}
