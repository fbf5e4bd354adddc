/*
 * Finds what a request leads to by cutting names off the end of the path until realpath succeeds,
 * then tries the index files if a folder is left. The root check comes last, on the final path, so
 * an index file that is a link is judged by where it leads.
 */
#include "server/requestpath.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include <sys/stat.h>

namespace RequestPath {

const char *const IndexFiles[] = {"index.xhtml", "index.html", "index.htm", "index.cgi", "index.shtml", "index.php",
                                  nullptr};

namespace {

bool realPath(const std::string &path, std::string &real)
{
  char buffer[PATH_MAX];
  if (!::realpath(path.c_str(), buffer))
    return false;
  real = buffer;
  return true;
}

bool isFolder(const std::string &path)
{
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool endsWithNoCase(const std::string &text, const char *suffix)
{
  const std::string::size_type length = std::char_traits<char>::length(suffix);
  if (text.size() < length)
    return false;
  // Only the text is lowered, so suffixes must be given in lower case. The cast keeps bytes above
  // 127 from reaching tolower as negative numbers.
  for (std::string::size_type i = 0; i < length; ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - length + i])) != suffix[i])
      return false;
  return true;
}

// `real` lies in `realRoot` and passes through no dot-name below it.
bool under(const std::string &realRoot, const std::string &real)
{
  std::string::size_type start;
  // With root "/srv/a", "/srv/ab" shares the prefix but fails on the "b" after it. "/" needs its
  // own case, as no second slash follows it.
  if (realRoot == "/")
    start = 0;
  else if (real.compare(0, realRoot.size(), realRoot) == 0 &&
           (real.size() == realRoot.size() || real[realRoot.size()] == '/'))
    start = realRoot.size();
  else
    return false;
  // Starting at the root's end leaves dot-folders in the root's own path out of the search.
  return real.find("/.", start) == std::string::npos;
}

} // namespace

std::string realFolder(const std::string &folder)
{
  std::string real;
  if (!realPath(folder, real) || !isFolder(real))
    return {};
  return real;
}

Target resolve(const std::string &root, const std::string &realRoot, const std::string &localUri)
{
  Target target;
  if (realRoot.empty())
    return target;
  // The longest part of the path that exists; for an existing file that is
  // one realpath call.
  std::string existing = root + localUri;
  std::string real;
  while (!realPath(existing, real)) {
    const std::string::size_type slash = existing.rfind('/');
    if (slash == std::string::npos || slash < root.size()) {
      real = realRoot;
      target.rest = localUri;
      break;
    }
    // Root "/w" and "/a.php/x/y" with only a.php there: "/y" is cut, then "/x" goes in front,
    // giving "/x/y".
    target.rest.insert(0, existing, slash, std::string::npos);
    existing.resize(slash);
  }
  target.isFolder = isFolder(real);
  if (target.isFolder && (target.rest.empty() || target.rest == "/")) {
    for (const char *const *name = IndexFiles; *name; ++name) {
      std::string index;
      if (realPath(real + '/' + *name, index)) {
        real = index;
        target.index = *name;
        target.isFolder = false;
        break;
      }
    }
  }
  target.inside = under(realRoot, real);
  target.real = std::move(real);
  return target;
}

bool isCgiScript(const std::string &path)
{
  return endsWithNoCase(path, ".cgi") || endsWithNoCase(path, ".pl") || endsWithNoCase(path, ".php");
}

} // namespace RequestPath
