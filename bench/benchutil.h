#pragma once
// Helpers shared by the bench programs.
#include <QByteArray>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>

#include <algorithm>
#include <memory>
#include <unistd.h>
#include <vector>

namespace Bench {

// Runs the event loop until done() or the time-out, never sleeping between
// rounds (QTest::qWaitFor does, which slows page loads tenfold).
template <typename Predicate>
bool waitFor(Predicate done, int timeoutMs)
{
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done())
      loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  poll.start(1);
  if (!done())
    loop.exec();
  return done();
}

// Runs `script` in `page` and waits for its value (invalid after the time-out).
inline QVariant evalInPage(QWebEnginePage *page, const QString &script, int timeoutMs)
{
  auto state = std::make_shared<std::pair<bool, QVariant>>();
  page->runJavaScript(script, [state](const QVariant &v) { *state = {true, v}; });
  waitFor([&] { return state->first; }, timeoutMs);
  return state->second;
}

// The value below which the fraction p of the values lie.
inline double percentile(std::vector<double> values, double p)
{
  std::sort(values.begin(), values.end());
  return values.at(std::min(values.size() - 1, size_t(p * double(values.size()))));
}

// Headless unless a platform is asked for, without the engine's sandbox as
// root, with the page assets found beside the bench folder.
inline void prepareHeadless(const char *argv0)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  if (geteuid() == 0)
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (qEnvironmentVariableIsEmpty("ZARNIK_APP_DIR"))
    qputenv("ZARNIK_APP_DIR",
            QFile::encodeName(QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath() + QStringLiteral("/..")));
}

// As prepareHeadless, with HOME and the XDG folders in `home`, so the
// user's profile is never touched.
inline void prepareHeadless(const char *argv0, const QString &home)
{
  prepareHeadless(argv0);
  qputenv("HOME", QFile::encodeName(home));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home));
}

// A file of /proc/`pid`, empty when the process is gone or hides it.
inline QByteArray procFile(const QString &pid, const char *name)
{
  QFile file(QStringLiteral("/proc/%1/%2").arg(pid, QLatin1String(name)));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// This process and the engine's processes.
inline QStringList ownProcesses()
{
  QStringList pids;
  const QDir proc(QStringLiteral("/proc"));
  const QString self = QString::number(getpid());
  for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool ok = false;
    pid.toInt(&ok);
    if (ok && (pid == self || procFile(pid, "cmdline").contains("QtWebEngineProcess")))
      pids << pid;
  }
  return pids;
}

// This process and its descendants (the engine's processes, and whatever
// else it started): unlike ownProcesses(), never another program's engine.
inline QStringList processTree()
{
  QHash<QString, QString> parents;
  for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QByteArray stat = procFile(pid, "stat");
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1)
      parents.insert(pid, QString::fromLatin1(fields.at(1)));
  }
  QStringList tree{QString::number(getpid())};
  for (bool grew = true; grew;) {
    grew = false;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it)
      if (tree.contains(it.value()) && !tree.contains(it.key())) {
        tree << it.key();
        grew = true;
      }
  }
  return tree;
}

// PSS of one process, in MB (0 when it is gone).
inline double pssMb(const QString &pid)
{
  double kb = 0;
  for (const QByteArray &l : procFile(pid, "smaps_rollup").split('\n'))
    if (l.startsWith("Pss:"))
      kb += l.mid(4).trimmed().split(' ').first().toDouble();
  return kb / 1024.0;
}

// PSS of processTree(), in MB.
inline double treePssMb()
{
  double pss = 0;
  for (const QString &pid : processTree())
    pss += pssMb(pid);
  return pss;
}

// PSS of this process and of the engine's processes, in MB.
struct PssSplit
{
  double host = 0;
  double engine = 0;
  double total() const { return host + engine; }
};

inline PssSplit pssSplit()
{
  PssSplit split;
  const QString self = QString::number(getpid());
  for (const QString &pid : ownProcesses()) {
    double kb = 0;
    for (const QByteArray &l : procFile(pid, "smaps_rollup").split('\n'))
      if (l.startsWith("Pss:"))
        kb += l.mid(4).trimmed().split(' ').first().toDouble();
    (pid == self ? split.host : split.engine) += kb / 1024.0;
  }
  return split;
}

inline double totalPssMb()
{
  return pssSplit().total();
}

// "host 150, engine 106"
inline QString describe(const PssSplit &split)
{
  return QStringLiteral("host %1, engine %2").arg(split.host, 0, 'f', 0).arg(split.engine, 0, 'f', 0);
}

// CPU time used so far by this process and the engine's processes, in
// clock ticks (user and system, threads that ended included).
inline qint64 totalCpuTicks()
{
  qint64 ticks = 0;
  for (const QString &pid : ownProcesses()) {
    const QByteArray line = procFile(pid, "stat");
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 12)
      ticks += fields.at(11).toLongLong() + fields.at(12).toLongLong();
  }
  return ticks;
}

// A free loopback port of four digits, as the preview server's setting
// takes; 0 when none is.
inline int freePort()
{
  for (int port = 8100; port < 9900; ++port) {
    QTcpServer probe;
    if (probe.listen(QHostAddress::LocalHost, quint16(port)))
      return port;
  }
  return 0;
}

} // namespace Bench
