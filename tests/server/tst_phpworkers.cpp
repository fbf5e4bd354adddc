// PHP pages through the preview server's persistent PHP workers, with real
// php-cgi processes on 127.0.0.1: what a CGI script sees and answers, its
// standard error, saved files, a worker killed in the middle, a client that
// leaves, Stop with a request under way, and a burst of requests. Every
// case is skipped without php-cgi (tools/install-deps installs it).
// ctest-labels: slow

#include "common/http.h"
#include "common/recordingconsole.h"
#include "common/testenv.h"
#include "server/serverhelpers.h"

#include "core/appsettings.h"
#include "core/console.h"
#include "server/builtinserver.h"
#include "server/servermanager.h"
#include "ui/messagebox.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/stat.h>

using ZarnikTest::rawRequest;

// Drives a real server over loopback sockets and checks the answers, the console lines and the
// php-cgi processes behind them. init() gives a case a new root folder, port and server manager;
// the case writes its scripts into the folder, calls start() and sends requests, and cleanup()
// destroys the manager. Settings a case changes have to be stored before start(). Scripts whose
// worker is to be watched write their process id to a file, which ties a request to the worker
// running it. Console text is read either from m_console, cleared in init(), or from a
// ShellOutputFilter put on qApp after start(), which leaves the start messages out.
class TestPhpWorkers : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void cleanup();

  void scripts_answerAsUnderCgi_data();
  void scripts_answerAsUnderCgi();
  void streamedAnswer_arrivesBeforeTheEnd();
  void warning_shownInRed();
  void savedFile_seenAtOnce();
  void workers_liveInAPrivateFolder();
  void workerKilled_cleanErrorAndANewWorker();
  void clientGone_endsScriptAndReplacesWorker();
  void stop_withRequestUnderWay_endsWorkers();
  void burst_allAnswered();
  void settingZero_orPoolFailure_servesPlainCgi_data();
  void settingZero_orPoolFailure_servesPlainCgi();

private:
  void start();
  QByteArray request(const QByteArray &method, const QByteArray &path, const QByteArray &headers = {},
                     const QByteArray &body = {});
  bool waitForStopped();
  // The process ids of our php-cgi children.
  QList<int> workerPids() const;

  ZarnikTest::RecordingConsole m_console;
  std::unique_ptr<CServerManager> m_manager;
  std::unique_ptr<QTemporaryDir> m_root;
  // Looked up once in initTestCase(); empty when there is no php-cgi, which makes init() skip.
  QString m_phpCgi;
  int m_port = 0;
};

void TestPhpWorkers::initTestCase()
{
  // Test mode moves the writable locations QStandardPaths reports to separate test folders. It
  // does not affect findExecutable() below, which still searches the PATH.
  QStandardPaths::setTestModeEnabled(true);
  // Answers a message in code, so that a case does not stop to wait for a click.
  SetAppMessageResponder([](const QString &) { return AppMessageOk; });
  m_phpCgi = QStandardPaths::findExecutable(QStringLiteral("php-cgi"));
}

void TestPhpWorkers::init()
{
  // QSKIP in init() keeps the test function from running. m_manager is null at this point, which
  // cleanup() can take: reset() on an empty pointer does nothing.
  if (m_phpCgi.isEmpty())
    QSKIP("php-cgi is not installed (tools/install-deps installs it)");
  // What the library's threads of the last case posted is not this case's.
  QCoreApplication::sendPostedEvents();
  // Has to come after sendPostedEvents(): text that those late events bring to the console is
  // cleared here together with the rest.
  m_console.reset();
  m_root = std::make_unique<QTemporaryDir>();
  QVERIFY(m_root->isValid());
  // A new port for the case; 0 means that none was found.
  m_port = ZarnikTest::freeFourDigitPort();
  QVERIFY(m_port != 0);
  AppSettings settings;
  settings.setCgiBinPath(m_phpCgi);
  settings.setRootDirectory(QString());
  settings.setListeningPort(m_port);
  // The cases that count processes rely on this number: they expect exactly two workers after a
  // start and again after one was replaced.
  settings.setPhpWorkers(2);
  // Built after the settings are stored, but a case may still change them until start(), as
  // settingZero_orPoolFailure_servesPlainCgi() does.
  m_manager = std::make_unique<CServerManager>();
}

