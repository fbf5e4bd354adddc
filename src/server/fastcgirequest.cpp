/*
 * Carries one HTTP request to a PHP worker and its answer back, on the calling thread.
 * serveThroughPhpWorker builds an Exchange, prepares the first bytes, acquires a worker and calls
 * run. There sendRequest writes what is left of the request, then a loop alternates between
 * handleRecords, which turns worker records into client bytes in m_toClient, and readFromWorker,
 * which refills the record reader. Every wait on the worker's socket is bounded, so that a
 * vanished client is noticed. Each path that got a worker must release it exactly once, mostly in
 * finish.
 */
#include "server/fastcgirequest.h"

#include "core/console.h"
#include "server/cgiresponse.h"
#include "server/clientwatch.h"
#include "server/fastcgi.h"
#include "server/phpworkerpool.h"
#include "server/procscan.h"
#include "server/serverstate.h"

#include <QString>

#include <civetweb.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A connection carries one request at a time, so a constant id is enough; handleRecords skips
// records with another id.
constexpr unsigned short RequestId = 1;
// The longest a streamed part of an answer waits for what follows it.
constexpr int StreamDelayMs = 2;
// The part of a request body read before a worker is taken.
constexpr size_t FirstPartBytes = 256 * 1024;
// What a script may write to standard error per request before the rest
// is only counted, as for CGI scripts.
constexpr size_t MaxForwardedErrors = 64 * 1024;

// "Accept-Language" becomes HTTP_ACCEPT_LANGUAGE. The cast matters because toupper is undefined
// for negative char values.
std::string environmentName(const char *header)
{
  std::string name = "HTTP_";
  for (const char *c = header; *c; ++c)
    name.push_back(*c == '-' ? '_' : char(std::toupper(static_cast<unsigned char>(*c))));
  return name;
}

// The variables the library gives a CGI script, with the same values.
FastCgi::Pairs paramsFor(const mg_request_info *request, const ServerRequestState &state, const PhpScript &script)
{
  // Constructing a std::string from a null pointer is undefined, so a missing field becomes "".
  const auto text = [](const char *value) { return std::string(value ? value : ""); };
  FastCgi::Pairs params = {
    {"GATEWAY_INTERFACE", "CGI/1.1"},
    {"SERVER_SOFTWARE", std::string("CivetWeb/") + mg_version()},
    {"SERVER_NAME", "mydomain.com"}, // the library's authentication domain, which it names here
    {"SERVER_ROOT", state.root},
    {"DOCUMENT_ROOT", state.root},
    {"SERVER_PROTOCOL", "HTTP/" + text(request->http_version)},
    {"SERVER_PORT", state.portText},
    {"REQUEST_METHOD", text(request->request_method)},
    {"REMOTE_ADDR", request->remote_addr},
    {"REMOTE_PORT", std::to_string(request->remote_port)},
    {"REQUEST_URI", text(request->request_uri)},
    {"LOCAL_URI", text(request->local_uri)},
    {"LOCAL_URI_RAW", text(request->local_uri_raw)},
    {"SCRIPT_NAME", script.scriptName},
    {"SCRIPT_FILENAME", script.fileName},
    {"HTTPS", request->is_ssl ? "on" : "off"},
    {"REDIRECT_STATUS", "200"},
  };
  if (const char *path = std::getenv("PATH"))
    params.emplace_back("PATH", path);
  // For /app/index.php/a/b the path info is /a/b, and PATH_TRANSLATED is the root followed by
  // /a/b, whether or not such a file exists.
  if (!script.pathInfo.empty()) {
    params.emplace_back("PATH_INFO", script.pathInfo);
    params.emplace_back("PATH_TRANSLATED", state.root + script.pathInfo);
  }
  if (request->query_string)
    params.emplace_back("QUERY_STRING", request->query_string);
  for (int i = 0; i < request->num_headers; ++i) {
    const char *name = request->http_headers[i].name;
    const char *value = request->http_headers[i].value;
    if (!name || !value)
      continue;
    // The Proxy header never reaches a script (it would be its HTTP_PROXY).
    if (::strcasecmp(name, "Proxy") == 0)
      continue;
    // These two get their CGI names without the prefix, and the HTTP_ form as well from the line
    // after.
    if (::strcasecmp(name, "Content-Type") == 0)
      params.emplace_back("CONTENT_TYPE", value);
    else if (::strcasecmp(name, "Content-Length") == 0)
      params.emplace_back("CONTENT_LENGTH", value);
    params.emplace_back(environmentName(name), value);
  }
  return params;
}

