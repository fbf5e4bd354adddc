// The runtime configuration: any file is read without harm, and an entry
// written is read back exactly (every text XML can hold), the file's other
// entries kept; what XML cannot hold is refused and the file left as it was.
#include "fuzzinput.h"

#include "core/runtimeconfig.h"

#include <QFile>

namespace {

bool storable(const QString &text)
{
  return !text.contains(QChar(0)) && text.isValidUtf16();
}

bool sameLookup(const RuntimeConfigLookup &a, const RuntimeConfigLookup &b)
{
  return a.status == b.status && a.settings.executable == b.settings.executable
         && a.settings.preOptions == b.settings.preOptions && a.settings.postOptions == b.settings.postOptions;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  FuzzInput in(data, size);
  static const ScratchFile scratch(QStringLiteral("runtime_config.xml"));
  const QString &file = scratch.path();
  const QString key = in.units(24);
  const QString otherKey = in.units(8);
  const RunSettings settings{in.units(64), in.units(64), in.units(64)};
  // What the file held before: nothing, a file of two entries, or bytes.
  const int start = in.number(3);
  QByteArray before;
  if (start == 1)
    before = "<zarnik><config mode=\"" + otherKey.toUtf8() + "\"><executable>o</executable><preoptions/>"
             "<postoptions>p</postoptions></config><config mode=\"x\"/></zarnik>";
  else if (start == 2)
    before = in.rest();
  if (start == 0)
    QFile::remove(file);
  else
    scratch.write(before);

  const RuntimeConfigLookup other = LookupRuntimeConfig(file, otherKey);
  (void)LookupRuntimeConfig(file, key);
  const QString failure = WriteRuntimeConfigEntry(file, key, settings);
  const bool valid = storable(key) && storable(settings.executable) && storable(settings.preOptions)
                     && storable(settings.postOptions);
  if (!failure.isEmpty()) {
    // Refused: only what XML cannot hold, a file that does not parse, or
    // one that would not say the same once printed again.
    FUZZ_CHECK(!valid || other.status == RuntimeConfigStatus::LoadFailed || failure.contains(QLatin1String("would change")));
    FUZZ_CHECK(start == 0 ? !QFile::exists(file) : scratch.read() == before);
    return 0;
  }
  FUZZ_CHECK(valid);
  const RuntimeConfigLookup back = LookupRuntimeConfig(file, key);
  FUZZ_CHECK(back.status == RuntimeConfigStatus::Found);
  FUZZ_CHECK(back.settings.executable == settings.executable);
  FUZZ_CHECK(back.settings.preOptions == settings.preOptions);
  FUZZ_CHECK(back.settings.postOptions == settings.postOptions);
  if (otherKey != key && other.status != RuntimeConfigStatus::LoadFailed && other.status != RuntimeConfigStatus::NoRoot
      && other.status != RuntimeConfigStatus::NoEntries)
    FUZZ_CHECK(sameLookup(LookupRuntimeConfig(file, otherKey), other));
  return 0;
}
