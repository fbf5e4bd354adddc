/*
 * Maps a language's display name to program names, finds the first of them on the PATH, and turns
 * a chosen path into run settings. findFor walks the list from candidates in table order, while
 * isAvailable judges a configured command line independently of that table. Nothing is remembered
 * between calls.
 */
#include "core/interpreters.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace Interpreters {

QStringList candidates(const QString &languageDisplayName)
{
  static const struct
  {
    const char *language;
    const char *programs;
  } table[] = {
    {"Python", "python3 python"},
    {"PHP", "php"},
    {"JavaScript", "node nodejs"},
    {"Ruby", "ruby"},
    {"Perl", "perl"},
    {"Lua", "lua lua5.4 lua5.3 lua5.1"},
    {"Tcl", "tclsh"},
    {"SH", "bash sh"},
  };
  for (const auto &row : table) {
    if (languageDisplayName == QLatin1String(row.language))
      return QString::fromLatin1(row.programs).split(QLatin1Char(' '));
  }
  return {};
}

QString findFor(const QString &languageDisplayName)
{
  for (const QString &program : candidates(languageDisplayName)) {
    const QString found = QStandardPaths::findExecutable(program);
    if (!found.isEmpty())
      return found;
  }
  return {};
}

RunSettings settingsFor(const QString &interpreterPath)
{
  RunSettings settings;
  settings.executable = interpreterPath;
  const QString name = QFileInfo(interpreterPath).fileName();
  // A prefix test, so python3 and python3.11 get -u as well, whereas php has to match in full.
  if (name.startsWith(QLatin1String("python")))
    settings.preOptions = QStringLiteral("-u"); // unbuffered: output shows as it is printed
  else if (name == QLatin1String("php"))
    settings.preOptions = QStringLiteral("-f");
  return settings;
}

bool isAvailable(const QString &executable)
{
  const QString trimmed = executable.trimmed();
  if (trimmed.isEmpty())
    return false;
  // A path with blanks may be written without quotes.
  if (QFileInfo(trimmed).isAbsolute() && QFileInfo(trimmed).isFile())
    return QFileInfo(trimmed).isExecutable();
  // Reached for bare names and for paths followed by arguments: "python3 -u" gives python3, and
  // only that part is tested.
  const QString program = QProcess::splitCommand(trimmed).value(0);
  if (program.isEmpty())
    return false;
  if (program.contains(QLatin1Char('/'))) {
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable();
  }
  return !QStandardPaths::findExecutable(program).isEmpty();
}

} // namespace Interpreters
