/*
 * Edits the engine's switch list in the process environment: splits it at blanks, adds the
 * program's own switches where they are missing, merges the disabled features and writes the list
 * back. Calling it again adds nothing.
 */
#include "core/engineflags.h"

#include <QByteArray>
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
  // Without such a switch a new one is added; otherwise the existing one is extended.
  auto list = std::find_if(flags.begin(), flags.end(),
                           [](const QByteArray &flag) { return flag.startsWith(kDisableFeatures); });
  if (list == flags.end()) {
    flags.append(kDisableFeatures + features.join(','));
    return;
  }
  const QList<QByteArray> present = list->mid(kDisableFeatures.size()).split(',');
  // The comma is left out when the user's list is empty. "--disable-features=A" becomes
  // "--disable-features=A,CompressParkableStrings".
  for (const QByteArray &feature : features)
    if (!present.contains(feature))
      list->append((list->size() > kDisableFeatures.size() ? "," : "") + feature);
}

// Ours, for the user's switches `present`.
QList<QByteArray> ourFlags(const QList<QByteArray> &present)
{
  QList<QByteArray> flags{QByteArrayLiteral("--process-per-site")};
  // Looks at the user's own switches, so they must be parsed before this is asked.
  if (sandboxOff(present))
    flags.append(QByteArrayLiteral("--no-zygote"));
  return flags;
}

const QList<QByteArray> kFeaturesOff{QByteArrayLiteral("CompressParkableStrings")};

} // namespace

void PrepareWebEngineFlags()
{
  QList<QByteArray> flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ');
  // An unset variable or doubled blanks leave empty entries after the split.
  flags.removeAll(QByteArray());
  for (const QByteArray &flag : ourFlags(flags))
    if (!flags.contains(flag))
      flags.append(flag);
  disableFeatures(flags, kFeaturesOff);
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.join(' '));
}
