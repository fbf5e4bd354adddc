#include "core/engineflags.h"

#include <QList>

#include <algorithm>

QByteArray WebEngineFlags()
{
  return QByteArrayLiteral("--process-per-site --js-flags=--expose-gc-as=zarnikCollectGarbage");
}

void PrepareWebEngineFlags()
{
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  const QList<QByteArray> present = flags.split(' ');
  for (const QByteArray &flag : WebEngineFlags().split(' ')) {
    if (present.contains(flag))
      continue;
    // The engine takes one set of script-engine switches: the user's stand.
    if (flag.startsWith("--js-flags=") &&
        std::any_of(present.begin(), present.end(), [](const QByteArray &f) { return f.startsWith("--js-flags="); }))
      continue;
    if (!flags.isEmpty())
      flags.append(' ');
    flags.append(flag);
  }
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}
