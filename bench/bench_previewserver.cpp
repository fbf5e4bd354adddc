// Preview server under load on loopback: requests per second and latency
// percentiles with 20 keep-alive connections, for a static file and for a
// trivial PHP page through CGI, and the CGI overhead over running php-cgi
// alone on the same page (runs in turns with requests, under the same load).
// Then PHP side by side: a hello page and a page of 5 includes and a
// 10,000-step loop, at 1 and 20 connections, through plain CGI, through
// the PHP workers, and (when installed) through `php -S` and nginx with
// `php-cgi -b` and as many workers; and the workers' overhead over a bare
// FastCGI round trip (this bench's own client straight to a php-cgi socket).
//
//   bench_previewserver [seconds per run]     (default 5)
//
// The load is bounded in time and count and targets 127.0.0.1 only.
#include "core/appsettings.h"
#include "server/builtinserver.h"
#include "server/cgiresponse.h"
#include "server/fastcgi.h"

#include "benchutil.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QProcess>
#include <QTcpServer>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
// A run ends at this count even when time is left, which bounds the latency lists kept in memory.
// The count is tested before each request, so 20 threads can overshoot it by at most 19.
constexpr long MaxRequestsPerRun = 2'000'000;

// Gives a connected blocking socket on loopback, which the caller must close, or -1 when the
// connect fails.
int connectTo(int port)
{
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(quint16(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  // Without this a small request could be held back while earlier data waits for its
  // acknowledgement, and that wait would show up as server latency.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // A read that gets no data for 10 s fails instead of blocking, so a silent server cannot keep a
  // load thread from being joined. The limit holds for each read, not for a whole response.
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return fd;
}

// Reads one response: headers, then a Content-Length body, a chunked body,
// or everything until the server closes. Sets `keepAlive` to whether the
// connection can carry the next request. False on an error.
bool readResponse(int fd, std::string &buffer, bool &keepAlive, int &status)
{
  // The buffer belongs to the caller and lives as long as its connection: bytes read past the end
  // of one response stay in it for the next call. It must be emptied when the connection is
  // replaced.
  size_t headerEnd;
  while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
    char chunk[16384];
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got <= 0)
      return false;
    buffer.append(chunk, size_t(got));
  }
  const std::string headers = buffer.substr(0, headerEnd);
  // "HTTP/1.1 " is 9 characters long, so the number starts at offset 9: "HTTP/1.1 200 OK" gives
  // 200.
  status = std::atoi(headers.c_str() + 9);
  // Header names may come in any case. Lowering a copy keeps its length, so offsets found in it
  // are also valid in the original.
  std::string lower = headers;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  // HTTP/1.1 connections persist unless told otherwise, so the absence of a close header is taken
  // as permission to go on.
  keepAlive = lower.find("connection: close") == std::string::npos;
  size_t bodyStart = headerEnd + 4;
  const size_t lengthAt = lower.find("content-length:");
  // Reads until the buffer holds at least `needed` bytes counted from its start, possibly more.
  // False when the connection closes, fails or times out first.
  const auto fill = [&](size_t needed) {
    while (buffer.size() < needed) {
      char chunk[16384];
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got <= 0)
        return false;
      buffer.append(chunk, size_t(got));
    }
    return true;
  };
  if (lengthAt != std::string::npos) {
    // 15 is the length of "content-length:"; strtoul skips the space after it and stops at the
    // line's end.
    const size_t length = std::strtoul(lower.c_str() + lengthAt + 15, nullptr, 10);
    if (!fill(bodyStart + length))
      return false;
    buffer.erase(0, bodyStart + length);
    return true;
  }
  if (lower.find("transfer-encoding: chunked") != std::string::npos) {
    for (;;) {
      size_t lineEnd;
      // The size line may be split between reads. Asking for one byte more than is held forces at
      // least one further read.
      while ((lineEnd = buffer.find("\r\n", bodyStart)) == std::string::npos)
        if (!fill(buffer.size() + 1))
          return false;
      // The size is hexadecimal and parsing stops at the first other character: "1a" followed by
      // the line end gives 26.
      const size_t size = std::strtoul(buffer.c_str() + bodyStart, nullptr, 16);
      if (!fill(lineEnd + 2 + size + 2))
        return false;
      // Skips the size line's end, the data and the line end after the data. With "5" at offset
      // 100, lineEnd is 101, the data fills 103 to 107, and the next size line starts at 101 + 2 +
      // 5 + 2 = 110.
      bodyStart = lineEnd + 2 + size + 2;
      // The last chunk has size 0. Its closing blank line was already taken in by the same sum, so
      // nothing of this response is left for the next one.
      if (size == 0)
        break;
    }
    buffer.erase(0, bodyStart);
    return true;
  }
  // Until the server closes.
  char chunk[16384];
  while (::read(fd, chunk, sizeof chunk) > 0) {
  }
  buffer.clear();
  // The body's end was the connection's end, whatever the headers said; this makes the caller open
  // a new connection.
  keepAlive = false;
  return true;
}