// One request on one worker's connection.
class Exchange
{
public:
  // Keeps references to script, state and pool, which must outlive the exchange. The worker comes
  // later, with run.
  Exchange(mg_connection *connection, ServerRequestState &state, PhpWorkerPool &pool, const PhpScript &script)
    : m_connection(connection), m_request(mg_get_request_info(connection)), m_state(state), m_pool(pool),
      m_script(script)
  {
    const char *version = m_request->http_version ? m_request->http_version : "1.1";
    m_http11 = std::strcmp(version, "1.1") == 0;
    const char *method = m_request->request_method ? m_request->request_method : "";
    m_headRequest = std::strcmp(method, "HEAD") == 0;
    const char *connectionHeader = mg_get_header(connection, "Connection");
    // A Connection header decides by whether it contains keep-alive; without one, HTTP/1.1 keeps
    // the connection and other versions close it.
    m_keepAlive = connectionHeader ? ::strcasestr(connectionHeader, "keep-alive") != nullptr : m_http11;
  }

  // The request's first bytes, made before a worker is taken: the
  // parameters and a body of up to FirstPartBytes.
  void prepare();
  // `firstPartSent`: the pool sent the request's beginning already.
  int run(PhpWorkerPool::Worker *worker, bool firstPartSent);
  const std::string &firstPart() const { return m_firstPart; }

private:
  // How the exchange ended. finish derives from it what happens to the worker, what is reported
  // and which status is logged.
  enum class Outcome { Done, ClientGone, WorkerEnded, Stopped };

  bool sendRequest();
  bool writeToWorker(const std::string &bytes);
  bool readFromWorker(int timeoutMs, bool &timedOut);
  bool handleRecords(bool &ended);
  bool handleOutput(const std::string &content);
  bool flushToClient();
  bool clientStillThere();
  void postErrors(bool all);
  int finish(Outcome outcome);

  mg_connection *m_connection;
  const mg_request_info *m_request;
  ServerRequestState &m_state;
  PhpWorkerPool &m_pool;
  // Null until run sets it, and not to be used after it is released.
  PhpWorkerPool::Worker *m_worker = nullptr;
  const PhpScript &m_script;
  std::string m_firstPart;
  bool m_bodyLeft = false; // more of the body to read after m_firstPart

  bool m_http11 = true;
  bool m_headRequest = false;
  bool m_keepAlive = true;
  FastCgi::RecordReader m_reader;
  // Output collected until the header block is complete.
  std::string m_headBuffer;
  bool m_headDone = false;
  bool m_chunked = false;
  bool m_bufferBody = false; // HTTP/1.0 without a length: sent whole at the end
  CgiResponse::Head m_head;
  // Bytes ready for the client, head and chunk framing included, until flushToClient writes them.
  std::string m_toClient;
  std::string m_bufferedBody;
  // Standard error not yet posted, normally an unfinished line. The two counters below run over
  // the whole request.
  std::string m_errors;
  size_t m_errorsForwarded = 0;
  size_t m_errorsDropped = 0;
  int m_status = 200;
  // Looks in a row that found the client gone. Two make the request end, and run reads the count
  // to tell this from a worker failure.
  int m_strikes = 0;
};

