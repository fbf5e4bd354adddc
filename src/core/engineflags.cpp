#include "core/engineflags.h"

#include <QList>

#include <algorithm>

namespace {

const QByteArray kDisableFeatures = QByteArrayLiteral("--disable-features=");

bool sandboxOff(const QList<QByteArray> &present)
{
  return qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") || present.contains("--no-sandbox");
}

// The engine reads one list of features to turn off: ours join the user's.
void disableFeatures(QList<QByteArray> &flags, const QList<QByteArray> &features)
{
  auto list = std::find_if(flags.begin(), flags.end(),
                           [](const QByteArray &flag) { return flag.startsWith(kDisableFeatures); });
  if (list == flags.end()) {
    flags.append(kDisableFeatures + features.join(','));
    return;
  }
  const QList<QByteArray> present = list->mid(kDisableFeatures.size()).split(',');
  for (const QByteArray &feature : features)
    if (!present.contains(feature))
      list->append((list->size() > kDisableFeatures.size() ? "," : "") + feature);
}

} // namespace

QByteArray WebEngineFlags(const QByteArray &present)
{
  QByteArray flags = QByteArrayLiteral("--process-per-site");
  if (sandboxOff(present.split(' ')))
    flags += QByteArrayLiteral(" --no-zygote");
  return flags;
}

QList<QByteArray> DisabledWebEngineFeatures()
{
  return {QByteArrayLiteral("CompressParkableStrings")};
}

void PrepareWebEngineFlags()
{
  const QByteArray present = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  QList<QByteArray> flags = present.split(' ');
  flags.removeAll(QByteArray());
  for (const QByteArray &flag : WebEngineFlags(present).split(' '))
    if (!flags.contains(flag))
      flags.append(flag);
  disableFeatures(flags, DisabledWebEngineFeatures());
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.join(' '));
}