void TestPhpWorkers::cleanup()
{
  // Runs after a failed case too, so its server and workers do not live on into the next one. The
  // root folder stays until init() replaces it.
  m_manager.reset();
}

void TestPhpWorkers::start()
{
  QVERIFY(m_manager->StartServer(m_root->path()));
  // Delivers what was posted during the start, so that a case can read the start messages in
  // m_console at once and a filter installed afterwards does not see them.
  QCoreApplication::sendPostedEvents();
}

bool TestPhpWorkers::waitForStopped()
{
  // StopServer() can return while the stop is still going on, so both flags are awaited: the
  // server must have left the stopping state and must not be running. False after 10 s.
  return ZarnikTest::waitFor([this] { return !m_manager->serverStopping() && !m_manager->serverRunning(); }, 10000);
}

// Builds the request by hand. Extra headers must each end in CRLF, since the blank line is added
// straight after them. Connection: close asks the server to end the connection after the answer,
// so no second request follows on it.
QByteArray TestPhpWorkers::request(const QByteArray &method, const QByteArray &path, const QByteArray &headers,
                                   const QByteArray &body)
{
  QByteArray text = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_port) +
                    "\r\nConnection: close\r\n" + headers;
  // The length is counted from the body, so a row must not give its own: "a=b%20c" sends
  // Content-Length: 7. Without a body the header is left out.
  if (!body.isEmpty())
    text += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  return rawRequest(m_port, text + "\r\n" + body);
}

// Walks /proc and picks the processes whose parent is this test program, so php-cgi processes that
// belong to other programs on the machine do not count.
QList<int> TestPhpWorkers::workerPids() const
{
  QList<int> pids;
  const QString self = QString::number(::getpid());
  for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const int pid = entry.toInt(&number);
    if (!number)
      continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // A process can end between the folder listing and this open; it is then passed over.
    if (!stat.open(QIODevice::ReadOnly))
      continue;
    const QString text = QString::fromLatin1(stat.readAll());
    // A stat line looks like "812 (php-cgi) S 640 ...". The name in parentheses may itself hold
    // spaces or a parenthesis, so the split starts after the last one: skipping ") " leaves "S 640
    // ...", with the state in field 0 and the parent's id in field 1.
    const QStringList fields = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
    // State Z is a process that has ended but has not been reaped yet; counting it would make a
    // killed worker look alive. The name is matched without its closing parenthesis, so a longer
    // name that begins with php-cgi counts as well.
    if (fields.size() > 1 && fields.at(1) == self && text.contains(QLatin1String("(php-cgi")) &&
        fields.at(0) != QLatin1String("Z"))
      pids << pid;
  }
  return pids;
}

namespace {

QByteArray bodyOf(const QByteArray &response)
{
  // The 4 skips the blank line's own CRLF CRLF; the response must contain one.
  return response.mid(response.indexOf("\r\n\r\n") + 4);
}

// A chunked body put together again.
QByteArray unchunked(QByteArray body)
{
  // Takes one chunk off the front in each round. "8\r\nHello 42\r\n0\r\n\r\n" gives size 8, adds
  // "Hello 42" and removes 1 + 2 + 8 + 2 = 13 bytes; the size 0 that follows ends the loop.
  QByteArray whole;
  for (;;) {
    const int lineEnd = body.indexOf("\r\n");
    if (lineEnd < 0)
      return whole;
    bool ok = false;
    // Chunk sizes are hexadecimal: "10" stands for 16 bytes. A line that is no such number ends
    // the loop like the final 0, with what was gathered so far.
    const int size = body.left(lineEnd).toInt(&ok, 16);
    if (!ok || size == 0)
      return whole;
    whole += body.mid(lineEnd + 2, size);
    body.remove(0, lineEnd + 2 + size + 2);
  }
}

} // namespace

