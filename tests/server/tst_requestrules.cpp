// The preview server serves its user only, tried as a hostile page or a
// misbehaving client would on 127.0.0.1: links out of the root, other sites
// reading answers, the Proxy header, slow clients, clients that leave a
// script running, and what the request log says about all of it.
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

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <cerrno>

#include <poll.h>

using ZarnikTest::rawRequest;

// Runs a real server on loopback and sends it requests by hand, then checks the answer, the fate
// of the script's process and the lines posted to the console. init() gives a case its own root
// folder, port and manager, with /bin/sh as the CGI program, so the .cgi files here are plain
// shell scripts; rows about PHP switch the program before start(). A case fills the folder, calls
// start() and connects, and cleanup() destroys the manager. Log checks put a ShellOutputFilter on
// qApp after start(), so that it sees the lines of the case's own requests and not those of the
// start.
class TestRequestRules : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void cleanup();

  void links_servedOnlyWhenTheyStayInTheRoot_data();
  void links_servedOnlyWhenTheyStayInTheRoot();
  void otherSites_getNoPermissionToRead_data();
  void otherSites_getNoPermissionToRead();
  void proxyHeader_neverReachesScript_data();
  void proxyHeader_neverReachesScript();
  void slowClients_doNotHoldTheServer();
  void clientGone_endsItsScript_data();
  void clientGone_endsItsScript();
  void waitingClient_getsSlowScriptsAnswer();
  void busyServer_endsNoScriptWhoseClientWaits();
  void requestLog_showsStatusAndQuery_data();
  void requestLog_showsStatusAndQuery();

private:
  void start();
  QByteArray request(const QByteArray &method, const QByteArray &path, const QByteArray &headers = {});

  ZarnikTest::RecordingConsole m_console;
  std::unique_ptr<CServerManager> m_manager;
  std::unique_ptr<QTemporaryDir> m_root;
  // Texts of the message boxes since init(); start() prints them when the server does not start.
  QStringList m_messages;
  int m_port = 0;
};

void TestRequestRules::initTestCase()
{
  QStandardPaths::setTestModeEnabled(true);
  // Keeps the text and answers OK at once, so a message neither blocks the run nor gets lost.
  SetAppMessageResponder([this](const QString &text) {
    m_messages.append(text);
    return AppMessageOk;
  });
}

void TestRequestRules::init()
{
  // What the library's threads of the last case posted (a request's log
  // line may follow its answer) is not this case's.
  QCoreApplication::sendPostedEvents();
  m_console.reset();
  m_messages.clear();
  m_root = std::make_unique<QTemporaryDir>();
  QVERIFY(m_root->isValid());
  m_port = ZarnikTest::freeFourDigitPort();
  QVERIFY(m_port != 0);
  AppSettings settings;
  // The default for the cases; those that need PHP replace it before start().
  settings.setCgiBinPath(QStringLiteral("/bin/sh"));
  settings.setRootDirectory(QString());
  settings.setListeningPort(m_port);
  m_manager = std::make_unique<CServerManager>();
}

void TestRequestRules::cleanup()
{
  // Ends the server after a failed case too. The root folder stays until init() makes the next
  // one.
  m_manager.reset();
}

void TestRequestRules::start()
{
  QVERIFY2(m_manager->StartServer(m_root->path()), qPrintable(m_messages.join(QLatin1Char('|'))));
  QCoreApplication::sendPostedEvents(); // what earlier cases posted
}

QByteArray TestRequestRules::request(const QByteArray &method, const QByteArray &path, const QByteArray &headers)
{
  // The headers must each end in CRLF, because the blank line that closes the request is added
  // straight after them.
  return rawRequest(m_port, method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_port) +
                              "\r\nConnection: close\r\n" + headers + "\r\n");
}

namespace {

QByteArray statusLine(const QByteArray &response)
{
  return response.left(response.indexOf('\r'));
}

QByteArray headerBlock(const QByteArray &response)
{
  // Made lower case because header names may come in either case, so callers have to search for
  // lower-case text.
  return response.left(response.indexOf("\r\n\r\n")).toLower();
}

// Answers with its own environment, so a test can read from the body what the server passed to the
// script.
const QByteArray kEnvironmentScript = "printf 'Content-Type: text/plain\\r\\n\\r\\n'\nenv\n";

} // namespace