// Outcome of one run. `requests` counts the answers with status 200 only, and `latenciesMs` holds
// one entry for each of them, in ascending order as percentile() needs.
struct LoadResult
{
  long requests = 0;
  long errors = 0;
  double seconds = 0;
  std::vector<double> latenciesMs;
};

// One thread per connection, each sending its next request once the last answer is complete. The
// rate therefore follows from the latency: 20 connections with answers of 2 ms on average give
// about 10,000 requests a second.
LoadResult runLoad(int port, const std::string &path, int connections, double seconds)
{
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  // Each thread appends to its own list and needs no lock. The outer vector gets its full size
  // before the threads start, so it is not reallocated under them.
  std::vector<std::vector<double>> latencies(static_cast<size_t>(connections));
  std::atomic<long> errors{0};
  std::atomic<long> total{0};
  const Clock::time_point start = Clock::now();
  // The clock counts whole ticks, so a fractional number of seconds has to be converted
  // explicitly.
  const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::thread> threads;
  for (int c = 0; c < connections; ++c) {
    threads.emplace_back([&, c] {
      int fd = -1;
      std::string buffer;
      // Time is looked at between requests only: one sent just before the end is still waited for
      // and counted.
      while (Clock::now() < end && total.load() < MaxRequestsPerRun) {
        if (fd < 0) {
          fd = connectTo(port);
          buffer.clear();
          if (fd < 0) {
            // Each failed attempt counts, so the total is of attempts and can exceed the number of
            // connections.
            ++errors;
            continue;
          }
        }
        const Clock::time_point sent = Clock::now();
        bool keepAlive = false;
        int status = 0;
        // After a failure the buffer's position in the stream is unknown, so the connection is
        // dropped and the next pass starts with a new one and an empty buffer. An answer with a
        // status other than 200 is treated the same way.
        if (::write(fd, request.data(), request.size()) != ssize_t(request.size()) ||
            !readResponse(fd, buffer, keepAlive, status) || status != 200) {
          ++errors;
          ::close(fd);
          fd = -1;
          continue;
        }
        // The clock started after connecting, so connection set-up is not part of these latencies,
        // unlike those of serverRequestOnceMs().
        latencies[size_t(c)].push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        ++total;
        if (!keepAlive) {
          ::close(fd);
          fd = -1;
        }
      }
      if (fd >= 0)
        ::close(fd);
    });
  }
  // The latency lists may be read only once their threads have ended.
  for (std::thread &thread : threads)
    thread.join();
  LoadResult result;
  // Taken after the joins, so the rate is divided by the time really used: a 5 s run whose last
  // answer comes at 5.2 s is divided by 5.2.
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  result.errors = errors;
  for (const auto &list : latencies)
    result.latenciesMs.insert(result.latenciesMs.end(), list.begin(), list.end());
  result.requests = long(result.latenciesMs.size());
  std::sort(result.latenciesMs.begin(), result.latenciesMs.end());
  return result;
}

// Runs the load on its own threads while this thread serves events, as the
// editor's user-interface thread does (the CGI helpers' reports arrive there).
LoadResult runLoadServingEvents(int port, const std::string &path, int connections, double seconds)
{
  // Written by the load thread and read here only after join(), so it needs no lock.
  LoadResult result;
  QEventLoop loop;
  std::thread load([&] {
    result = runLoad(port, path, connections, seconds);
    // Queued, so that the quit is delivered by the loop itself. A direct quit() made before exec()
    // had begun would have no effect, and the loop would then never end.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  load.join();
  return result;
}

// Expects ascending values and takes the one at index p times the count, rounded down and held to
// the last: of 100 values, p50 is index 50 and p99 index 99. Nothing is interpolated; an empty
// list gives 0.
double percentile(const std::vector<double> &sorted, double p)
{
  if (sorted.empty())
    return 0;
  return sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))];
}