void TestPhpWorkers::scripts_answerAsUnderCgi_data()
{
  QTest::addColumn<QByteArray>("script");
  QTest::addColumn<QByteArray>("method");
  QTest::addColumn<QByteArray>("path");
  QTest::addColumn<QByteArray>("headers");
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<QByteArray>("statusLine");
  QTest::addColumn<QByteArrayList>("inHead");
  QTest::addColumn<QByteArray>("answer"); // the whole body, unchunked

  QTest::newRow("hello") << QByteArray("<?php echo 'Hello ', 6 * 7;") << QByteArray("GET") << QByteArray("/s.php")
                         << QByteArray() << QByteArray() << QByteArray("HTTP/1.1 200 OK")
                         << QByteArrayList{"Content-type: text/html; charset=UTF-8", "Transfer-Encoding: chunked"}
                         << QByteArray("Hello 42");
  // The script's own status has to reach the status line, reason phrase included.
  QTest::newRow("status") << QByteArray("<?php http_response_code(404); echo 'none';") << QByteArray("GET")
                          << QByteArray("/s.php") << QByteArray() << QByteArray() << QByteArray("HTTP/1.1 404 Not Found")
                          << QByteArrayList{} << QByteArray("none");
  // PHP sets 302 by itself when a script sends Location without a status.
  QTest::newRow("redirect") << QByteArray("<?php header('Location: /next.php');") << QByteArray("GET")
                            << QByteArray("/s.php") << QByteArray() << QByteArray() << QByteArray("HTTP/1.1 302 Found")
                            << QByteArrayList{"Location: /next.php"} << QByteArray();
  // PHP fills $_POST only if both the content type and the body reach it; the %20 comes back as a
  // space because PHP decoded it.
  QTest::newRow("form post") << QByteArray("<?php echo $_POST['a'] ?? '-', '|', $_SERVER['CONTENT_TYPE'];")
                             << QByteArray("POST") << QByteArray("/s.php")
                             << QByteArray("Content-Type: application/x-www-form-urlencoded\r\n")
                             << QByteArray("a=b%20c") << QByteArray("HTTP/1.1 200 OK") << QByteArrayList{}
                             << QByteArray("b c|application/x-www-form-urlencoded");
  // A FastCGI record carries at most 65535 bytes, so 300000 bytes need at least five. The length
  // PHP reports shows that none were lost on the way.
  QTest::newRow("large body") << QByteArray("<?php echo strlen(file_get_contents('php://input'));")
                              << QByteArray("PUT") << QByteArray("/s.php") << QByteArray()
                              << QByteArray(300000, 'x') << QByteArray("HTTP/1.1 200 OK") << QByteArrayList{}
                              << QByteArray("300000");
  QTest::newRow("own headers, cookie") << QByteArray("<?php header('X-Mine: yes'); setcookie('c', 'v'); echo $_COOKIE['in'];")
                                       << QByteArray("GET") << QByteArray("/s.php") << QByteArray("Cookie: in=sent\r\n")
                                       << QByteArray() << QByteArray("HTTP/1.1 200 OK")
                                       << QByteArrayList{"X-Mine: yes", "Set-Cookie: c=v"} << QByteArray("sent");
  // The path after the script name must be split off: /s.php/more/path?q=1 becomes SCRIPT_NAME,
  // PATH_INFO and QUERY_STRING. Rows are built before init() picks the port, so the answer holds a
  // <port> mark that the test replaces.
  QTest::newRow("environment") << QByteArray("<?php foreach (['SCRIPT_NAME','PATH_INFO','QUERY_STRING','REQUEST_METHOD',"
                                             "'SERVER_PORT','HTTP_X_PROBE','GATEWAY_INTERFACE'] as $k) "
                                             "echo $k, '=', $_SERVER[$k] ?? '', \"\\n\";")
                               << QByteArray("GET") << QByteArray("/s.php/more/path?q=1") << QByteArray("X-Probe: on\r\n")
                               << QByteArray() << QByteArray("HTTP/1.1 200 OK") << QByteArrayList{}
                               << QByteArray("SCRIPT_NAME=/s.php\nPATH_INFO=/more/path\nQUERY_STRING=q=1\n"
                                             "REQUEST_METHOD=GET\nSERVER_PORT=<port>\nHTTP_X_PROBE=on\n"
                                             "GATEWAY_INTERFACE=CGI/1.1\n");
  QTest::newRow("folder index") << QByteArray("<?php echo 'index of ', $_SERVER['SCRIPT_NAME'];") << QByteArray("GET")
                                << QByteArray("/dir/") << QByteArray() << QByteArray() << QByteArray("HTTP/1.1 200 OK")
                                << QByteArrayList{} << QByteArray("index of /dir/index.php");
  // HEAD must give the status and headers with nothing after them, although the script prints
  // text.
  QTest::newRow("head") << QByteArray("<?php echo 'not sent';") << QByteArray("HEAD") << QByteArray("/s.php")
                        << QByteArray() << QByteArray() << QByteArray("HTTP/1.1 200 OK") << QByteArrayList{}
                        << QByteArray();
}