void TestRequestRules::links_servedOnlyWhenTheyStayInTheRoot_data()
{
  QTest::addColumn<QByteArray>("path");
  QTest::addColumn<bool>("rootThroughLink"); // the root setting names a link to the folder
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("bodyPart");

  // Links that lead out get 404, the answer for a missing file, so the client does not learn that
  // something is there.
  QTest::newRow("file in a linked folder outside") << QByteArray("/out/secret.txt") << false << 404 << QByteArray();
  QTest::newRow("listing of a linked folder outside") << QByteArray("/out/") << false << 404 << QByteArray();
  QTest::newRow("linked folder outside, no slash") << QByteArray("/out") << false << 404 << QByteArray();
  QTest::newRow("link to a file outside") << QByteArray("/passwd") << false << 404 << QByteArray();
  QTest::newRow("link to /etc") << QByteArray("/etc/passwd") << false << 404 << QByteArray();
  // The folder itself is inside and just its index file leads out, so checking the folder's path
  // is not enough: the file finally chosen has to be checked too.
  QTest::newRow("index file linked outside") << QByteArray("/site/") << false << 404 << QByteArray();
  // The path after the script name must be taken off before the link is followed; /run.cgi/more as
  // a whole names no file.
  QTest::newRow("script outside, with a path after it") << QByteArray("/run.cgi/more") << false << 404 << QByteArray();
  QTest::newRow("script outside in a linked folder") << QByteArray("/out/secret.cgi?x") << false << 404 << QByteArray();
  QTest::newRow("link that stays inside") << QByteArray("/inside/page.html") << false << 200 << QByteArray("own page");
  // Following the link must not lose the rest of the path: the script still gets /extra as its
  // PATH_INFO.
  QTest::newRow("linked script inside, with a path after it")
    << QByteArray("/also.cgi/extra") << false << 200 << QByteArray("PATH_INFO=/extra");
  QTest::newRow("plain file") << QByteArray("/sub/page.html") << false << 200 << QByteArray("own page");
  // When the root is itself a link, resolved file paths no longer begin with the path as it was
  // set. They have to be compared with the resolved root, or the folder's own files would be
  // refused.
  QTest::newRow("root reached through a link") << QByteArray("/sub/page.html") << true << 200 << QByteArray("own page");
  QTest::newRow("root through a link, link outside") << QByteArray("/out/secret.txt") << true << 404 << QByteArray();
}

void TestRequestRules::links_servedOnlyWhenTheyStayInTheRoot()
{
  QFETCH(QByteArray, path);
  QFETCH(bool, rootThroughLink);
  QFETCH(int, status);
  QFETCH(QByteArray, bodyPart);

  QTemporaryDir outside;
  // The files outside all carry the word SECRET, so a single search of the answer shows whether
  // one of them got through, as a file or as a script's output.
  QVERIFY(!ZarnikTest::writeFile(outside, QStringLiteral("secret.txt"), "SECRET").isEmpty());
  QVERIFY(!ZarnikTest::writeFile(outside, QStringLiteral("secret.cgi"), "echo 'Content-Type: text/plain'\necho\necho SECRET\n").isEmpty());
  QVERIFY(!ZarnikTest::writeFile(outside, QStringLiteral("index.html"), "SECRET").isEmpty());
  const QString root = m_root->path();
  QVERIFY(QDir().mkpath(root + QStringLiteral("/sub")));
  QVERIFY(QDir().mkpath(root + QStringLiteral("/site")));
  QVERIFY(!ZarnikTest::writeFile(root + QStringLiteral("/sub/page.html"), "own page").isEmpty());
  QVERIFY(!ZarnikTest::writeFile(root + QStringLiteral("/sub/also.cgi"), kEnvironmentScript).isEmpty());
  QVERIFY(QFile::link(outside.path(), root + QStringLiteral("/out")));
  QVERIFY(QFile::link(outside.filePath(QStringLiteral("secret.txt")), root + QStringLiteral("/passwd")));
  QVERIFY(QFile::link(QStringLiteral("/etc"), root + QStringLiteral("/etc")));
  QVERIFY(QFile::link(outside.filePath(QStringLiteral("index.html")), root + QStringLiteral("/site/index.html")));
  QVERIFY(QFile::link(outside.filePath(QStringLiteral("secret.cgi")), root + QStringLiteral("/run.cgi")));
  // A relative target is resolved from the folder that holds the link, so "sub" means the root's
  // own sub folder.
  QVERIFY(QFile::link(QStringLiteral("sub"), root + QStringLiteral("/inside")));
  QVERIFY(QFile::link(QStringLiteral("sub/also.cgi"), root + QStringLiteral("/also.cgi")));
  QTemporaryDir links;
  // The link lies in a temporary folder of its own, outside the root, and the setting is stored
  // before start().
  if (rootThroughLink) {
    const QString link = links.filePath(QStringLiteral("root"));
    QVERIFY(QFile::link(root, link));
    AppSettings().setRootDirectory(link);
  }
  start();

  const QByteArray response = request("GET", path);
  QVERIFY2(statusLine(response) == QByteArray("HTTP/1.1 ") + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found"),
           response.left(300).constData());
  // Rows that expect 404 have an empty bodyPart, which every answer contains, so for them this
  // check passes and the two below count.
  QVERIFY2(response.contains(bodyPart), response.left(600).constData());
  QVERIFY(!response.contains("SECRET"));
  // The passwd file under /etc has a line that begins with "root:", which would show that the link
  // to /etc was followed.
  QVERIFY(!response.contains("root:"));
}

