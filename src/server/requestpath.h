#pragma once
// Where a request leads in the file system, decided before the library
// serves it: the server follows symbolic links like any program, so a link
// under the document root may lead anywhere. Plain functions, no Qt; safe on
// any thread.

#include <string>

namespace RequestPath {

// The index files the library looks for in a folder, in its order (its own
// default, which the server does not change).
extern const char *const IndexFiles[];

// The real path of `folder` (links resolved, no trailing slash; "/" for the
// file system's root), or empty when it cannot be resolved.
std::string realFolder(const std::string &folder);

struct Target
{
  // The request stays under the root once every link is followed.
  bool inside = false;
  // The real path of the longest part of the request that exists: the file
  // served (a folder's index file, when it has one), the script run, or the
  // folder listed.
  std::string real;
  // What follows that part in the request ("" when all of it exists): the
  // path info of a script, or the missing rest of a path that gives 404.
  std::string rest;
  // The index file served for a folder ("index.php"), or "".
  std::string index;
  bool isFolder = false;
};

// Resolves `localUri` (decoded, dot segments removed, starting with "/") as
// the library will: `root` + the path, the index file of a folder, a script
// with a path after it. `realRoot` is realFolder(root). A target whose real
// path passes through a dot-file or dot-folder below the root counts as
// outside: such files are never served, whatever name leads to them.
Target resolve(const std::string &root, const std::string &realRoot, const std::string &localUri);

// A name the library runs as a CGI script (its default pattern
// **.cgi$|**.pl$|**.php$, letters in either case).
bool isCgiScript(const std::string &path);

} // namespace RequestPath