// Sends all bytes or returns false, when the worker's connection fails or the client is gone.
// Output arriving meanwhile is only stored in m_reader; run handles it afterwards.
bool Exchange::writeToWorker(const std::string &bytes)
{
  size_t done = 0;
  while (done < bytes.size()) {
    // Waiting for input as well prevents a deadlock: a script blocked on writing its output would
    // not read the body, and this side would wait for room for ever.
    pollfd watch{m_worker->fd, POLLOUT | POLLIN, 0};
    if (::poll(&watch, 1, CgiClientWatch::IntervalMs) == 0) {
      if (!clientStillThere())
        return false;
      continue;
    }
    // A script that answers before it has read its whole body.
    if (watch.revents & POLLIN) {
      bool timedOut = false;
      if (!readFromWorker(0, timedOut))
        return false;
    }
    // Errors and hang-ups go to send too, which reports them; otherwise poll would return at once
    // again and again.
    if (watch.revents & (POLLOUT | POLLERR | POLLHUP)) {
      const ssize_t sent = ::send(m_worker->fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR)
        continue;
      if (sent <= 0)
        return false;
      done += size_t(sent);
    }
  }
  return true;
}

// Needs no worker, so a slow client sending a small body does not occupy one.
void Exchange::prepare()
{
  m_firstPart.reserve(4096);
  FastCgi::appendBeginRequest(m_firstPart, RequestId, true);
  FastCgi::appendParams(m_firstPart, RequestId, paramsFor(m_request, m_state, m_script));
  // A chunked body has no content length, so the Transfer-Encoding header counts as a sign of a
  // body.
  const bool hasBody = m_request->content_length > 0 || mg_get_header(m_connection, "Transfer-Encoding");
  if (!hasBody) {
    FastCgi::appendStreamEnd(m_firstPart, FastCgi::Stdin, RequestId);
    return;
  }
  char buffer[32768];
  int got;
  while (m_firstPart.size() < FirstPartBytes && (got = mg_read(m_connection, buffer, sizeof buffer)) > 0)
    FastCgi::appendStream(m_firstPart, FastCgi::Stdin, RequestId, std::string_view(buffer, size_t(got)));
  // The limit includes the parameters and framing. If the body ended just as it was reached,
  // sendRequest reads nothing more and only ends the stream.
  m_bodyLeft = m_firstPart.size() >= FirstPartBytes;
  if (!m_bodyLeft)
    FastCgi::appendStreamEnd(m_firstPart, FastCgi::Stdin, RequestId);
}

// Writes the prepared part unless run cleared it, then the rest of the body in batches of about
// FirstPartBytes, so that a large upload is never held in memory whole.
bool Exchange::sendRequest()
{
  if (!m_firstPart.empty() && !writeToWorker(m_firstPart))
    return false;
  if (!m_bodyLeft)
    return true;
  // A large body goes on as it is read, in pieces.
  std::string bytes;
  char buffer[32768];
  int got;
  while ((got = mg_read(m_connection, buffer, sizeof buffer)) > 0) {
    FastCgi::appendStream(bytes, FastCgi::Stdin, RequestId, std::string_view(buffer, size_t(got)));
    if (bytes.size() >= FirstPartBytes) {
      if (!writeToWorker(bytes))
        return false;
      bytes.clear();
    }
  }
  // The last batch, possibly empty, goes out together with the record that ends the body.
  FastCgi::appendStreamEnd(bytes, FastCgi::Stdin, RequestId);
  return writeToWorker(bytes);
}

// False means that the worker closed the connection or that it failed. Nothing to read yet is true
// with timedOut set, also after an interrupted call. A timeout of 0 does not wait at all.
bool Exchange::readFromWorker(int timeoutMs, bool &timedOut)
{
  timedOut = false;
  if (timeoutMs > 0) {
    pollfd watch{m_worker->fd, POLLIN, 0};
    const int ready = ::poll(&watch, 1, timeoutMs);
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
      timedOut = true;
      return true;
    }
  }
  char buffer[65536];
  const ssize_t got = ::recv(m_worker->fd, buffer, sizeof buffer, timeoutMs > 0 ? 0 : MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
    timedOut = true;
    return true;
  }
  if (got <= 0)
    return false;
  m_reader.feed(buffer, size_t(got));
  return true;
}

// The first look that finds the connection closing or missing still returns true, the second
// returns false. Any other state between them starts the count again.
bool Exchange::clientStillThere()
{
  // Two looks in a row, as for CGI scripts.
  const int state = ProcScan::tcpState(static_cast<unsigned short>(m_request->server_port), m_request->remote_addr,
                                       m_request->remote_port);
  if (state == ProcScan::TcpCloseWait || state == ProcScan::TcpNotFound)
    return ++m_strikes < 2;
  m_strikes = 0;
  return true;
}