void TestRequestRules::otherSites_getNoPermissionToRead_data()
{
  QTest::addColumn<QByteArray>("method");
  QTest::addColumn<QByteArray>("path");
  QTest::addColumn<QByteArray>("headers");
  QTest::addColumn<QString>("interpreter"); // empty: /bin/sh; "php-cgi 0": without PHP workers

  // A browser adds Origin when a page of another site asks. It hands that page the answer only if
  // the answer carries a fitting Access-Control-Allow-Origin, so leaving the header out is what
  // keeps the content unread.
  const QByteArray origin = "Origin: http://evil.example\r\n";
  // The question a browser sends ahead of a request that is not a simple one; a server agrees by
  // naming the allowed origin, methods and headers.
  const QByteArray preflight = origin + "Access-Control-Request-Method: GET\r\n"
                                        "Access-Control-Request-Headers: proxy, x-anything\r\n";
  QTest::newRow("static file") << QByteArray("GET") << QByteArray("/page.html") << origin << QString();
  // Error answers are built on another path than files, so they are checked as well.
  QTest::newRow("missing file") << QByteArray("GET") << QByteArray("/none.html") << origin << QString();
  QTest::newRow("CGI script") << QByteArray("GET") << QByteArray("/env.cgi") << origin << QString();
  QTest::newRow("PHP page") << QByteArray("GET") << QByteArray("/page.php") << origin << QStringLiteral("php-cgi");
  QTest::newRow("PHP page, plain CGI") << QByteArray("GET") << QByteArray("/page.php") << origin
                                       << QStringLiteral("php-cgi 0");
  QTest::newRow("preflight of a static file") << QByteArray("OPTIONS") << QByteArray("/page.html") << preflight
                                              << QString();
  QTest::newRow("preflight of a PHP page") << QByteArray("OPTIONS") << QByteArray("/page.php") << preflight
                                           << QStringLiteral("php-cgi");
  QTest::newRow("preflight of a PHP page, plain CGI") << QByteArray("OPTIONS") << QByteArray("/page.php") << preflight
                                                      << QStringLiteral("php-cgi 0");
}

