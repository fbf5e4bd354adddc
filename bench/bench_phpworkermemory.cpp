// Memory of the idle PHP worker pool: the preview server started on a PHP
// interpreter with N workers (default 8), every worker having served a
// page once, then left idle. Prints, over the workers:
//   rss   sum of their resident sets (shared pages counted once per worker);
//   pss   sum of their proportional sets;
//   priv  sum of their private pages (clean and dirty);
//   uniq  the distinct physical pages resident in any of them (from
//         /proc/PID/pagemap; root only, else "n/a"): what the pool costs;
//   one   uniq of a single worker, and what each further worker adds.
//
//   bench_phpworkermemory [workers]
//
// Needs php-cgi. Serves 127.0.0.1 only.
#include "core/appsettings.h"
#include "server/builtinserver.h"

#include "benchutil.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One GET of `path`; true when an answer came.
bool get(int port, const std::string &path)
{
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(quint16(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval timeout{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  bool answered = false;
  if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    char buffer[4096];
    answered = ::write(fd, request.data(), request.size()) == ssize_t(request.size()) &&
               ::read(fd, buffer, sizeof buffer) > 0;
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
  }
  ::close(fd);
  return answered;
}

// The php-cgi children of this process.
std::vector<int> workerPids()
{
  std::vector<int> pids;
  const QString self = QString::number(::getpid());
  for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
    if (!stat.open(QIODevice::ReadOnly))
      continue;
    const QString text = QString::fromLatin1(stat.readAll());
    const QStringList fields = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
    if (text.contains(QLatin1String("(php-cgi")) && fields.size() > 1 && fields.at(1) == self)
      pids.push_back(entry.toInt());
  }
  return pids;
}

// A field of /proc/PID/smaps_rollup, in kB.
long rollup(int pid, const char *key)
{
  QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
  if (!file.open(QIODevice::ReadOnly))
    return 0;
  const QByteArray prefix = QByteArray(key) + ':';
  for (const QByteArray &line : file.readAll().split('\n'))
    if (line.startsWith(prefix))
      return line.mid(prefix.size()).trimmed().split(' ').first().toLong();
  return 0;
}

// Adds the frames of the resident pages of `pid` to `frames`; false when
// the kernel hides frame numbers (not root).
bool addFrames(int pid, std::unordered_set<quint64> &frames)
{
  const long page = ::sysconf(_SC_PAGESIZE);
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  const int pagemap = ::open(QStringLiteral("/proc/%1/pagemap").arg(pid).toLocal8Bit().constData(), O_RDONLY);
  if (!maps.open(QIODevice::ReadOnly) || pagemap < 0)
    return false;
  bool seenFrame = false;
  for (const QByteArray &line : maps.readAll().split('\n')) {
    const QList<QByteArray> range = line.split(' ').first().split('-');
    if (range.size() != 2)
      continue;
    const quint64 first = range.at(0).toULongLong(nullptr, 16) / quint64(page);
    const quint64 end = range.at(1).toULongLong(nullptr, 16) / quint64(page);
    std::vector<quint64> entries(4096);
    for (quint64 at = first; at < end; at += entries.size()) {
      const size_t count = size_t(std::min<quint64>(entries.size(), end - at));
      const ssize_t got = ::pread(pagemap, entries.data(), count * 8, off_t(at * 8));
      if (got <= 0)
        break;
      for (size_t i = 0; i < size_t(got) / 8; ++i) {
        if (!(entries[i] >> 63))
          continue;
        const quint64 frame = entries[i] & ((quint64(1) << 55) - 1);
        seenFrame = seenFrame || frame != 0;
        frames.insert(frame);
      }
    }
  }
  ::close(pagemap);
  return seenFrame;
}

// MB of distinct resident pages of `pids`, or -1 when frames are hidden.
double uniqMb(const std::vector<int> &pids)
{
  std::unordered_set<quint64> frames;
  for (int pid : pids)
    if (!addFrames(pid, frames))
      return -1;
  return double(frames.size()) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

QString mb(double value)
{
  return value < 0 ? QStringLiteral("n/a") : QString::number(value, 'f', 1) + QStringLiteral(" MB");
}

} // namespace

int main(int argc, char **argv)
{
  QTemporaryDir home;
  qputenv("HOME", QFile::encodeName(home.path()));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
  if (qEnvironmentVariableIsEmpty("ZARNIK_APP_DIR"))
    qputenv("ZARNIK_APP_DIR", QFile::encodeName(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath() + QStringLiteral("/..")));
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int workers = argc > 1 ? std::atoi(argv[1]) : 8;

  const QString phpCgi = QStandardPaths::findExecutable(QStringLiteral("php-cgi"));
  if (phpCgi.isEmpty()) {
    std::fprintf(stderr, "php-cgi is not installed\n");
    return 1;
  }
  QTemporaryDir root;
  QFile page(root.filePath(QStringLiteral("hello.php")));
  page.open(QIODevice::WriteOnly);
  // Long enough that the workers' requests overlap: each worker serves one.
  page.write("<?php usleep(300000); echo 'Hello from PHP ', 1 + 1, \"\\n\";\n");
  page.close();

  AppSettings settings;
  settings.setCgiBinPath(phpCgi);
  settings.setRootDirectory(root.path());
  const int port = Bench::freePort();
  settings.setListeningPort(port);
  settings.setPhpWorkers(workers);
  CBuiltInServer server;
  if (!server.Start(root.path())) {
    std::fprintf(stderr, "the server did not start\n");
    return 1;
  }
  std::vector<std::thread> clients;
  int answered = 0;
  std::vector<char> done(size_t(workers), 0);
  for (int i = 0; i < workers; ++i)
    clients.emplace_back([&, i] { done[size_t(i)] = get(port, "/hello.php"); });
  for (std::thread &client : clients)
    client.join();
  for (char d : done)
    answered += d;
  // Idle: what the pages left behind settles.
  QThread::sleep(2);

  const std::vector<int> pids = workerPids();
  long rss = 0, pss = 0, priv = 0;
  for (int pid : pids) {
    rss += rollup(pid, "Rss");
    pss += rollup(pid, "Pss");
    priv += rollup(pid, "Private_Clean") + rollup(pid, "Private_Dirty");
  }
  const double all = uniqMb(pids);
  const double one = pids.empty() ? -1 : uniqMb({pids.front()});
  std::printf("%s, %d workers (%zu running, %d of %d pages answered), idle:\n", qPrintable(phpCgi), workers,
              pids.size(), answered, workers);
  std::printf("rss %.1f MB, pss %.1f MB, priv %.1f MB, uniq %s; one worker uniq %s, each further %s\n",
              double(rss) / 1024, double(pss) / 1024, double(priv) / 1024, qPrintable(mb(all)), qPrintable(mb(one)),
              qPrintable(mb(pids.size() > 1 && all >= 0 ? (all - one) / double(pids.size() - 1) : -1)));
  server.Stop();
  server.waitForStopped(5000);
  return 0;
}