// Output may split the header block anywhere, so it is collected until parseHead finds it whole.
// False means a malformed head. The result is only queued in m_toClient or m_bufferedBody, not
// sent.
bool Exchange::handleOutput(const std::string &content)
{
  std::string body;
  if (!m_headDone) {
    m_headBuffer += content;
    const CgiResponse::Parse parse = CgiResponse::parseHead(m_headBuffer, m_head);
    if (parse == CgiResponse::Parse::Incomplete)
      return true;
    if (parse == CgiResponse::Parse::Malformed)
      return false;
    m_headDone = true;
    m_status = m_head.status;
    // What parseHead leaves in the buffer is the beginning of the body.
    body.swap(m_headBuffer);
    // Chunks are for HTTP/1.1 answers of unknown length. HEAD, 204 and 304 answers have no body,
    // so they must not get chunk framing either.
    m_chunked = !m_head.hasContentLength && m_http11 && !m_headRequest && m_status != 204 && m_status != 304;
    m_bufferBody = !m_head.hasContentLength && !m_http11 && !m_headRequest;
    if (!m_bufferBody) {
      m_toClient += "HTTP/1.1 " + std::to_string(m_status) + ' ' + m_head.reason + "\r\n" + m_head.lines;
      if (m_chunked)
        m_toClient += "Transfer-Encoding: chunked\r\n";
      m_toClient += m_keepAlive ? (m_http11 ? "" : "Connection: keep-alive\r\n") : "Connection: close\r\n";
      m_toClient += "\r\n";
    }
  } else {
    body = content;
  }
  // An empty piece must not become a chunk: a chunk of size 0 ends the answer.
  if (body.empty() || m_headRequest)
    return true;
  if (m_bufferBody) {
    m_bufferedBody += body;
  } else if (m_chunked) {
    char size[24];
    // Chunk sizes are hexadecimal: 300 bytes are announced as 12c.
    std::snprintf(size, sizeof size, "%zx\r\n", body.size());
    m_toClient += size;
    m_toClient += body;
    m_toClient += "\r\n";
  } else {
    m_toClient += body;
  }
  return true;
}

void Exchange::postErrors(bool all)
{
  // Whole lines, and the rest at the end of the request.
  const size_t end = all ? m_errors.size() : m_errors.rfind('\n') + 1;
  // Without a newline rfind gives npos, and npos + 1 wraps to 0: the unfinished line waits for
  // more.
  if (end == 0)
    return;
  m_state.post([&] {
    PostConsoleText(QString::fromLocal8Bit(m_errors.data(), qsizetype(end)) +
                      (m_errors[end - 1] == '\n' ? QString() : QStringLiteral("\n")),
                    ConsoleRed);
  });
  m_errors.erase(0, end);
}

// Handles every whole record in the reader. False means a malformed head or a broken record
// stream; an incomplete record is no error and waits for the next read.
bool Exchange::handleRecords(bool &ended)
{
  FastCgi::Record record;
  while (m_reader.next(record)) {
    if (record.requestId != RequestId)
      continue;
    switch (record.type) {
    case FastCgi::Stdout:
      if (!handleOutput(record.content))
        return false;
      break;
    case FastCgi::Stderr: {
      // With 60 KiB forwarded and 10 KiB arriving, 4 KiB are taken and 6 KiB only counted.
      const size_t room = m_errorsForwarded < MaxForwardedErrors ? MaxForwardedErrors - m_errorsForwarded : 0;
      const size_t take = std::min(room, record.content.size());
      m_errors.append(record.content, 0, take);
      m_errorsForwarded += take;
      m_errorsDropped += record.content.size() - take;
      postErrors(false);
      break;
    }
    case FastCgi::EndRequest:
      // Only this record ends the request; a connection closed before it counts as a failure of
      // the worker.
      ended = true;
      return true;
    default:
      break;
    }
  }
  return !m_reader.broken();
}

