#pragma once
// Serving one request through a persistent PHP worker (FastCGI) instead of
// a CGI process, on the library's serving thread that called
// begin_request. The script gets the same environment as under CGI (the
// library's variable names and values, every request header as HTTP_*,
// without HTTP_PROXY), the request body, and its answer goes back as CGI
// would send it: its status and headers, the body streamed as it comes
// (chunked for HTTP/1.1 when it has no length), its standard error in the
// console in red. A client that goes away ends the script (its worker is
// replaced), the same rule as for CGI scripts; a crashed worker is a 500,
// reported and replaced.

#include <string>

struct mg_connection;
struct ServerRequestState;
class PhpWorkerPool;

struct PhpScript
{
  std::string scriptName; // the script's part of the URI ("/app/index.php")
  std::string fileName;   // the root followed by scriptName
  std::string pathInfo;   // what follows the script in the URI, or ""
};

// Answers the request; returns the status to log (the library lists it).
int serveThroughPhpWorker(mg_connection *connection, ServerRequestState &state, PhpWorkerPool &pool,
                          const PhpScript &script);