void TestPhpWorkers::scripts_answerAsUnderCgi()
{
  QFETCH(QByteArray, script);
  QFETCH(QByteArray, method);
  QFETCH(QByteArray, path);
  QFETCH(QByteArray, headers);
  QFETCH(QByteArray, body);
  QFETCH(QByteArray, statusLine);
  QFETCH(QByteArrayList, inHead);
  QFETCH(QByteArray, answer);
  // writeFile() returns an empty string on failure. The script is written both as s.php and as the
  // index of dir, so a row chooses between them by its path alone.
  QVERIFY(!ZarnikTest::writeFile(*m_root, QStringLiteral("s.php"), script).isEmpty());
  QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral("dir"))));
  QVERIFY(!ZarnikTest::writeFile(m_root->filePath(QStringLiteral("dir/index.php")), script).isEmpty());
  start();
  // Plain CGI would give the same answers, so without this check a pool that failed to start could
  // go unnoticed in these rows.
  QVERIFY2(m_console.text().contains(QLatin1String("PHP pages are served by 2 PHP workers")),
           qPrintable(m_console.text()));

  const QByteArray response = request(method, path, headers, body);
  QVERIFY2(response.startsWith(QByteArray(statusLine + "\r\n")), response.left(400).constData());
  // Keeps the CRLF of the last header, so that each line in inHead can be looked up with its line
  // end. That makes it a match to the end of the line: "Set-Cookie: c=v" with attributes behind it
  // would not pass.
  const QByteArray head = response.left(response.indexOf("\r\n\r\n") + 2);
  for (const QByteArray &line : inHead)
    QVERIFY2(head.contains(QByteArray(line + "\r\n")), head.constData());
  const QByteArray received = head.contains("Transfer-Encoding: chunked") ? unchunked(bodyOf(response)) : bodyOf(response);
  answer.replace("<port>", QByteArray::number(m_port));
  QCOMPARE(received, answer);
}

