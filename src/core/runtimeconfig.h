#pragma once
// Reading the runtime configuration file: which interpreter, and which
// options before and after the document path, run a document of a language.
//
// The file is XML:
//   <zarnik>
//     <config mode="python">
//       <executable>python3</executable>
//       <preoptions>-u</preoptions>
//       <postoptions></postoptions>
//     </config>
//   </zarnik>
// Only the first "zarnik" element at document level and its direct "config"
// children are read, in document order. The key is compared with the "mode"
// attribute exactly (whole string, case-sensitive; a missing attribute is the
// empty string). The first matching entry decides. Element texts are taken
// whole, white space included; an empty element gives the empty string.
//
// Nothing is cached: every lookup parses the file anew. Any thread.

#include "core/runsettings.h"

#include <QString>

enum class RuntimeConfigStatus {
  Found,           // settings holds the entry's three texts
  NoMatch,         // the file is fine but no entry has the key
  LoadFailed,      // missing, unreadable, empty or not well-formed
  NoRoot,          // no "zarnik" element at document level
  NoEntries,       // the root has no "config" child
  IncompleteEntry, // the first matching entry lacks executable, preoptions or postoptions
};

struct RuntimeConfigLookup
{
  RuntimeConfigStatus status = RuntimeConfigStatus::LoadFailed;
  RunSettings settings; // filled only for Found
  QString reason;       // why a lookup failed, for logs and tests; empty on success
};

// Looks `key` up in the file at `filePath`. Never throws; the status says how
// it ended. Texts are decoded as UTF-8 (character references included).
[[nodiscard]] RuntimeConfigLookup LookupRuntimeConfig(const QString &filePath, const QString &key);

// "<applicationFolder>/xmlconfig/runtime_config.xml", or empty when the
// folder is empty.
[[nodiscard]] QString RuntimeConfigFilePath(const QString &applicationFolder);

// The user's own runtime configuration: runtime_config.xml in the folder of
// the settings file. Its entries win over the shipped file's, entry by entry
// (key by key); the program writes only this one.
[[nodiscard]] QString UserRuntimeConfigFilePath();

// A new user configuration: a comment saying what the file is for, and the
// root element holding no entry but a comment with the entries of the
// shipped file at `shippedFilePath`, each written so that it reads the same
// once copied out of the comment. Without a readable shipped file that
// comment is left out.
[[nodiscard]] QByteArray NewUserRuntimeConfig(const QString &shippedFilePath);

// Writes `settings` as the entry for `key` into the file at `filePath`
// (created with NewUserRuntimeConfig() of the shipped file when missing; an
// entry with the key is replaced, other content kept). Texts and key are
// written so that LookupRuntimeConfig gives them back exactly, white space
// alone, CR and control characters included. Returns an empty text on success, else why
// it failed (the file is then unchanged); a text holding a NUL or half a
// surrogate pair, which XML cannot hold, fails.
[[nodiscard]] QString WriteRuntimeConfigEntry(const QString &filePath, const QString &key, const RunSettings &settings);
