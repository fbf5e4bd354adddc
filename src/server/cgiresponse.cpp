/*
 * Turns the raw bytes a script has written so far into a status, a reason and rebuilt header
 * lines. parseHead first finds where the block ends, then splits it into lines, sorting each by
 * name. It keeps no state between calls: after Incomplete, the caller appends more bytes to the
 * same buffer and the search starts again from the first byte.
 */
#include "server/cgiresponse.h"

#include <cctype>
#include <cstdlib>
#include <strings.h>

namespace CgiResponse {

namespace {

// The casts matter: isspace is undefined for negative char values, which bytes above 127 can be.
// Text of whitespace alone gives an empty string.
std::string trimmed(const std::string &text)
{
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
    ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
    --end;
  return text.substr(begin, end - begin);
}

bool named(const std::string &name, const char *expected)
{
  return ::strcasecmp(name.c_str(), expected) == 0;
}

} // namespace

Parse parseHead(std::string &buffer, Head &head)
{
  // The block ends at the first empty line.
  size_t end = std::string::npos;
  size_t bodyStart = 0;
  for (size_t at = 0; at < buffer.size(); ++at) {
    if (buffer[at] != '\n')
      continue;
    // For "A: b\r\n\r\nhi" the newline at 5 matches the second form: end is 6, just past the last
    // header line, and bodyStart is 8, at "h".
    if (at + 1 < buffer.size() && buffer[at + 1] == '\n') {
      end = at + 1;
      bodyStart = at + 2;
      break;
    }
    if (at + 2 < buffer.size() && buffer[at + 1] == '\r' && buffer[at + 2] == '\n') {
      end = at + 1;
      bodyStart = at + 3;
      break;
    }
  }
  if (end == std::string::npos)
    return buffer.size() > MaxHeadBytes ? Parse::Malformed : Parse::Incomplete;
  // A long block can also arrive whole. Only the header bytes count here, not body bytes already
  // behind them.
  if (end > MaxHeadBytes)
    return Parse::Malformed;

  // Filled separately, so that a Malformed return leaves the caller's head and buffer untouched.
  Head parsed;
  bool hasStatus = false;
  bool hasLocation = false;
  for (size_t at = 0; at < end;) {
    size_t lineEnd = buffer.find('\n', at);
    if (lineEnd == std::string::npos || lineEnd > end)
      lineEnd = end;
    std::string line = buffer.substr(at, lineEnd - at);
    at = lineEnd + 1;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty())
      continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0)
      return Parse::Malformed;
    const std::string name = trimmed(line.substr(0, colon));
    const std::string value = trimmed(line.substr(colon + 1));
    if (named(name, "Status")) {
      char *rest = nullptr;
      const long status = std::strtol(value.c_str(), &rest, 10);
      // Text without a number gives 0 and an overflow LONG_MAX, so this range refuses both and
      // keeps the cast below exact. "404 Not Found" leaves " Not Found" in rest.
      if (status < 100 || status > 999)
        return Parse::Malformed;
      parsed.status = int(status);
      const std::string reason = trimmed(rest);
      parsed.reason = reason.empty() ? reasonPhrase(parsed.status) : reason;
      hasStatus = true;
      continue;
    }
    // The server decides how the connection goes on.
    if (named(name, "Connection") || named(name, "Keep-Alive") || named(name, "Transfer-Encoding"))
      continue;
    if (named(name, "Location"))
      hasLocation = true;
    // Only noted: the line itself is still passed on below.
    if (named(name, "Content-Length"))
      parsed.hasContentLength = true;
    parsed.lines += name + ": " + value + "\r\n";
  }
  // Decided after the loop, so the order of the two headers does not matter.
  if (hasLocation && !hasStatus) {
    parsed.status = 302;
    parsed.reason = reasonPhrase(302);
  }
  head = std::move(parsed);
  buffer.erase(0, bodyStart);
  return Parse::Complete;
}

const char *reasonPhrase(int status)
{
  switch (status) {
  case 200: return "OK";
  case 201: return "Created";
  case 204: return "No Content";
  case 206: return "Partial Content";
  case 301: return "Moved Permanently";
  case 302: return "Found";
  case 303: return "See Other";
  case 304: return "Not Modified";
  case 307: return "Temporary Redirect";
  case 308: return "Permanent Redirect";
  case 400: return "Bad Request";
  case 401: return "Unauthorized";
  case 403: return "Forbidden";
  case 404: return "Not Found";
  case 405: return "Method Not Allowed";
  case 409: return "Conflict";
  case 410: return "Gone";
  case 413: return "Payload Too Large";
  case 422: return "Unprocessable Entity";
  case 429: return "Too Many Requests";
  case 500: return "Internal Server Error";
  case 501: return "Not Implemented";
  case 502: return "Bad Gateway";
  case 503: return "Service Unavailable";
  default: return "Unknown";
  }
}

} // namespace CgiResponse