void TestPhpWorkers::streamedAnswer_arrivesBeforeTheEnd()
{
  // PHP's own output buffers are closed first; otherwise flush() would leave "first" inside them.
  // The ten seconds of sleep are the gap in which it has to arrive.
  QVERIFY(!ZarnikTest::writeFile(*m_root, QStringLiteral("stream.php"),
                                 "<?php while (ob_get_level()) ob_end_flush();\n"
                                 "echo 'first'; flush(); sleep(10); echo 'second';")
             .isEmpty());
  start();
  // A socket of its own, read piece by piece: request() returns the answer as a whole and could
  // not show when its first part came.
  const int fd = connectLoopback(m_port);
  QVERIFY(fd >= 0);
  const auto closeSocket = qScopeGuard([&] { ::close(fd); });
  QVERIFY(sendAll(fd, "GET /stream.php HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_port) + "\r\n\r\n"));
  QElapsedTimer clock;
  clock.start();
  QByteArray received;
  while (!received.contains("first") && clock.elapsed() < 10000) {
    pollfd watch{fd, POLLIN, 0};
    // Wakes up at least every 200 ms, so the 10 s limit of the loop holds even when nothing
    // arrives.
    if (::poll(&watch, 1, 200) == 1) {
      char buffer[1024];
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      // The server closed the connection or the read failed; the check below then fails with what
      // was received.
      if (got <= 0)
        break;
      received.append(buffer, int(got));
    }
  }
  QVERIFY2(received.contains("first"), received.constData());
  // Before the script's sleep ended: an answer held back to the end would
  // come after it, with "second".
  QVERIFY2(!received.contains("second") && clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
}

void TestPhpWorkers::warning_shownInRed()
{
  QVERIFY(!ZarnikTest::writeFile(*m_root, QStringLiteral("warn.php"),
                                 "<?php trigger_error('careful now', E_USER_WARNING); echo 'page';")
             .isEmpty());
  start();
  ShellOutputFilter posted;
  // Installed after start(), so the red text found here comes from the request and not from the
  // start.
  qApp->installEventFilter(&posted);
  const QByteArray response = request("GET", "/warn.php");
  QVERIFY2(unchunked(bodyOf(response)).contains("page"), response.constData());
  // The script's standard error can reach the console later than its answer reaches the client, so
  // this waits and lets events run.
  QTRY_VERIFY_WITH_TIMEOUT(posted.text(ConsoleRed).contains(QLatin1String("careful now")), 10000);
  qApp->removeEventFilter(&posted);
  // The message must close its own line, or the next console text would be glued to it.
  QVERIFY(posted.text(ConsoleRed).endsWith(QLatin1Char('\n')));
}

void TestPhpWorkers::savedFile_seenAtOnce()
{
  const QString page = m_root->filePath(QStringLiteral("page.php"));
  QVERIFY(!ZarnikTest::writeFile(page, "<?php echo 'version one';").isEmpty());
  start();
  // Both workers have run (and cached) the first version.
  for (int i = 0; i < 4; ++i)
    QVERIFY(unchunked(bodyOf(request("GET", "/page.php"))) == "version one");
  // The next request follows without a pause, so a worker that went on using its cached script
  // would still answer "version one". Four requests again give both workers the chance to show
  // that.
  QVERIFY(!ZarnikTest::writeFile(page, "<?php echo 'version two, longer';").isEmpty());
  for (int i = 0; i < 4; ++i)
    QCOMPARE(unchunked(bodyOf(request("GET", "/page.php"))), QByteArray("version two, longer"));
}

void TestPhpWorkers::workers_liveInAPrivateFolder()
{
  QVERIFY(!ZarnikTest::writeFile(*m_root, QStringLiteral("where.php"), "<?php echo 'x';").isEmpty());
  start();
  // Both processes must exist as soon as start() has returned; nothing waits for them here.
  QCOMPARE(workerPids().size(), 2);
  // Each worker's socket, found through its command line, is in a folder
  // only the user may enter.
  QStringList folders;
  for (int pid : workerPids()) {
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
    QVERIFY(commandLine.open(QIODevice::ReadOnly));
    // The kernel separates the arguments in cmdline with NUL bytes. The word after -b is the
    // address php-cgi listens on, here a socket path in the file system.
    const QList<QByteArray> words = commandLine.readAll().split('\0');
    const int at = words.indexOf("-b");
    QVERIFY(at >= 0 && at + 1 < words.size());
    const QString socket = QFile::decodeName(words.at(at + 1));
    QVERIFY(QFileInfo::exists(socket));
    folders << QFileInfo(socket).absolutePath();
  }
  // With exactly two workers, comparing the first folder with the last covers both.
  QCOMPARE(folders.first(), folders.last());
  struct stat info;
  QCOMPARE(::stat(QFile::encodeName(folders.first()).constData(), &info), 0);
  // The mask drops the file type and keeps the permission bits; 0700 gives the owner full access
  // and group and others none.
  QCOMPARE(int(info.st_mode & 0777), 0700);
  m_manager->StopServer();
  QVERIFY(waitForStopped());
  // The stop has to remove the folder as well, not just end the workers.
  QVERIFY(!QFileInfo::exists(folders.first()));
}

void TestPhpWorkers::workerKilled_cleanErrorAndANewWorker()
{
  const QString pidFile = m_root->filePath(QStringLiteral("pid"));
  // The script writes its own process id before it sleeps, so the test kills the very worker that
  // has the request and not the idle one.
  QVERIFY(!ZarnikTest::writeFile(*m_root, QStringLiteral("slow.php"),
                                 "<?php file_put_contents('" + QFile::encodeName(pidFile) +
                                   "', getmypid()); sleep(30); echo 'late';")
             .isEmpty());
  QVERIFY(!ZarnikTest::writeFile(*m_root, QStringLiteral("ok.php"), "<?php echo 'fine';").isEmpty());
  start();
  ShellOutputFilter posted;
  qApp->installEventFilter(&posted);
  QByteArray response;
  // request() blocks until the answer is there, so it runs in a thread while this one kills the
  // worker.
  std::thread client([&] { response = request("GET", "/slow.php"); });
  const pid_t worker = waitForPidFile(pidFile);
  QVERIFY(worker > 0);
  ::kill(worker, SIGKILL);
  // response belongs to the client thread until this join; reading it earlier would be a data
  // race.
  client.join();
  // The script had sent nothing when its worker died, so the status was still open and the client
  // can be told 500 instead of getting a broken page.
  QVERIFY2(response.startsWith("HTTP/1.1 500"), response.constData());
  QTRY_VERIFY_WITH_TIMEOUT(posted.text(ConsoleRed).contains(QStringLiteral("PHP worker (process %1) ended with signal 9").arg(worker)), 10000);
  qApp->removeEventFilter(&posted);
  // Two workers again, and both serve.
  QTRY_COMPARE_WITH_TIMEOUT(workerPids().size(), 2, 10000);
  QVERIFY(!workerPids().contains(worker));
  for (int i = 0; i < 4; ++i)
    QCOMPARE(unchunked(bodyOf(request("GET", "/ok.php"))), QByteArray("fine"));
}

void TestPhpWorkers::clientGone_endsScriptAndReplacesWorker()
{
  const QString pidFile = m_root->filePath(QStringLiteral("pid"));
  // The loop prints nothing. PHP notices a lost client when it writes output, so this script would
  // not end by itself and the server has to act.
  QVERIFY(!ZarnikTest::writeFile(*m_root, QStringLiteral("endless.php"),
                                 "<?php file_put_contents('" + QFile::encodeName(pidFile) +
                                   "', getmypid()); while (true) usleep(100000);")
             .isEmpty());
  QVERIFY(!ZarnikTest::writeFile(*m_root, QStringLiteral("ok.php"), "<?php echo 'fine';").isEmpty());
  start();
  ShellOutputFilter posted;
  qApp->installEventFilter(&posted);
  // The test holds the socket itself, so that it can hang up while the script is running.
  const int fd = connectLoopback(m_port);
  QVERIFY(fd >= 0);
  QVERIFY(sendAll(fd, "GET /endless.php HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_port) + "\r\n\r\n"));
  const pid_t worker = waitForPidFile(pidFile);
  QVERIFY(worker > 0);
  QTest::qWait(1200); // a waiting client keeps it running
  QVERIFY(processAlive(worker));
  ::close(fd);
  QVERIFY2(ZarnikTest::waitFor([&] { return !processAlive(worker); }, 15000), "the script outlived its client");
  QTRY_VERIFY_WITH_TIMEOUT(posted.text(ConsoleRed).contains(QLatin1String("GET /endless.php client gone, script ended")), 10000);
  qApp->removeEventFilter(&posted);
  // One line in total: the worker that was ended on purpose must not be reported a second time as
  // one that died.
  QCOMPARE(posted.text(ConsoleRed).count(QLatin1Char('\n')), 1);
  QTRY_COMPARE_WITH_TIMEOUT(workerPids().size(), 2, 10000);
  QCOMPARE(unchunked(bodyOf(request("GET", "/ok.php"))), QByteArray("fine"));
}

void TestPhpWorkers::stop_withRequestUnderWay_endsWorkers()
{
  const QString pidFile = m_root->filePath(QStringLiteral("pid"));
  QVERIFY(!ZarnikTest::writeFile(*m_root, QStringLiteral("slow.php"),
                                 "<?php file_put_contents('" + QFile::encodeName(pidFile) +
                                   "', getmypid()); sleep(30); echo 'late';")
             .isEmpty());
  start();
  // Noted before the stop, because afterwards the processes can no longer be found by their
  // parent.
  const QList<int> workers = workerPids();
  QCOMPARE(workers.size(), 2);
  ShellOutputFilter posted;
  qApp->installEventFilter(&posted);
  QByteArray response;
  std::thread client([&] { response = request("GET", "/slow.php"); });
  QVERIFY(waitForPidFile(pidFile) > 0);
  QElapsedTimer clock;
  clock.start();
  m_manager->StopServer();
  QVERIFY(waitForStopped());
  // Measured before the join, so it covers the stop alone and not the client's wait.
  const qint64 stopMs = clock.elapsed();
  client.join();
  qApp->removeEventFilter(&posted);
  // The script would sleep for 30 s: the stop ended it long before.
  QVERIFY2(stopMs < 10000, qPrintable(QString::number(stopMs)));
  QVERIFY(!response.contains("late"));
  for (int pid : workers)
    QVERIFY(!processAlive(pid));
  // Checks for new processes as well: a worker that ends because of the stop must not be replaced.
  QVERIFY(workerPids().isEmpty());
  const QString all = posted.texts.join(QString());
  QVERIFY2(all.contains(QLatin1String("GET /slow.php stopped")), qPrintable(all));
  // Workers ended by a stop are expected to go, so the message that
  // workerKilled_cleanErrorAndANewWorker() looks for must not appear.
  QVERIFY2(!all.contains(QLatin1String("PHP worker (process")), qPrintable(all));
}

void TestPhpWorkers::burst_allAnswered()
{
  QVERIFY(!ZarnikTest::writeFile(*m_root, QStringLiteral("n.php"), "<?php echo 'n=', $_GET['n'];").isEmpty());
  start();
  // 200 requests from 20 clients at a time meet two workers, so many have to wait for their turn
  // and still get their own answer.
  constexpr int Connections = 20;
  constexpr int RequestsEach = 10;
  // The threads only count; the check is made once, in the main thread, after they have been
  // joined.
  std::atomic<int> right{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < Connections; ++c) {
    threads.emplace_back([&, c] {
      for (int i = 0; i < RequestsEach; ++i) {
        // The number is different for each request, since i stays below 100: client 3, request 7
        // sends 307. An answer that went to the wrong client is therefore not counted, and because
        // "n=" is compared too, "n=307" does not pass for 7.
        const QByteArray n = QByteArray::number(c * 100 + i);
        const QByteArray response = ZarnikTest::blockingGet(m_port, "/n.php?n=" + n);
        if (response.startsWith("HTTP/1.1 200") && response.endsWith(QByteArray("n=" + n)))
          ++right;
      }
    });
  }
  for (std::thread &thread : threads)
    thread.join();
  QCOMPARE(right.load(), Connections * RequestsEach);
}

void TestPhpWorkers::settingZero_orPoolFailure_servesPlainCgi_data()
{
  QTest::addColumn<int>("workers");
  QTest::addColumn<bool>("brokenPhp"); // a php-cgi that cannot serve FastCGI
  QTest::addColumn<QString>("redLine");
  // Turning the workers off is a choice and no failure, so no red line is expected.
  QTest::newRow("PHP Workers 0") << 0 << false << QString();
  // The message takes its details from the script written in the test: exit code 3 and its
  // standard error text.
  QTest::newRow("workers cannot start") << 2 << true
                                        << QStringLiteral("The PHP workers could not start (php-cgi ended at start "
                                                          "(code 3): no FastCGI here): PHP pages run through plain CGI\n");
}

void TestPhpWorkers::settingZero_orPoolFailure_servesPlainCgi()
{
  QFETCH(int, workers);
  QFETCH(bool, brokenPhp);
  QFETCH(QString, redLine);
  QTemporaryDir bin;
  if (brokenPhp) {
    // Called with -b, as for a worker, the script complains and exits with 3; called otherwise it
    // acts as a CGI program and prints a fixed answer without reading the page.
    const QString fake = ZarnikTest::writeFile(bin.filePath(QStringLiteral("php-cgi")),
                                               "#!/bin/sh\n"
                                               "if [ \"$1\" = -b ]; then echo 'no FastCGI here' >&2; exit 3; fi\n"
                                               "printf 'Content-Type: text/plain\\r\\n\\r\\nplain CGI'\n",
                                               QFileDevice::ExeOwner);
    QVERIFY(!fake.isEmpty());
    AppSettings().setCgiBinPath(fake);
  }
  AppSettings().setPhpWorkers(workers);
  // Real PHP puts the two words together here, while the shell script prints them itself, so both
  // rows can expect the same "plain CGI".
  QVERIFY(!ZarnikTest::writeFile(*m_root, QStringLiteral("p.php"), "<?php echo 'plain ', 'CGI';").isEmpty());
  start();
  QCOMPARE(m_console.text(ConsoleRed), redLine);
  // The line that announces a working pool ends in these words; the red line goes on after them
  // and does not match.
  QVERIFY(!m_console.text().contains(QLatin1String("PHP workers\n")));
  // The shell script is named php-cgi as well, so that row is not held to a count of processes.
  QVERIFY(workerPids().isEmpty() || brokenPhp);
  const QByteArray response = request("GET", "/p.php");
  QVERIFY2(response.startsWith("HTTP/1.1 200") && response.endsWith("plain CGI"), response.constData());
}

ZARNIK_TEST_MAIN(TestPhpWorkers)
#include "tst_phpworkers.moc"
