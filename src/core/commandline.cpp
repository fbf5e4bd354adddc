#include "core/commandline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace CommandLine {

PathKind Probe(const QString &path)
{
  struct stat st {};
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
    return PathKind::Missing;
  if (S_ISREG(st.st_mode))
    return PathKind::File;
  if (S_ISDIR(st.st_mode))
    return PathKind::Folder;
  return PathKind::Special;
}

namespace {

// A line or column number: decimal digits that fit an int and are not 0.
int placeNumber(const QString &text)
{
  bool ok = false;
  const int n = text.toInt(&ok);
  return ok && n > 0 ? n : 0;
}

// `arg` taken from `base`. Joined by hand: QDir takes a name that starts
// with ":" for one of Qt's embedded resources, never a file.
QString absoluteFrom(const QString &base, const QString &arg)
{
  return QDir::cleanPath(arg.startsWith(QLatin1Char('/')) ? arg : base + QLatin1Char('/') + arg);
}

} // namespace

QList<OpenRequest> ParseOpenArguments(const QStringList &args, const QString &currentFolder)
{
  static const QRegularExpression lineArg(QStringLiteral("^\\+(\\d+)$"));
  static const QRegularExpression placeSuffix(QStringLiteral("^(.+?):(\\d+)(?::(\\d+))?$"));
  const QString base = QDir(currentFolder).absolutePath();
  QList<OpenRequest> requests;
  int pendingLine = 0;
  for (const QString &arg : args) {
    if (arg.isEmpty())
      continue;
    const QRegularExpressionMatch plus = lineArg.match(arg);
    if (plus.hasMatch()) {
      pendingLine = placeNumber(plus.captured(1));
      continue;
    }
    OpenRequest request;
    request.path = absoluteFrom(base, arg);
    request.line = pendingLine;
    pendingLine = 0;
    if (Probe(request.path) == PathKind::Missing) {
      const QRegularExpressionMatch place = placeSuffix.match(arg);
      if (place.hasMatch()) {
        request.path = absoluteFrom(base, place.captured(1));
        request.line = placeNumber(place.captured(2));
        // A column without a line is no place ("a.js:0:5").
        request.column = request.line ? placeNumber(place.captured(3)) : 0;
      }
    }
    requests.append(request);
  }
  return requests;
}

} // namespace CommandLine