void print(const char *name, const LoadResult &result)
{
  std::printf("%-28s %9.0f req/s  p50 %7.2f ms  p99 %7.2f ms  (%ld requests, %ld errors)\n", name,
              double(result.requests) / result.seconds, percentile(result.latenciesMs, 0.5),
              percentile(result.latenciesMs, 0.99), result.requests, result.errors);
}

// One run of php-cgi on the page as the server runs it, without the server: ms.
double barePhpCgiOnceMs(const QByteArray &program, const QByteArray &script)
{
  // The time runs from before the fork until the child has been reaped, so it includes process
  // creation, PHP's start-up, the page and the exit.
  const Clock::time_point start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child's three standard streams go to /dev/null, so no time is spent passing output to
    // the bench. REDIRECT_STATUS below is needed because php-cgi by default refuses to serve a
    // page without it.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::setenv("REDIRECT_STATUS", "200", 1);
    ::setenv("GATEWAY_INTERFACE", "CGI/1.1", 1);
    ::setenv("REQUEST_METHOD", "GET", 1);
    ::setenv("SCRIPT_FILENAME", script.constData(), 1);
    // As the CGI helper runs it.
    ::execl(program.constData(), program.constData(), "-d", "opcache.enable=0", script.constData(),
            static_cast<char *>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One request of `path` through the server on a new connection: ms, or -1.
double serverRequestOnceMs(int port, const std::string &path)
{
  // Started before connecting, so set-up of the connection is included here.
  const Clock::time_point start = Clock::now();
  const int fd = connectTo(port);
  if (fd < 0)
    return -1;
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  std::string buffer;
  bool keepAlive = false;
  int status = 0;
  const bool ok = ::write(fd, request.data(), request.size()) == ssize_t(request.size()) &&
                  readResponse(fd, buffer, keepAlive, status) && status == 200;
  ::close(fd);
  // Any failure, a status other than 200 included, gives -1, which callers must not mix in with
  // the times.
  return ok ? std::chrono::duration<double, std::milli>(Clock::now() - start).count() : -1;
}

// `overheadMs` need not equal `serverMs` minus `bareMs`. Pairs of bare and server times (10, 12),
// (20, 21) and (30, 37) have medians 20 and 21, while their differences 2, 1 and 7 have the median
// 2.
struct Overhead
{
  double bareMs = 0;
  double serverMs = 0;
  double overheadMs = 0; // median of the pairs' differences
};

// Bare runs and requests through the server, taken in turns so that both see
// the same machine load.
Overhead measureCgiOverhead(int port, const QString &phpCgi, const QString &page, const std::string &path, int pairs)
{
  const QByteArray program = QFile::encodeName(phpCgi);
  const QByteArray script = QFile::encodeName(page);
  std::vector<double> bare, server, difference;
  QEventLoop loop;
  // The pairs run on a thread of their own because this one must keep serving events while the
  // server runs CGI. The three lists are touched by that thread alone until the join.
  std::thread worker([&] {
    for (int i = 0; i < pairs; ++i) {
      const double b = barePhpCgiOnceMs(program, script);
      const double s = serverRequestOnceMs(port, path);
      // A failed request drops its bare run too, so the three lists keep equal lengths and
      // describe the same pairs.
      if (s < 0)
        continue;
      bare.push_back(b);
      server.push_back(s);
      difference.push_back(s - b);
    }
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  // Each list is sorted by itself, after which equal indexes no longer belong to one pair. The
  // differences therefore have to be formed beforehand.
  for (auto *list : {&bare, &server, &difference})
    std::sort(list->begin(), list->end());
  return {percentile(bare, 0.5), percentile(server, 0.5), percentile(difference, 0.5)};
}

// A normal request while `slow` clients hold connections with a request
// they never finish: ms until it is answered, or -1.
double requestBesideSlowClientsMs(int port, int slow)
{
  std::vector<int> held;
  // Stops in the middle of the Host line, without the blank line that ends the headers, so the
  // server has to go on waiting for the rest.
  const std::string partial = "GET /hello.html HTTP/1.1\r\nHost: 127.0.0.1";
  for (int i = 0; i < slow; ++i) {
    const int fd = connectTo(port);
    // When no further client can be opened, the measurement goes on with those already held.
    if (fd < 0)
      break;
    if (::write(fd, partial.data(), partial.size()) != ssize_t(partial.size())) {
      ::close(fd);
      break;
    }
    held.push_back(fd);
  }
  // Must come before the held connections are closed, since they are the load under which this
  // request is timed.
  const double ms = serverRequestOnceMs(port, "/hello.html");
  for (int fd : held)
    ::close(fd);
  return ms;
}

using Bench::freePort;

// The bench's own FastCGI requests of `script`, one after another on one
// kept connection to a php-cgi of its own: the round trip the server
// cannot beat. p50 latency in ms, or -1.
double bareFastCgiRoundTripMs(const QString &phpCgi, const QString &script, double seconds)
{
  QTemporaryDir dir;
  const QString socketPath = dir.filePath(QStringLiteral("bare.sock"));
  QProcess php;
  // Starts out empty rather than as a copy of the bench's environment. With 0 children php-cgi
  // forks no workers and answers by itself, which is enough for the single connection used here.
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("PHP_FCGI_CHILDREN"), QStringLiteral("0"));
  php.setProcessEnvironment(environment);
  php.start(phpCgi, {QStringLiteral("-b"), socketPath, QStringLiteral("-d"), QStringLiteral("opcache.revalidate_freq=0")});
  if (!php.waitForStarted())
    return -1;
  int fd = -1;
  // waitForStarted() tells only that the process runs, not that its socket exists yet. Up to 500
  // attempts with 10 ms between them give it about 5 s, each with a new socket.
  for (int attempt = 0; attempt < 500 && fd < 0; ++attempt) {
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath);
    // The added 1 copies the terminating zero. The path has to fit in sun_path, 108 bytes on
    // Linux.
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
      ::close(fd);
      fd = -1;
      QThread::msleep(10);
    }
  }
  std::vector<double> latencies;
  if (fd >= 0) {
    // The request is built once and the same bytes are sent each time. Request id 1 can be reused
    // because the next request goes out only after the previous one's end record.
    std::string request;
    FastCgi::appendBeginRequest(request, 1, true);
    FastCgi::appendParams(request, 1,
                          {{"GATEWAY_INTERFACE", "CGI/1.1"}, {"REQUEST_METHOD", "GET"},
                           {"SCRIPT_FILENAME", QFile::encodeName(script).toStdString()},
                           {"SCRIPT_NAME", "/bench.php"}, {"REDIRECT_STATUS", "200"}});
    // A GET has no body, but the FastCGI protocol still expects the input stream to be closed
    // explicitly.
    FastCgi::appendStreamEnd(request, FastCgi::Stdin, 1);
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < end && latencies.size() < size_t(MaxRequestsPerRun)) {
      const Clock::time_point sent = Clock::now();
      // If php-cgi has closed the connection, the flag turns what would be a SIGPIPE, fatal by
      // default, into an error, and the latencies gathered so far are still used.
      if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
        break;
      FastCgi::RecordReader reader;
      bool ended = false;
      while (!ended) {
        char buffer[65536];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
          break;
        reader.feed(buffer, size_t(got));
        FastCgi::Record record;
        // One read can bring several records, and a record can be spread over several reads, so
        // the reader is emptied after each feed before more is received.
        while (reader.next(record))
          ended = ended || record.type == FastCgi::EndRequest;
      }
      if (!ended)
        break;
      latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    }
    ::close(fd);
  }
  // php-cgi would serve on until killed. It is waited for so that it has gone before the temporary
  // folder holding its socket is removed.
  php.kill();
  php.waitForFinished();
  std::sort(latencies.begin(), latencies.end());
  return latencies.empty() ? -1 : percentile(latencies, 0.5);
}