void TestRequestRules::otherSites_getNoPermissionToRead()
{
  QFETCH(QByteArray, method);
  QFETCH(QByteArray, path);
  QFETCH(QByteArray, headers);
  QFETCH(QString, interpreter);
  // The first word is the program to look up; " 0" at the end turns the workers off. "php-cgi 0"
  // therefore runs the page through plain CGI and "php-cgi" through two workers. Rows with no
  // interpreter keep the shell from init().
  if (!interpreter.isEmpty()) {
    const QString found = QStandardPaths::findExecutable(interpreter.section(QLatin1Char(' '), 0, 0));
    if (found.isEmpty())
      QSKIP("php-cgi is not installed (tools/install-deps installs it)");
    AppSettings().setCgiBinPath(found);
    AppSettings().setPhpWorkers(interpreter.endsWith(QLatin1String(" 0")) ? 0 : 2);
  }
  QVERIFY(!ZarnikTest::writeFile(*m_root, QStringLiteral("page.html"), "page").isEmpty());
  QVERIFY(!ZarnikTest::writeFile(*m_root, QStringLiteral("env.cgi"), kEnvironmentScript).isEmpty());
  QVERIFY(!ZarnikTest::writeFile(*m_root, QStringLiteral("page.php"), "<?php echo 'php page';").isEmpty());
  start();

  const QByteArray response = request(method, path, headers);
  // The status is left open, since the rows include a missing file and OPTIONS requests; what
  // matters is that a real answer came whose headers can be searched.
  QVERIFY2(response.startsWith("HTTP/1.1 "), response.constData());
  const QByteArray block = headerBlock(response);
  // The common beginning of the header names covers the origin, methods and headers variants in
  // one search.
  QVERIFY2(!block.contains("access-control-allow"), response.constData());
}

void TestRequestRules::proxyHeader_neverReachesScript_data()
{
  QTest::addColumn<QString>("interpreter");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("script");
  QTest::addColumn<QByteArray>("expected");

  // X-Probe is sent along with Proxy. Its arrival proves that request headers do reach the script,
  // without which the absence of the other would mean nothing.
  QTest::newRow("sh") << QStringLiteral("/bin/sh") << QStringLiteral("env.cgi") << kEnvironmentScript
                      << QByteArray("HTTP_X_PROBE=yes");
  const QByteArray php = "<?php echo 'X_PROBE=', getenv('HTTP_X_PROBE'), \"\\n\";\n"
                         "var_dump(getenv('HTTP_PROXY'), $_SERVER['HTTP_PROXY'] ?? null);\n"
                         "foreach (getenv() as $k => $v) echo $k, '=', $v, \"\\n\";\n";
  QTest::newRow("php, plain CGI") << QStringLiteral("php-cgi 0") << QStringLiteral("env.php") << php
                                  << QByteArray("X_PROBE=yes\nbool(false)\nNULL\n");
  QTest::newRow("php, PHP workers") << QStringLiteral("php-cgi") << QStringLiteral("env.php") << php
                                    << QByteArray("X_PROBE=yes\nbool(false)\nNULL\n");
}

void TestRequestRules::proxyHeader_neverReachesScript()
{
  QFETCH(QString, interpreter);
  QFETCH(QString, name);
  QFETCH(QByteArray, script);
  QFETCH(QByteArray, expected);
  // An absolute path such as /bin/sh has no space, so it stays whole, and findExecutable() returns
  // it if it can be run.
  const QString found = QStandardPaths::findExecutable(interpreter.section(QLatin1Char(' '), 0, 0));
  if (found.isEmpty())
    QSKIP("php-cgi is not installed (tools/install-deps installs it)");
  AppSettings().setCgiBinPath(found);
  AppSettings().setPhpWorkers(interpreter.endsWith(QLatin1String(" 0")) ? 0 : 2);
  QVERIFY(!ZarnikTest::writeFile(*m_root, name, script).isEmpty());
  start();

  const QByteArray response =
    request("GET", '/' + name.toUtf8(), "Proxy: http://attacker.example:3128\r\nX-Probe: yes\r\n");
  QVERIFY2(response.startsWith("HTTP/1.1 200"), response.constData());
  QVERIFY2(response.contains(expected), response.constData());
  // Searches for the value too, in case it was passed on under a different variable name.
  QVERIFY2(!response.contains("HTTP_PROXY=") && !response.contains("attacker"), response.constData());
}

