// Preview server under load on loopback: requests per second and latency
// percentiles with 20 keep-alive connections, for a static file and for a
// trivial PHP page through CGI, and the CGI overhead over running php-cgi
// alone on the same page (runs in turns with requests, under the same load).
//
//   bench_previewserver [seconds per run]     (default 5)
//
// The load is bounded in time and count and targets 127.0.0.1 only.
#include "core/appsettings.h"
#include "server/builtinserver.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTcpServer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr long MaxRequestsPerRun = 2'000'000;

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
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return fd;
}

// Reads one response: headers, then a Content-Length body, a chunked body,
// or everything until the server closes. Sets `keepAlive` to whether the
// connection can carry the next request. False on an error.
bool readResponse(int fd, std::string &buffer, bool &keepAlive, int &status)
{
  size_t headerEnd;
  while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
    char chunk[16384];
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got <= 0)
      return false;
    buffer.append(chunk, size_t(got));
  }
  const std::string headers = buffer.substr(0, headerEnd);
  status = std::atoi(headers.c_str() + 9);
  std::string lower = headers;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  keepAlive = lower.find("connection: close") == std::string::npos;
  size_t bodyStart = headerEnd + 4;
  const size_t lengthAt = lower.find("content-length:");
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
    const size_t length = std::strtoul(lower.c_str() + lengthAt + 15, nullptr, 10);
    if (!fill(bodyStart + length))
      return false;
    buffer.erase(0, bodyStart + length);
    return true;
  }
  if (lower.find("transfer-encoding: chunked") != std::string::npos) {
    for (;;) {
      size_t lineEnd;
      while ((lineEnd = buffer.find("\r\n", bodyStart)) == std::string::npos)
        if (!fill(buffer.size() + 1))
          return false;
      const size_t size = std::strtoul(buffer.c_str() + bodyStart, nullptr, 16);
      if (!fill(lineEnd + 2 + size + 2))
        return false;
      bodyStart = lineEnd + 2 + size + 2;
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
  keepAlive = false;
  return true;
}

struct LoadResult
{
  long requests = 0;
  long errors = 0;
  double seconds = 0;
  std::vector<double> latenciesMs;
};

LoadResult runLoad(int port, const std::string &path, int connections, double seconds)
{
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  std::vector<std::vector<double>> latencies(static_cast<size_t>(connections));
  std::atomic<long> errors{0};
  std::atomic<long> total{0};
  const Clock::time_point start = Clock::now();
  const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::vector<std::thread> threads;
  for (int c = 0; c < connections; ++c) {
    threads.emplace_back([&, c] {
      int fd = -1;
      std::string buffer;
      while (Clock::now() < end && total.load() < MaxRequestsPerRun) {
        if (fd < 0) {
          fd = connectTo(port);
          buffer.clear();
          if (fd < 0) {
            ++errors;
            continue;
          }
        }
        const Clock::time_point sent = Clock::now();
        bool keepAlive = false;
        int status = 0;
        if (::write(fd, request.data(), request.size()) != ssize_t(request.size()) ||
            !readResponse(fd, buffer, keepAlive, status) || status != 200) {
          ++errors;
          ::close(fd);
          fd = -1;
          continue;
        }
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
  for (std::thread &thread : threads)
    thread.join();
  LoadResult result;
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
  LoadResult result;
  QEventLoop loop;
  std::thread load([&] {
    result = runLoad(port, path, connections, seconds);
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  load.join();
  return result;
}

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

// One run of php-cgi on the page as CivetWeb runs it, without the server: ms.
double barePhpCgiOnceMs(const QByteArray &program, const QByteArray &script)
{
  const Clock::time_point start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::setenv("REDIRECT_STATUS", "200", 1);
    ::setenv("GATEWAY_INTERFACE", "CGI/1.1", 1);
    ::setenv("REQUEST_METHOD", "GET", 1);
    ::setenv("SCRIPT_FILENAME", script.constData(), 1);
    ::execl(program.constData(), program.constData(), script.constData(), static_cast<char *>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One request of `path` through the server on a new connection: ms, or -1.
double serverRequestOnceMs(int port, const std::string &path)
{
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
  return ok ? std::chrono::duration<double, std::milli>(Clock::now() - start).count() : -1;
}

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
  std::thread worker([&] {
    for (int i = 0; i < pairs; ++i) {
      const double b = barePhpCgiOnceMs(program, script);
      const double s = serverRequestOnceMs(port, path);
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
  for (auto *list : {&bare, &server, &difference})
    std::sort(list->begin(), list->end());
  return {percentile(bare, 0.5), percentile(server, 0.5), percentile(difference, 0.5)};
}

// A normal request while `slow` clients hold connections with a request
// they never finish: ms until it is answered, or -1.
double requestBesideSlowClientsMs(int port, int slow)
{
  std::vector<int> held;
  const std::string partial = "GET /hello.html HTTP/1.1\r\nHost: 127.0.0.1";
  for (int i = 0; i < slow; ++i) {
    const int fd = connectTo(port);
    if (fd < 0)
      break;
    if (::write(fd, partial.data(), partial.size()) != ssize_t(partial.size())) {
      ::close(fd);
      break;
    }
    held.push_back(fd);
  }
  const double ms = serverRequestOnceMs(port, "/hello.html");
  for (int fd : held)
    ::close(fd);
  return ms;
}

int freePort()
{
  for (int port = 8100; port < 9900; ++port) {
    QTcpServer probe;
    if (probe.listen(QHostAddress::LocalHost, quint16(port)))
      return port;
  }
  return 0;
}

} // namespace

int main(int argc, char **argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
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
  page.close();
  QFile php(root.filePath(QStringLiteral("hello.php")));
  php.open(QIODevice::WriteOnly);
  php.write("<?php echo 'Hello from PHP ', 1 + 1, \"\\n\";\n");
  php.close();

  const int port = freePort();
  AppSettings settings;
  settings.setCgiBinPath(phpCgi.isEmpty() ? QStringLiteral("/bin/sh") : phpCgi);
  settings.setRootDirectory(root.path());
  settings.setListeningPort(port);
  CBuiltInServer server;
  if (!server.Start(root.path())) {
    std::fprintf(stderr, "the server did not start\n");
    return 1;
  }
  std::printf("preview server on 127.0.0.1:%d, %.1f s per run\n", port, seconds);

  print("static, 20 connections", runLoadServingEvents(port, "/hello.html", 20, seconds));
  print("static, 1 connection", runLoadServingEvents(port, "/hello.html", 1, seconds));
  std::printf("static request beside 100 slow clients: %.1f ms\n", requestBesideSlowClientsMs(port, 100));
  if (!phpCgi.isEmpty()) {
    print("PHP through CGI, 20 conn.", runLoadServingEvents(port, "/hello.php", 20, seconds));
    const LoadResult single = runLoadServingEvents(port, "/hello.php", 1, seconds);
    print("PHP through CGI, 1 conn.", single);
    const Overhead overhead = measureCgiOverhead(port, phpCgi, php.fileName(), "/hello.php", 100);
    std::printf("bare php-cgi run p50 %.2f ms, through the server p50 %.2f ms (new connection each): "
                "CGI overhead of the server %.2f ms (median of 100 pairs)\n",
                overhead.bareMs, overhead.serverMs, overhead.overheadMs);
  } else {
    std::printf("php-cgi not found: CGI runs skipped\n");
  }
  server.Stop();
  server.waitForStopped(5000);
  return 0;
}