// A server started by the bench for the comparison, ended with the bench.
struct OtherServer
{
  // Held through pointers so that a reference returned by add() stays valid when a later add()
  // makes the vector grow.
  std::vector<std::unique_ptr<QProcess>> processes;
  ~OtherServer()
  {
    // Each process is asked to end and gets 2 s before it is killed. The last wait reaps a killed
    // one and returns at once for one that has already ended.
    for (auto &process : processes) {
      process->terminate();
      if (!process->waitForFinished(2000))
        process->kill();
      process->waitForFinished();
    }
  }
  // Returns a process that is set up but not started: the caller still chooses the program,
  // environment and output, and this object keeps ownership.
  QProcess &add()
  {
    processes.push_back(std::make_unique<QProcess>());
    processes.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Gone with the bench even when it is killed.
    processes.back()->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    return *processes.back();
  }
};

// Polls until a connection is accepted, since a started process may not be listening yet. With
// refusals that come at once, it gives up after about 5 s.
bool waitForPort(int port)
{
  for (int attempt = 0; attempt < 500; ++attempt) {
    const int fd = connectTo(port);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    QThread::msleep(10);
  }
  return false;
}

// nginx on `port` passing PHP to php-cgi -b with `workers` children. False when nginx is not
// installed or does not start.
bool startNginx(OtherServer &other, const QString &root, const QString &phpCgi, int workers, int port,
                const QTemporaryDir &dir)
{
  // With folders given, only those are searched and not PATH, which for ordinary users often lacks
  // /usr/sbin.
  const QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
  if (nginx.isEmpty())
    return false;
  const QString socketPath = dir.filePath(QStringLiteral("php.sock"));
  QProcess &php = other.add();
  QProcessEnvironment environment;
  // php-cgi forks this many children, each serving one connection at a time, which matches the
  // pool's worker count. The high request limit keeps them from retiring and being replaced during
  // a run.
  environment.insert(QStringLiteral("PHP_FCGI_CHILDREN"), QString::number(workers));
  environment.insert(QStringLiteral("PHP_FCGI_MAX_REQUESTS"), QStringLiteral("100000"));
  php.setProcessEnvironment(environment);
  php.start(phpCgi, {QStringLiteral("-b"), socketPath, QStringLiteral("-d"), QStringLiteral("opcache.revalidate_freq=0")});
  if (!php.waitForStarted())
    return false;
  QFile config(dir.filePath(QStringLiteral("nginx.conf")));
  if (!config.open(QIODevice::WriteOnly))
    return false;
  // Started as root, nginx's workers would run as another user, who may not
  // enter the private folders.
  if (::getuid() == 0)
    config.write("user root;\n");
  // A connection per request: php-cgi's children would each stay with one
  // kept connection and leave new ones waiting.
  config.write(QStringLiteral("daemon off; master_process on; worker_processes %1; pid %2/nginx.pid;\n"
                              "error_log %2/error.log;\n"
                              "events { worker_connections 1024; }\n"
                              "http { access_log off;\n"
                              "  client_body_temp_path %2/body; fastcgi_temp_path %2/fastcgi;\n"
                              "  proxy_temp_path %2/proxy; uwsgi_temp_path %2/uwsgi; scgi_temp_path %2/scgi;\n"
                              "  upstream php { server unix:%3; }\n"
                              "  server { listen 127.0.0.1:%4; root %5;\n"
                              "    location ~ \\.php$ { fastcgi_pass php;\n"
                              "      fastcgi_param SCRIPT_FILENAME $document_root$fastcgi_script_name;\n"
                              "      fastcgi_param SCRIPT_NAME $fastcgi_script_name;\n"
                              "      fastcgi_param REQUEST_METHOD $request_method;\n"
                              "      fastcgi_param QUERY_STRING $query_string;\n"
                              "      fastcgi_param GATEWAY_INTERFACE CGI/1.1; fastcgi_param REDIRECT_STATUS 200; } } }\n")
                 .arg(QStringLiteral("auto"), dir.path(), socketPath)
                 .arg(port)
                 .arg(root)
                 .toUtf8());
  // Closing writes out what is still buffered; nginx must find the whole configuration when it
  // starts.
  config.close();
  // "daemon off" in the configuration keeps nginx a direct child instead of letting it detach, so
  // ending this process ends the server.
  QProcess &server = other.add();
  server.start(nginx, {QStringLiteral("-c"), config.fileName(), QStringLiteral("-p"), dir.path()});
  // On a false result the processes already started remain in `other`, whose destructor ends them.
  return server.waitForStarted() && waitForPort(port);
}

