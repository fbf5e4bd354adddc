#pragma once
// CLanguageSpecificConfigManager: looks a language up in the runtime
// configuration file beside the executable (xmlconfig/runtime_config.xml)
// and copies the matching entry into a view's run settings. Reports a missing
// or broken file with ShowAppMessage.
//
// Holds no state: the file is read anew at each lookup, so an edit takes
// effect at the next one. Each source document owns one (or makes one when
// needed; they are interchangeable). User-interface thread only (it may show
// a modal message).
//
// Keys: the editor looks up the Ace mode id ("php") when its page has loaded
// and after every successful save; Run looks up the display name ("PHP").
// Since Run saves first, an entry keyed by display name is applied last.
//
// The user's own file (UserRuntimeConfigFilePath(), in the settings folder)
// is consulted first: an entry there wins over the shipped file's entry with
// the same key.

#include "core/runsettings.h"

#include <QString>

class CLanguageSpecificConfigManager
{
public:
  // Looks `key` up and, when an entry matches, copies its executable,
  // preoptions and postoptions into `target` (nothing is stored when target
  // is null). Pass the run settings of the view the lookup is for.
  //   - application folder unknown: "Unable to read the configuration file,
  //     runtime_config.xml!", false;
  //   - file missing, unreadable or malformed: "Could not load
  //     runtime_config.xml file.", false;
  //   - no "zarnik" root or no "config" entry: false, no message;
  //   - no entry with the key: true, target unchanged;
  //   - the first matching entry lacks one of its three elements: false,
  //     target unchanged (later entries are not consulted);
  //   - found: true.
  bool LoadRuntimeConfig(const QString &key, RunSettings *target) const;

  // The file the lookup reads: xmlconfig/runtime_config.xml in the
  // application folder (ApplicationFolder(), core/appfolder.h), or empty when
  // that folder is unknown. The Configure command opens this path.
  static QString ConfigFilePath();

  // The user's runtime configuration (UserRuntimeConfigFilePath(), created
  // when missing with the shipped entries in a comment, for copying out),
  // which Configure opens; empty when it cannot be created.
  static QString UserConfigFileForEditing();
};
