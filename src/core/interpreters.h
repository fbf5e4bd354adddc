#pragma once
// Interpreters a language can run with, for offering the ones found on this
// machine when the runtime configuration names none (or names one that is
// missing).
//
// Pure lookups; any thread (the PATH is read at each call).

#include "core/runsettings.h"

#include <QString>
#include <QStringList>

namespace Interpreters {

// Program names that run documents of the language with this display name
// ("Python" gives python3, python), best first; empty for other languages.
QStringList candidates(const QString &languageDisplayName);

// The first candidate found on the PATH, as an absolute path; empty when none is.
QString findFor(const QString &languageDisplayName);

// The run settings for `interpreterPath`: the options that make its output
// show as it is written (python's -u) or that the interpreter expects.
RunSettings settingsFor(const QString &interpreterPath);

// Whether `executable` (a configured interpreter: a path or a name looked up
// on the PATH, possibly followed by arguments) can be started.
bool isAvailable(const QString &executable);

} // namespace Interpreters