// By default php -S answers one request at a time, so with 20 connections its latency is largely
// time spent queueing.
bool startPhpBuiltIn(OtherServer &other, const QString &root, int port)
{
  const QString php = QStandardPaths::findExecutable(QStringLiteral("php"));
  if (php.isEmpty())
    return false;
  QProcess &server = other.add();
  // Replaces the forwarded error channel set by add(). php -S logs its requests there, which would
  // otherwise flood the bench's own output.
  server.setProcessChannelMode(QProcess::MergedChannels);
  server.setStandardOutputFile(QProcess::nullDevice());
  server.start(php, {QStringLiteral("-S"), QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("-t"), root});
  return server.waitForStarted() && waitForPort(port);
}

struct PhpRow
{
  const char *name;
  std::string path;
  int connections;
};

// Requests per second of each row at `port`, or the rows left empty.
std::vector<double> measureRows(int port, const std::vector<PhpRow> &rows, double seconds, std::vector<double> *p50 = nullptr)
{
  std::vector<double> rates;
  for (const PhpRow &row : rows) {
    const LoadResult result = runLoadServingEvents(port, row.path, row.connections, seconds);
    // More than 1 % errors marks the row with -1. With 1,000 answers 10 errors pass and 11 do not;
    // below 100 answers the integer division gives 0, so a single error is enough.
    rates.push_back(result.errors > result.requests / 100 ? -1 : double(result.requests) / result.seconds);
    // Added for rows marked -1 as well, so the list stays in step with the rates.
    if (p50)
      p50->push_back(percentile(result.latenciesMs, 0.5));
  }
  return rates;
}