// The buffer is emptied even when the write fails or is partial: the caller gives up then, and
// nothing is sent twice.
bool Exchange::flushToClient()
{
  if (m_toClient.empty())
    return true;
  const bool sent = mg_write(m_connection, m_toClient.data(), m_toClient.size()) == int(m_toClient.size());
  m_toClient.clear();
  return sent;
}

// Posts the remaining errors, settles what happens to the worker and returns the status to log. It
// releases the worker in every case, so the caller must not touch it afterwards.
int Exchange::finish(Outcome outcome)
{
  postErrors(true);
  if (m_errorsDropped > 0)
    m_state.post([&] {
      PostConsoleText(QStringLiteral("(%1 more bytes of standard error from %2 not shown)\n")
                        .arg(m_errorsDropped)
                        .arg(QString::fromStdString(m_script.scriptName)),
                      ConsoleRed);
    });
  const std::string address = m_request->remote_addr;
  const int port = m_request->remote_port;
  switch (outcome) {
  case Outcome::Done:
    // Counted before the release, after which another request may have the worker.
    ++m_worker->requests;
    m_pool.release(m_worker, false);
    return m_status;
  case Outcome::ClientGone:
    m_state.markEnded(address, port, ServerRequestState::Ending::ClientGone);
    // The script may still be running for the lost client, so its process is ended before the
    // worker is given back.
    PhpWorkerPool::endProcess(m_worker, CgiClientWatch::GraceMs);
    m_pool.release(m_worker, true);
    return 500;
  case Outcome::Stopped:
    m_state.markEnded(address, port, ServerRequestState::Ending::Stopped);
    m_pool.release(m_worker, true);
    // Once a head has been parsed, part of the answer may already be out, and a second status line
    // would corrupt it.
    if (!m_headDone)
      mg_send_http_error(m_connection, 503, "%s", "Server stopped");
    return 503;
  case Outcome::WorkerEnded:
    break;
  }
  // Read now, because the worker is no longer ours after the release.
  const pid_t pid = m_worker->pid;
  const std::string ended = m_pool.release(m_worker, true, 200);
  m_state.post([&] {
    PostConsoleText(QStringLiteral("PHP worker (process %1) ended%2 during %3 %4; a new one is started\n")
                      .arg(pid)
                      .arg(ended.empty() ? QString() : QStringLiteral(" with ") + QString::fromStdString(ended))
                      .arg(QString::fromUtf8(m_request->request_method ? m_request->request_method : "?"))
                      .arg(QString::fromStdString(m_script.scriptName)),
                    ConsoleRed);
  });
  if (!m_headDone)
    mg_send_http_error(m_connection, 500, "%s", "The PHP worker ended before the script answered");
  return 500;
}

