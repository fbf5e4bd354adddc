#pragma once
// The program's command line: what to open and where. Besides plain paths
// it takes the forms other editors take, "FILE:LINE", "FILE:LINE:COLUMN"
// and "+LINE FILE", and tells files from folders and from special files
// (FIFOs, devices, sockets), which the program never opens for reading.
//
// Pure functions; any thread.

#include <QList>
#include <QString>
#include <QStringList>

struct OpenRequest
{
  QString path;   // absolute
  int line = 0;   // 1-based; 0: wherever the document opens
  int column = 0; // 1-based; 0: the start of the line

  bool operator==(const OpenRequest &other) const
  {
    return path == other.path && line == other.line && column == other.column;
  }
};

namespace CommandLine {

enum class PathKind { Missing, File, Folder, Special };

// What `path` names, following links; Missing when it cannot be looked at.
// Asks the file system (stat) without opening anything.
PathKind Probe(const QString &path);

// The requests of the positional arguments `args`, in order. Relative paths
// (every argument not starting with "/", one starting with ":" too) are taken
// from `currentFolder`. "+LINE" applies to the file after it. An
// argument that names an existing entry is that entry, whatever it looks
// like; otherwise a trailing ":LINE" or ":LINE:COLUMN" (decimal numbers) is
// taken off as the place to open at. A "+LINE" with no file after it is
// dropped; empty arguments are skipped.
QList<OpenRequest> ParseOpenArguments(const QStringList &args, const QString &currentFolder);

} // namespace CommandLine