// "-" stands for a server that was not measured, whose list is empty, and "errors" for a rate
// marked -1 by measureRows().
QString rateText(const std::vector<double> &rates, size_t row)
{
  if (row >= rates.size())
    return QStringLiteral("-");
  if (rates[row] < 0)
    return QStringLiteral("errors");
  return QString::number(rates[row], 'f', 0);
}

// Takes a copy so the caller's order is kept. Rounds marked -1 sort first: rates of -1, 900 and
// 1000 give 900, so one bad round of three is outvoted, while two make the result -1.
double median(std::vector<double> values)
{
  if (values.empty())
    return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Measures plain CGI by itself, then runs the pool, php -S and nginx together and measures them in
// turns, and finally times a bare FastCGI client. A server that is not installed or does not start
// leaves its column at "-".
void comparePhp(const QString &phpCgi, const QString &root, double seconds)
{
  constexpr int Rounds = 3;
  const int workers = AppSettings::defaultPhpWorkers();
  std::printf("\nPHP side by side: %d PHP workers, %d cores, %.1f s per cell, median of %d rounds taken in turns "
              "(req/s)\n",
              workers, QThread::idealThreadCount(), seconds, Rounds);
  const std::vector<PhpRow> rows = {{"hello, 1", "/hello.php", 1},
                                    {"hello, 20", "/hello.php", 20},
                                    {"5 includes + a 10,000-step loop, 1", "/includes.php", 1},
                                    {"same, 20", "/includes.php", 20}};
  AppSettings settings;
  settings.setCgiBinPath(phpCgi);
  settings.setRootDirectory(root);

  // Plain CGI alone first: it loads every core with start-ups.
  std::vector<double> plain;
  {
    // Port and worker count are stored before Start(), which is handed the root folder alone. 0
    // workers selects plain CGI.
    settings.setListeningPort(freePort());
    settings.setPhpWorkers(0);
    CBuiltInServer server;
    if (server.Start(root)) {
      plain = measureRows(settings.listeningPort(), rows, seconds);
      // Stopped and waited for, so that its PHP start-ups do not compete with the servers measured
      // next.
      server.Stop();
      server.waitForStopped(5000);
    }
  }

  // The others run side by side and are measured in turns, so that each
  // sees the same load of the machine.
  const int poolPort = freePort();
  settings.setListeningPort(poolPort);
  settings.setPhpWorkers(workers);
  CBuiltInServer server;
  const bool poolRuns = server.Start(root);
  OtherServer builtInServer;
  const int builtInPort = poolPort + 1;
  const bool builtInRuns = startPhpBuiltIn(builtInServer, root, builtInPort);
  OtherServer nginxServer;
  QTemporaryDir nginxDir;
  const int nginxPort = poolPort + 2;
  const bool nginxRuns = startNginx(nginxServer, root, phpCgi, workers, nginxPort, nginxDir);

  // The first three values index `ports`, `runs`, `samples` and `result` alike; `Servers` is their
  // count and has to stay last.
  enum { Pool, BuiltIn, Nginx, Servers };
  const int ports[Servers] = {poolPort, builtInPort, nginxPort};
  const bool runs[Servers] = {poolRuns, builtInRuns, nginxRuns};
  // Indexed by server, then row, with one rate added per round.
  std::vector<std::vector<std::vector<double>>> samples(Servers, std::vector<std::vector<double>>(rows.size()));
  std::vector<double> poolP50;
  // The server changes fastest and the round slowest, so a slow drift of the machine reaches the
  // servers about equally. At 5 s per cell, 3 rounds of 4 rows on 3 servers take 180 s.
  for (int round = 0; round < Rounds; ++round) {
    for (size_t row = 0; row < rows.size(); ++row) {
      for (int which = 0; which < Servers; ++which) {
        if (!runs[which])
          continue;
        std::vector<double> p50;
        // Passing a single row gives exactly one rate and one p50, which is why front() can be
        // used on both.
        const std::vector<double> rate = measureRows(ports[which], {rows[row]}, seconds, &p50);
        samples[size_t(which)][row].push_back(rate.front());
        // Only the hello page on one connection is kept: that is the case the bare FastCGI client
        // repeats, one request after another.
        if (which == Pool && row == 0)
          poolP50.push_back(p50.front());
      }
    }
  }
  // The list of a server that did not run stays empty, which the table and the ratios below test
  // for.
  std::vector<double> result[Servers];
  for (int which = 0; which < Servers; ++which) {
    if (runs[which])
      for (size_t row = 0; row < rows.size(); ++row)
        result[which].push_back(median(samples[size_t(which)][row]));
  }
  if (poolRuns) {
    server.Stop();
    server.waitForStopped(5000);
  }

  std::printf("%-36s %12s %12s %10s %22s\n", "page, connections", "plain CGI", "PHP workers", "php -S",
              "nginx + php-cgi -b");
  for (size_t i = 0; i < rows.size(); ++i)
    std::printf("%-36s %12s %12s %10s %22s\n", rows[i].name, qPrintable(rateText(plain, i)),
                qPrintable(rateText(result[Pool], i)), qPrintable(rateText(result[BuiltIn], i)),
                qPrintable(rateText(result[Nginx], i)));
  // Ratios need both servers. 100 % means equal rates; 8,000 against 10,000 requests a second
  // prints 80 %.
  if (!result[Pool].empty() && !result[Nginx].empty()) {
    std::printf("PHP workers / nginx:");
    for (size_t i = 0; i < rows.size(); ++i)
      std::printf("  %s: %.0f %%", rows[i].name, 100.0 * result[Pool][i] / result[Nginx][i]);
    std::printf("\n");
  }
  // Runs after the pool has been stopped, on the same page and for as long as one cell. The pool's
  // side of the difference is the median of its three rounds' p50 values.
  const double bare = bareFastCgiRoundTripMs(phpCgi, root + QStringLiteral("/hello.php"), seconds);
  if (bare > 0 && !poolP50.empty())
    std::printf("bare FastCGI round trip p50 %.3f ms; through the server p50 %.3f ms: overhead %.3f ms a request\n",
                bare, median(poolP50), median(poolP50) - bare);
}

// Writes the page of the include rows together with its five parts, into the folder the compared
// servers use as their root.
void writeIncludesPage(const QString &root)
{
  for (int i = 1; i <= 5; ++i) {
    QFile part(root + QStringLiteral("/part%1.php").arg(i));
    part.open(QIODevice::WriteOnly);
    // arg() fills both places of %1, so part 2 defines part2() returning $n * 2. The names must
    // differ, as PHP stops when a function is declared twice.
    part.write(QStringLiteral("<?php function part%1($n) { return $n * %1; }\n").arg(i).toUtf8());
  }
  QFile page(root + QStringLiteral("/includes.php"));
  page.open(QIODevice::WriteOnly);
  // The loop calls part1() alone; the other four parts cost just their inclusion.
  page.write("<?php for ($i = 1; $i <= 5; ++$i) include __DIR__ . \"/part$i.php\";\n"
             "$sum = 0; for ($i = 0; $i < 10000; ++$i) $sum += part1($i) % 7;\n"
             "echo 'sum ', $sum, \"\\n\";\n");
}

} // namespace

