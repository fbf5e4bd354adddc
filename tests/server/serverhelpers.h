#pragma once
// Helpers shared by the preview server's tests: what the server posts to the
// application object, CGI scripts that report their process, and raw
// sockets to 127.0.0.1 for clients that misbehave.

#include "common/testenv.h"
#include "core/appevents.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Collects MSG_SHELL_OUTPUT events posted to the application object.
class ShellOutputFilter : public QObject
{
public:
  bool eventFilter(QObject *watched, QEvent *event) override
  {
    if (watched == qApp && event->type() == static_cast<QEvent::Type>(MSG_SHELL_OUTPUT)) {
      const auto *e = static_cast<AppTextEvent *>(event);
      texts.append(e->text());
      codes.append(e->code());
    }
    return false;
  }
  // The texts that came in `code`, joined.
  QString text(int code) const
  {
    QString joined;
    for (int i = 0; i < texts.size(); ++i)
      if (codes.at(i) == code)
        joined += texts.at(i);
    return joined;
  }
  QStringList texts;
  QList<int> codes;
};

// A CGI script that writes its process id to `pidFile` and then sleeps;
// `ignoreTerm` makes it (and its sleep) ignore SIGTERM.
inline QByteArray sleepingScript(const QString &pidFile, bool ignoreTerm, int seconds = 30)
{
  QByteArray script;
  if (ignoreTerm)
    script += "trap '' TERM\n";
  script += "echo $$ > '" + QFile::encodeName(pidFile) + "'\n";
  script += "sleep " + QByteArray::number(seconds) + "\n";
  script += "printf 'Content-Type: text/plain\\r\\n\\r\\nlate\\n'\n";
  return script;
}

// The pid written by sleepingScript, once there (0 after 20 s).
inline pid_t waitForPidFile(const QString &pidFile)
{
  pid_t pid = 0;
  ZarnikTest::waitFor(
    [&] {
      QFile file(pidFile);
      if (file.open(QIODevice::ReadOnly))
        pid = file.readAll().trimmed().toInt();
      return pid > 0;
    },
    20000);
  return pid;
}

inline bool processAlive(pid_t pid)
{
  // A zombie has no fd folder any more; only a live process counts.
  return QFileInfo(QStringLiteral("/proc/%1/fd").arg(pid)).isDir() &&
         QDir(QStringLiteral("/proc/%1/fd").arg(pid)).isReadable();
}

// A blocking TCP socket connected to 127.0.0.1:`port`, or -1.
inline int connectLoopback(int port)
{
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(quint16(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

inline bool sendAll(int fd, const QByteArray &data)
{
  return ::send(fd, data.constData(), size_t(data.size()), MSG_NOSIGNAL) == data.size();
}

} // namespace