void TestRequestRules::slowClients_doNotHoldTheServer()
{
  QVERIFY(!ZarnikTest::writeFile(*m_root, QStringLiteral("a.txt"), "answer").isEmpty());
  start();

  // 100 clients that begin a request and never finish it.
  constexpr int SlowClients = 100;
  // The sockets stay open until the case ends, so that a connection that closes was closed by the
  // server; the guard below also closes them when a check fails halfway.
  std::vector<int> slow;
  const auto closeAll = qScopeGuard([&] {
    for (int fd : slow)
      ::close(fd);
  });
  // Started before the first connection, so the 15 s limit below covers the opening and the normal
  // request as well.
  QElapsedTimer sinceOpened;
  sinceOpened.start();
  for (int i = 0; i < SlowClients; ++i) {
    const int fd = connectLoopback(m_port);
    QVERIFY(fd >= 0);
    slow.push_back(fd);
    // Stops inside the Host line without a line end, so the server has to keep waiting for more of
    // the header.
    QVERIFY(sendAll(fd, "GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1"));
  }

  // A normal request meanwhile is answered, well before the slow ones give up.
  QByteArray response;
  QElapsedTimer answered;
  answered.start();
  std::thread client([&] { response = ZarnikTest::blockingGet(m_port, "/a.txt"); });
  client.join();
  const qint64 answerMs = answered.elapsed();
  QVERIFY2(response.startsWith("HTTP/1.0 200") && response.endsWith("answer"), response.constData());
  // Far below the half minute that slow clients might be kept: an answer that came just because
  // they were given up would take too long.
  QVERIFY2(answerMs < 10000, qPrintable(QString::number(answerMs)));

  // The slow ones are dropped within a few seconds, not kept for half a minute.
  std::vector<pollfd> watched;
  for (int fd : slow)
    watched.push_back({fd, POLLIN, 0});
  int dropped = 0;
  while (dropped < SlowClients && sinceOpened.elapsed() < 15000) {
    // Counted afresh in each round from the entries marked closed, so a connection is not counted
    // twice.
    dropped = 0;
    ::poll(watched.data(), watched.size(), 200);
    for (pollfd &entry : watched) {
      if (entry.revents & (POLLIN | POLLHUP | POLLERR)) {
        // What the server says before it closes (a 400) is read and dropped.
        char buffer[512];
        // The poll result may stand for data or for the end. A connection with a last message is
        // read first and marked closed in a later round, when recv() returns 0. Errors other than
        // "nothing there" and "interrupted" mean that the connection is gone, a reset for example.
        const ssize_t got = ::recv(entry.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
          entry.events = 0; // closed: no more wake-ups from it
      }
      if (entry.events == 0)
        ++dropped;
    }
  }
  QVERIFY2(dropped == SlowClients, qPrintable(QStringLiteral("%1 of %2 dropped after %3 ms")
                                                 .arg(dropped)
                                                 .arg(SlowClients)
                                                 .arg(sinceOpened.elapsed())));
}

void TestRequestRules::clientGone_endsItsScript_data()
{
  QTest::addColumn<bool>("ignoreTerm");
  QTest::newRow("script ends on SIGTERM") << false;
  // A polite signal is not enough for this row, so the server has to follow it with one that
  // cannot be ignored.
  QTest::newRow("script ignores SIGTERM") << true;
}

void TestRequestRules::clientGone_endsItsScript()
{
  QFETCH(bool, ignoreTerm);
  const QString pidFile = m_root->filePath(QStringLiteral("pid"));
  QByteArray script;
  if (ignoreTerm)
    script += "trap '' TERM\n";
  // The trap is set before the process id is written, so once the test sees the file, SIGTERM is
  // already being ignored. $$ is the shell's own id, the process that must be gone later.
  script += "echo $$ > '" + QFile::encodeName(pidFile) + "'\nwhile :; do sleep 1; done\n";
  QVERIFY(!ZarnikTest::writeFile(*m_root, QStringLiteral("endless.cgi"), script).isEmpty());
  QVERIFY(!ZarnikTest::writeFile(*m_root, QStringLiteral("a.txt"), "still serving").isEmpty());
  start();
  ShellOutputFilter posted;
  qApp->installEventFilter(&posted);

  const int client = connectLoopback(m_port);
  QVERIFY(client >= 0);
  // The request is complete and the client then just waits, so nothing but the closed socket tells
  // the server that it left.
  QVERIFY(sendAll(client, "GET /endless.cgi HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_port) + "\r\n\r\n"));
  const pid_t pid = waitForPidFile(pidFile);
  QVERIFY(pid > 0);
  // A client that waits keeps its script running.
  QTest::qWait(1500);
  QVERIFY(processAlive(pid));
  ::close(client);

  QVERIFY2(ZarnikTest::waitFor([&] { return !processAlive(pid); }, 15000), "the script outlived its client");
  // Ending the script must leave the server able to answer the next client.
  QVERIFY(ZarnikTest::blockingGet(m_port, "/a.txt").endsWith("still serving"));
  // One red line says why; no other complaint about the script follows.
  QTRY_VERIFY_WITH_TIMEOUT(posted.text(ConsoleRed).contains(QLatin1String("endless.cgi")), 10000);
  QTest::qWait(500); // anything that would come after it
  qApp->removeEventFilter(&posted);
  // Joins both places where red text can turn up, so the count of one line below holds for them
  // together.
  const QString red = posted.text(ConsoleRed) + m_console.text(ConsoleRed);
  QCOMPARE(red.count(QLatin1Char('\n')), 1);
  // Matches the whole text from start to end: request, reason and a time with one decimal, such as
  // "GET /endless.cgi client gone, script ended 1523.4 ms".
  QVERIFY2(QRegularExpression(QStringLiteral("^GET /endless.cgi client gone, script ended \\d+\\.\\d ms\\n$"))
             .match(red)
             .hasMatch(),
           qPrintable(red));
}

void TestRequestRules::waitingClient_getsSlowScriptsAnswer()
{
  // Longer than any time-out on requests: a script whose client waits runs on.
  const QString pidFile = m_root->filePath(QStringLiteral("pid"));
  QVERIFY(!ZarnikTest::writeFile(*m_root, QStringLiteral("slow.cgi"), sleepingScript(pidFile, false, 7)).isEmpty());
  start();
  // The counterpart of slowClients_doNotHoldTheServer(): the limit there is for requests that are
  // not finished, and must not run on while a complete request waits for its script. The last line
  // of the output shows that the script reached its end.
  const QByteArray response = ZarnikTest::blockingGet(m_port, "/slow.cgi");
  QVERIFY2(response.startsWith("HTTP/1.1 200") && response.endsWith("late\n"), response.constData());
}

void TestRequestRules::busyServer_endsNoScriptWhoseClientWaits()
{
  // Connections open and close all the time around the scripts that run:
  // none of those scripts' clients may be taken for gone.
  QVERIFY(!ZarnikTest::writeFile(*m_root, QStringLiteral("nap.cgi"),
                                 "sleep 0.3\nprintf 'Content-Type: text/plain\\r\\n\\r\\nawake'\n")
             .isEmpty());
  QVERIFY(!ZarnikTest::writeFile(*m_root, QStringLiteral("a.txt"), "a").isEmpty());
  start();
  ShellOutputFilter posted;
  qApp->installEventFilter(&posted);
  // 20 clients ask 8 times each, one request after the other, which makes 160 scripts. At 0.3 s a
  // script the run lasts at least 2.4 s, with scripts running for nearly all of it.
  constexpr int Clients = 20;
  constexpr int RequestsEach = 8;
  std::atomic<int> answered{0};
  std::atomic<bool> churn{true};
  std::vector<std::thread> threads;
  for (int c = 0; c < Clients; ++c) {
    threads.emplace_back([&] {
      for (int i = 0; i < RequestsEach; ++i) {
        if (ZarnikTest::blockingGet(m_port, "/nap.cgi").endsWith("awake"))
          ++answered;
      }
    });
  }
  // Short connections beside them, at most 20 s.
  std::thread churner([&] {
    // A closed connection's descriptor number is free for the next one. A server that mixed up the
    // two while watching for lost clients would end the wrong script, and this loop makes such
    // reuse frequent.
    QElapsedTimer clock;
    clock.start();
    while (churn && clock.elapsed() < 20000)
      ZarnikTest::blockingGet(m_port, "/a.txt");
  });
  for (std::thread &thread : threads)
    thread.join();
  // Must be set before the join, or the thread would go on until its 20 s are over.
  churn = false;
  churner.join();
  QCOMPARE(answered.load(), Clients * RequestsEach);
  // Brings in log lines still waiting in the event queue; without it the filter would be removed
  // before it had seen them.
  QCoreApplication::sendPostedEvents();
  qApp->removeEventFilter(&posted);
  QVERIFY2(!posted.text(ConsoleRed).contains(QLatin1String("client gone")), qPrintable(posted.text(ConsoleRed)));
}

void TestRequestRules::requestLog_showsStatusAndQuery_data()
{
  QTest::addColumn<QByteArray>("path");
  QTest::addColumn<QByteArray>("host"); // empty: the server's own
  QTest::addColumn<QString>("listed");  // the path as the log shows it
  QTest::addColumn<int>("status");

  // The Host header names another site, so the file is refused with 403 although it exists; the
  // log still shows the path that was asked for.
  QTest::newRow("foreign host") << QByteArray("/page.html") << QByteArray("evil.example") << "/page.html" << 403;
  // The file exists in the root, yet it is answered like a missing one.
  QTest::newRow("dot-file") << QByteArray("/.env") << QByteArray() << "/.env" << 404;
  QTest::newRow("link outside") << QByteArray("/out/secret.txt") << QByteArray() << "/out/secret.txt" << 404;
  QTest::newRow("query") << QByteArray("/page.html?file=app.css&v=2") << QByteArray()
                         << "/page.html?file=app.css&v=2" << 200;
  // "/page.html?" has 11 characters, so the path is 411 long. The log shows the first 200, which
  // are those 11 and 189 of the q's, and an ellipsis for the rest.
  const QByteArray longQuery = "/page.html?" + QByteArray(400, 'q');
  QTest::newRow("long query, cut") << longQuery << QByteArray() << QString::fromLatin1(longQuery.left(200)) + QChar(0x2026)
                                   << 200;
}

void TestRequestRules::requestLog_showsStatusAndQuery()
{
  QFETCH(QByteArray, path);
  QFETCH(QByteArray, host);
  QFETCH(QString, listed);
  QFETCH(int, status);
  QVERIFY(!ZarnikTest::writeFile(*m_root, QStringLiteral("page.html"), "page").isEmpty());
  QVERIFY(!ZarnikTest::writeFile(*m_root, QStringLiteral(".env"), "SECRET").isEmpty());
  QTemporaryDir outside;
  QVERIFY(!ZarnikTest::writeFile(outside, QStringLiteral("secret.txt"), "SECRET").isEmpty());
  QVERIFY(QFile::link(outside.path(), m_root->filePath(QStringLiteral("out"))));
  start();
  ShellOutputFilter posted;
  qApp->installEventFilter(&posted);

  // Done here and not in the rows, because those are built before init() has picked the port.
  if (host.isEmpty())
    host = "127.0.0.1:" + QByteArray::number(m_port);
  const QByteArray response =
    rawRequest(m_port, "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
  QVERIFY2(response.startsWith(QByteArray(QByteArray("HTTP/1.1 ") + QByteArray::number(status))), response.constData());
  // The log line may be posted after the answer has arrived, so it is awaited; the count must be
  // exactly one.
  QTRY_COMPARE_WITH_TIMEOUT(posted.texts.size(), 1, 10000);
  qApp->removeEventFilter(&posted);
  // The time cannot be known beforehand, so the expected text borrows the last two words of the
  // real line. For "GET /.env 404 0.3 ms\n" that is "0.3 ms\n", and everything before it is
  // compared exactly. The next check looks at the form of the time.
  QCOMPARE(posted.texts.first(), QStringLiteral("GET %1 %2 ").arg(listed).arg(status) +
                                   posted.texts.first().section(QLatin1Char(' '), -2));
  QVERIFY2(QRegularExpression(QStringLiteral(" \\d+\\.\\d ms\\n$")).match(posted.texts.first()).hasMatch(),
           qPrintable(posted.texts.first()));
  // Answers from 400 up are shown in red, the others in black.
  QCOMPARE(posted.codes.first(), status >= 400 ? int(ConsoleRed) : int(ConsoleBlack));
}

ZARNIK_TEST_MAIN(TestRequestRules)
#include "tst_requestrules.moc"