int main(int argc, char **argv)
{
  // The environment has to be complete before QApplication is constructed, since the platform is
  // chosen there.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  // Home and configuration point into a temporary folder, so the settings stored below do not end
  // up among the user's own.
  qputenv("HOME", QFile::encodeName(home.path()));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
  if (qEnvironmentVariableIsEmpty("ZARNIK_APP_DIR"))
    qputenv("ZARNIK_APP_DIR", QFile::encodeName(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath() + QStringLiteral("/..")));
  QApplication app(argc, argv);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;

  const QString phpCgi = QStandardPaths::findExecutable(QStringLiteral("php-cgi"));
  QTemporaryDir root;
  QFile page(root.filePath(QStringLiteral("hello.html")));
  page.open(QIODevice::WriteOnly);
  page.write("<html><body><p>Hello, preview.</p></body></html>\n");
  // Closing writes out the buffered content before the server is asked for the file.
  page.close();
  QFile php(root.filePath(QStringLiteral("hello.php")));
  php.open(QIODevice::WriteOnly);
  php.write("<?php echo 'Hello from PHP ', 1 + 1, \"\\n\";\n");
  php.close();

  const int port = freePort();
  AppSettings settings;
  // Without php-cgi the setting still names an existing program. It is not put to use by the
  // bench, as the PHP runs are skipped in that case.
  settings.setCgiBinPath(phpCgi.isEmpty() ? QStringLiteral("/bin/sh") : phpCgi);
  settings.setRootDirectory(root.path());
  settings.setListeningPort(port);
  // The CGI figures of the first part are those of plain CGI.
  settings.setPhpWorkers(0);
  CBuiltInServer server;
  if (!server.Start(root.path())) {
    std::fprintf(stderr, "the server did not start\n");
    return 1;
  }
  std::printf("preview server on 127.0.0.1:%d, %.1f s per run\n", port, seconds);

  print("static, 20 connections", runLoadServingEvents(port, "/hello.html", 20, seconds));
  print("static, 1 connection", runLoadServingEvents(port, "/hello.html", 1, seconds));
  // Called directly, without an event loop on this thread, which the CGI measurements do have.
  std::printf("static request beside 100 slow clients: %.1f ms\n", requestBesideSlowClientsMs(port, 100));
  if (!phpCgi.isEmpty()) {
    print("PHP through CGI, 20 conn.", runLoadServingEvents(port, "/hello.php", 20, seconds));
    const LoadResult single = runLoadServingEvents(port, "/hello.php", 1, seconds);
    print("PHP through CGI, 1 conn.", single);
    // 100 pairs mean 200 PHP start-ups, one bare and one through the server for each pair.
    const Overhead overhead = measureCgiOverhead(port, phpCgi, php.fileName(), "/hello.php", 100);
    std::printf("bare php-cgi run p50 %.2f ms, through the server p50 %.2f ms (new connection each): "
                "CGI overhead of the server %.2f ms (median of 100 pairs)\n",
                overhead.bareMs, overhead.serverMs, overhead.overheadMs);
  } else {
    std::printf("php-cgi not found: CGI runs skipped\n");
  }
  // This server must be gone before the comparison, which starts one of its own for plain CGI and
  // measures it alone.
  server.Stop();
  server.waitForStopped(5000);
  if (!phpCgi.isEmpty()) {
    writeIncludesPage(root.path());
    comparePhp(phpCgi, root.path(), seconds);
  }
  return 0;
}
