#pragma once
// The header block a CGI or FastCGI script writes before its body, turned
// into an HTTP status and header lines the way CGI/1.1 says: "Status: 404
// Not Found" sets the status, a Location without a Status is a 302, every
// other line is passed on. Plain functions, no Qt, no I/O.

#include <string>

namespace CgiResponse {

// A header block longer than this is refused, as the library refuses one.
constexpr size_t MaxHeadBytes = 16384;

struct Head
{
  int status = 200;
  std::string reason = "OK";
  std::string lines; // "Name: value\r\n" each, without Status and hop-by-hop headers
  bool hasContentLength = false;
};

enum class Parse { Incomplete, Complete, Malformed };

// Looks for the end of the block (an empty line, "\r\n" or "\n") at the
// start of `buffer`. Complete: `head` is filled and the block removed from
// `buffer`, which keeps the first bytes of the body. Malformed: a line
// without a colon, a bad Status, or no end within MaxHeadBytes.
Parse parseHead(std::string &buffer, Head &head);

// The standard reason phrase of `status` ("Unknown" for others).
const char *reasonPhrase(int status);

} // namespace CgiResponse
