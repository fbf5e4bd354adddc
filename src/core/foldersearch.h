#pragma once
// FolderSearch: what "Find in Folder" asks for, and the ripgrep command
// lines that do it. ripgrep walks the folder, skips binary files, and
// applies .gitignore (also in a folder that is not a repository) unless
// asked not to; hidden files and folders are searched, the version-control
// folder .git is not; symbolic links are followed (ripgrep reports loops
// and goes on). Its regular expressions are Rust's (no look-around, no
// back-references) and the same engine searches the open documents' text,
// so one search means the same in both.
//
// The file filter takes the file tree's wildcards: patterns apart by
// commas or semicolons, blanks around them ignored, matched against the
// whole file name, case-sensitively, "*" any run of characters, "?" one
// character, every other character itself. An empty filter takes every file.
//
// Pure functions; any thread.

#include <QString>
#include <QStringList>

struct FolderSearchOptions
{
  QString text;
  QString folder;
  QString filter;
  bool matchCase = false;
  bool wholeWord = false;
  bool regularExpression = false;
  bool skipIgnored = true; // skip what .gitignore ignores
};

namespace FolderSearch {

// The filter's patterns, trimmed, without empty ones.
QStringList filterPatterns(const QString &filter);
// A wildcard pattern as a ripgrep glob matching the same names: the glob
// syntax's own characters ([ ] { } ! \) stand for themselves.
QString globForWildcard(const QString &pattern);

// Search `options.folder` (as an absolute path), writing JSON.
QStringList searchArguments(const FolderSearchOptions &options);
// Search what comes on standard input (an open document's text), with the
// same pattern options.
QStringList standardInputArguments(const FolderSearchOptions &options);
// List the files the folder search reads, each path followed by a NUL.
QStringList listingArguments(const FolderSearchOptions &options);

} // namespace FolderSearch