// Returns the status to log. Each round handles what has arrived, reads on while more is ready,
// and only then writes to the client and waits.
int Exchange::run(PhpWorkerPool::Worker *worker, bool firstPartSent)
{
  m_worker = worker;
  if (firstPartSent)
    m_firstPart.clear();
  // Stopping is asked first, since a stop can also break the connection. Two strikes mean that the
  // write was given up for the client's sake.
  if (!sendRequest())
    return finish(m_pool.stopping() ? Outcome::Stopped : m_strikes >= 2 ? Outcome::ClientGone : Outcome::WorkerEnded);
  bool ended = false;
  for (;;) {
    // Comes before the first read, because sendRequest may already have stored output in the
    // reader.
    if (!handleRecords(ended)) {
      if (!m_headDone) {
        // No header block the way CGI wants it.
        m_state.post([&] {
          PostConsoleText(QStringLiteral("PHP script %1 sent malformed or too big HTTP headers\n")
                            .arg(QString::fromStdString(m_script.scriptName)),
                          ConsoleRed);
        });
        ++m_worker->requests;
        m_pool.release(m_worker, true);
        mg_send_http_error(m_connection, 500, "%s", "Malformed answer of the script");
        return 500;
      }
      return finish(Outcome::WorkerEnded);
    }
    if (ended) {
      if (!m_headDone) {
        // No output at all: an empty 200 as a CGI script with headers only.
        std::string nothing = "\r\n";
        handleOutput(nothing);
      }
      // The whole body is known only now, so its length can be stated; HTTP/1.0 has no chunks.
      if (m_bufferBody) {
        m_toClient += "HTTP/1.1 " + std::to_string(m_status) + ' ' + m_head.reason + "\r\n" + m_head.lines +
                      "Content-Length: " + std::to_string(m_bufferedBody.size()) + "\r\n" +
                      (m_keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n") + "\r\n" +
                      m_bufferedBody;
      } else if (m_chunked) {
        // The chunk of size 0 that tells the client the body is complete.
        m_toClient += "0\r\n\r\n";
      }
      // The worker goes back before the answer goes out: it can serve the
      // next request meanwhile. A client gone by now changes nothing.
      const int status = finish(Outcome::Done);
      flushToClient();
      return status;
    }
    bool timedOut = false;
    // Takes what is already there without waiting, so that several records reach the client in one
    // write.
    if (!readFromWorker(0, timedOut))
      return finish(m_pool.stopping() ? Outcome::Stopped : Outcome::WorkerEnded);
    if (!timedOut)
      continue;
    if (!m_toClient.empty()) {
      // The end of a short answer follows at once: one write to the client
      // instead of two. What a script streams goes out within this delay.
      if (!readFromWorker(StreamDelayMs, timedOut))
        return finish(m_pool.stopping() ? Outcome::Stopped : Outcome::WorkerEnded);
      if (!timedOut)
        continue;
    }
    if (!flushToClient())
      return finish(Outcome::ClientGone);
    // Everything ready has been sent, so this is the long wait. Each silent interval leads to a
    // look at the client, which ends a script that prints nothing within about two intervals of
    // its client leaving.
    if (!readFromWorker(CgiClientWatch::IntervalMs, timedOut))
      return finish(m_pool.stopping() ? Outcome::Stopped : Outcome::WorkerEnded);
    if (timedOut && !clientStillThere())
      return finish(Outcome::ClientGone);
  }
}

} // namespace

// Blocks until the request is answered or given up. The request's beginning is built first because
// acquire takes it and may send it itself, which it reports in `sent`.
int serveThroughPhpWorker(mg_connection *connection, ServerRequestState &state, PhpWorkerPool &pool,
                          const PhpScript &script)
{
  const mg_request_info *request = mg_get_request_info(connection);
  // Counts separately from the exchange's own strikes: these looks belong to the time before a
  // worker is there.
  int strikes = 0;
  const auto clientThere = [&] {
    const int tcp = ProcScan::tcpState(static_cast<unsigned short>(request->server_port), request->remote_addr,
                                       request->remote_port);
    if (tcp == ProcScan::TcpCloseWait || tcp == ProcScan::TcpNotFound)
      return ++strikes < 2;
    strikes = 0;
    return true;
  };
  Exchange exchange(connection, state, pool, script);
  exchange.prepare();
  bool sent = false;
  PhpWorkerPool::Worker *worker = pool.acquire(exchange.firstPart(), sent, clientThere);
  // No worker means that the server is stopping or, failing that, that the client left during the
  // wait. Only the first gets an answer.
  if (!worker) {
    const bool stopping = pool.stopping();
    state.markEnded(request->remote_addr, request->remote_port,
                    stopping ? ServerRequestState::Ending::Stopped : ServerRequestState::Ending::ClientGone);
    if (stopping)
      mg_send_http_error(connection, 503, "%s", "Server stopped");
    return 503;
  }
  // A free worker may have closed the kept connection (it ends after its
  // last request): a new one in its place.
  if (!sent) {
    char peek;
    // Peeking leaves any data in place. A result of 0 means that the worker closed the connection;
    // EAGAIN means open and silent, as an idle worker should be.
    const ssize_t peeked = ::recv(worker->fd, &peek, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
      pool.release(worker, true);
      worker = pool.acquire(exchange.firstPart(), sent, clientThere);
      if (!worker) {
        mg_send_http_error(connection, 503, "%s", "No PHP worker");
        return 503;
      }
    }
  }
  return exchange.run(worker, sent);
}
