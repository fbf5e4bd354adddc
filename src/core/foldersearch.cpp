#include "core/foldersearch.h"

#include <QDir>
#include <QRegularExpression>

namespace FolderSearch {

namespace {

// The name of the file type the filter's globs are given as. A type (not
// --glob) keeps ignore rules in force: ripgrep's globs would override them.
const QString FilterType = QStringLiteral("zarnikfilter");

// Which files: the walk's rules and the filter.
QStringList walkArguments(const FolderSearchOptions &options)
{
  QStringList args{QStringLiteral("--hidden"), QStringLiteral("--follow"), QStringLiteral("--glob"),
                   QStringLiteral("!.git")};
  if (options.skipIgnored)
    args << QStringLiteral("--no-require-git");
  else
    args << QStringLiteral("--no-ignore");
  const QStringList patterns = filterPatterns(options.filter);
  for (const QString &pattern : patterns)
    args << QStringLiteral("--type-add") << FilterType + QLatin1Char(':') + globForWildcard(pattern);
  if (!patterns.isEmpty())
    args << QStringLiteral("--type") << FilterType;
  return args;
}

// How to match: the pattern and its options.
QStringList patternArguments(const FolderSearchOptions &options)
{
  QStringList args{QStringLiteral("--json"), QStringLiteral("--crlf")};
  args << (options.matchCase ? QStringLiteral("--case-sensitive") : QStringLiteral("--ignore-case"));
  if (options.wholeWord)
    args << QStringLiteral("--word-regexp");
  if (!options.regularExpression)
    args << QStringLiteral("--fixed-strings");
  // After -e the text is the pattern even when it starts with a dash.
  args << QStringLiteral("--regexp") << options.text;
  return args;
}

QString folderArgument(const FolderSearchOptions &options)
{
  return QDir::cleanPath(QDir(options.folder).absolutePath());
}

} // namespace

QStringList filterPatterns(const QString &filter)
{
  QStringList patterns;
  for (const QString &piece : filter.split(QRegularExpression(QStringLiteral("[,;]")))) {
    const QString pattern = piece.trimmed();
    if (!pattern.isEmpty())
      patterns << pattern;
  }
  return patterns;
}

QString globForWildcard(const QString &pattern)
{
  QString glob;
  glob.reserve(pattern.size());
  for (QChar c : pattern) {
    if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('{') || c == QLatin1Char('}') ||
        c == QLatin1Char('!') || c == QLatin1Char('\\'))
      glob += QLatin1Char('\\');
    glob += c;
  }
  return glob;
}

QStringList searchArguments(const FolderSearchOptions &options)
{
  // --no-config: a user's ripgrep configuration must not change what we read.
  return QStringList{QStringLiteral("--no-config")} + walkArguments(options) + patternArguments(options) +
         QStringList{QStringLiteral("--"), folderArgument(options)};
}

QStringList standardInputArguments(const FolderSearchOptions &options)
{
  return QStringList{QStringLiteral("--no-config")} + patternArguments(options) +
         QStringList{QStringLiteral("--"), QStringLiteral("-")};
}

QStringList listingArguments(const FolderSearchOptions &options)
{
  return QStringList{QStringLiteral("--no-config"), QStringLiteral("--files"), QStringLiteral("--null")} +
         walkArguments(options) + QStringList{QStringLiteral("--"), folderArgument(options)};
}

} // namespace FolderSearch
