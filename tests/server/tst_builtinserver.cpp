// The preview server with a real CivetWeb on a free loopback port: static
// files, CGI through an interpreter, the start checks, stop and the log
// callback's posted text.

#include "common/http.h"
#include "common/recordingconsole.h"
#include "common/testenv.h"
#include "server/serverhelpers.h"

#include "core/appevents.h"
#include "core/appsettings.h"
#include "core/console.h"
#include "server/builtinserver.h"
#include "server/servermanager.h"
#include "ui/messagebox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrl>

#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
using ZarnikTest::blockingGet;
using ZarnikTest::fetch;
using ZarnikTest::freeFourDigitPort;
using ZarnikTest::portIsFree;
using Reply = ZarnikTest::HttpReply;


} // namespace

// Qt Test runs init() and cleanup() around every test and every row of a table, so each starts
// with a new manager, an empty root folder and a free port. The tests put files into m_root,
// change settings if they need to, and then start the server; settings have to be stored before
// that, as the start is what reads them.
class TestBuiltInServer : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void cleanup();

  void start_servesStaticFiles_data();
  void start_servesStaticFiles();
  void cgi_runsThroughInterpreter_data();
  void cgi_runsThroughInterpreter();
  void start_checkFailure_showsMessageAndStaysStopped_data();
  void start_checkFailure_showsMessageAndStaysStopped();
  void rootDirectorySetting_overridesDefaultRoot();
  void stop_releasesPortAndStartsAgain();
  void logMessage_arrivesAsPostedEvent();
  void managerDestruction_stopsServer();
  void stop_duringLongCgi_neverStallsAndEndsScript_data();
  void stop_duringLongCgi_neverStallsAndEndsScript();
  void destruction_stopOutlastingItsWait_returnsAndStopEndsAlone();
  void cgiChild_inheritsOnlyStandardDescriptors();
  void startStopCycles_leaveNoSocket();
  void privateFilesAndForeignHosts_refused_data();
  void privateFilesAndForeignHosts_refused();
  void requestLog_listsEachRequest();
  void requestLog_foldsWhatExceedsTheRate();
  void cgiStandardError_shownInErrorColour_data();
  void cgiStandardError_shownInErrorColour();
  void emptyInterpreter_offersPhpCgiFromPath_data();
  void emptyInterpreter_offersPhpCgiFromPath();

private:
  void startOrFail(const QString &root);
  bool waitForStopped();

  ZarnikTest::RecordingConsole m_console;
  // What the responder was shown since init(); a refused start is expected to leave exactly one
  // text here.
  QStringList m_messages;
  // The responder's answer to the next message. init() puts it back to OK, so a test that declines
  // does not affect the one after it.
  int m_answer = AppMessageOk;
  std::unique_ptr<CServerManager> m_manager;
  std::unique_ptr<QTemporaryDir> m_root;
  int m_port = 0;
};

void TestBuiltInServer::initTestCase()
{
  // Moves the writable configuration, data and cache locations of QStandardPaths away from the
  // user's own, before init() makes the first AppSettings here.
  QStandardPaths::setTestModeEnabled(true);
  // Answers in place of a message box: nobody has to press a button, and the test reads the text
  // afterwards. The lambda keeps a pointer to this object.
  SetAppMessageResponder([this](const QString &text) {
    m_messages.append(text);
    return m_answer;
  });
}

void TestBuiltInServer::init()
{
  // What the library's threads of the last case posted (a request's log
  // line may follow its answer) is not this case's.
  QCoreApplication::sendPostedEvents();
  m_console.reset();
  m_messages.clear();
  m_answer = AppMessageOk;
  // cleanup() has already destroyed the last manager, so no server uses the old folder when this
  // assignment deletes it.
  m_root = std::make_unique<QTemporaryDir>();
  QVERIFY(m_root->isValid());
  m_port = freeFourDigitPort();
  QVERIFY(m_port != 0);
  AppSettings settings;
  // Defaults that pass the start checks: /bin/sh exists, and with no root stored the server takes
  // the folder given to StartServer().
  settings.setCgiBinPath(QStringLiteral("/bin/sh"));
  settings.setRootDirectory(QString());
  settings.setListeningPort(m_port);
  m_manager = std::make_unique<CServerManager>();
}

void TestBuiltInServer::cleanup()
{
  // The destructor stops a server that is still running. After a test that destroyed the manager
  // itself this does nothing.
  m_manager.reset();
}

// StopServer() turns serverRunning() off at once while the stop goes on in the background, so
// serverStopping() has to be off as well. Gives up after 10 s.
bool TestBuiltInServer::waitForStopped()
{
  return ZarnikTest::waitFor([this] { return !m_manager->serverStopping() && !m_manager->serverRunning(); }, 10000);
}

// The spy is made before the start, so a signal sent during StartServer() is counted: exactly one,
// carrying true. If the start is refused, the failure shows the messages collected by the
// responder. A failed check ends this helper and marks the test as failed, but control still
// returns to the caller.
void TestBuiltInServer::startOrFail(const QString &root)
{
  QSignalSpy changed(m_manager.get(), &CServerManager::serverRunningChanged);
  QVERIFY2(m_manager->StartServer(root), qPrintable(m_messages.join(QLatin1Char('|'))));
  QVERIFY(m_manager->serverRunning());
  QCOMPARE(changed.count(), 1);
  QCOMPARE(changed.at(0).at(0).toBool(), true);
}

void TestBuiltInServer::start_servesStaticFiles_data()
{
  QTest::addColumn<QString>("fileName");
  QTest::addColumn<QString>("urlPath"); // as Test on Browser writes it

  QTest::newRow("plain") << "hello.html" << "//hello.html";
  QTest::newRow("single slash") << "hello.html" << "/hello.html";
  // Left as they are, # would begin a fragment and ? a query, and the server would be asked for a
  // shorter name.
  QTest::newRow("blank, hash, question mark") << "a b#c?d.html" << "//a%20b%23c%3Fd.html";
  QTest::newRow("apostrophe, percent, non-ASCII") << "it's 100%-é.html" << "//it's%20100%25-%C3%A9.html";
}

void TestBuiltInServer::start_servesStaticFiles()
{
  QFETCH(QString, fileName);
  QFETCH(QString, urlPath);
  const QByteArray content = "<p>served " + fileName.toUtf8() + "</p>";
  QVERIFY(!ZarnikTest::writeFile(m_root->filePath(fileName), content).isEmpty());

  startOrFail(m_root->path());
  const QString portText = QString::number(m_port);
  QCOMPARE(m_console.texts(),
           QStringList({QStringLiteral("Server started at 127.0.0.1:") + portText + QLatin1Char('\n'),
                        QStringLiteral("The root document location is '") + m_root->path() +
                          QStringLiteral("'\n")}));
  QCOMPARE(m_console.chunks.at(0).colour, int(ConsoleBlack));
  QCOMPARE(m_console.chunks.at(1).colour, int(ConsoleBlack));
  QVERIFY(m_messages.isEmpty());
  // The first start creates the "www" folder in Documents, served or not.
  QVERIFY(QFileInfo(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                    QStringLiteral("/www"))
            .isDir());

  QNetworkAccessManager network;
  // StrictMode keeps QUrl from repairing the address, so the row's own encoding is what gets
  // tested.
  const Reply reply =
    fetch(network, QUrl(QStringLiteral("http://127.0.0.1:") + portText + urlPath, QUrl::StrictMode));
  QCOMPARE(reply.status, 200);
  QCOMPARE(reply.body, content);
}

void TestBuiltInServer::cgi_runsThroughInterpreter_data()
{
  QTest::addColumn<QString>("interpreter");
  QTest::addColumn<QString>("scriptName");
  QTest::addColumn<QByteArray>("script");
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("bodyPart");

  // Not executable: the interpreter runs the script, whatever its mode.
  QTest::newRow("sh, .cgi") << "/bin/sh"
                            << "hello.cgi"
                            << QByteArray("printf 'Content-Type: text/plain\\r\\n\\r\\n'\n"
                                          "echo \"cgi says $QUERY_STRING\"\n")
                            << 200 << QByteArray("cgi says x=1");
  // The row exists where python3 is installed. The script's name ends in .pl although it is
  // Python: the configured interpreter runs it, not one chosen by the name.
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  if (!python.isEmpty())
    QTest::newRow("python3, .pl name") << python << "hello.pl"
                                       << QByteArray("import os\n"
                                                     "print('Content-Type: text/plain')\n"
                                                     "print()\n"
                                                     "print('python says ' + os.environ['QUERY_STRING'])\n")
                                       << 200 << QByteArray("python says x=1");
  // A file that exists but cannot be run passes the start checks; the
  // request then fails without hanging the server.
  QTest::newRow("interpreter not executable") << "" << "hello.cgi" << QByteArray("echo hi\n") << 500
                                              << QByteArray();
}

void TestBuiltInServer::cgi_runsThroughInterpreter()
{
  QFETCH(QString, interpreter);
  QFETCH(QString, scriptName);
  QFETCH(QByteArray, script);
  QFETCH(int, status);
  QFETCH(QByteArray, bodyPart);

  // An empty interpreter in this table does not mean an empty setting. It stands for a text file
  // in m_root, which cannot be named in the table because the folder is made anew for each row.
  if (interpreter.isEmpty()) {
    interpreter = m_root->filePath(QStringLiteral("not-a-program"));
    QVERIFY(!ZarnikTest::writeFile(interpreter, "plain text\n").isEmpty());
  }
  AppSettings().setCgiBinPath(interpreter);
  QVERIFY(!ZarnikTest::writeFile(m_root->filePath(scriptName), script).isEmpty());
  startOrFail(m_root->path());

  QNetworkAccessManager network;
  const Reply reply = fetch(network, QUrl(QStringLiteral("http://127.0.0.1:%1//%2?x=1").arg(m_port).arg(scriptName)));
  QCOMPARE(reply.status, status);
  // An empty bodyPart is found in any body, so the 500 row checks the status alone.
  QVERIFY2(reply.body.contains(bodyPart), reply.body.constData());
}

void TestBuiltInServer::start_checkFailure_showsMessageAndStaysStopped_data()
{
  QTest::addColumn<QString>("interpreter"); // "<file>" and "<dir>" name fixtures
  QTest::addColumn<QString>("rootSetting");
  QTest::addColumn<QString>("port");        // as stored; empty: the free port
  QTest::addColumn<bool>("occupyPort");
  QTest::addColumn<QString>("message");

  // Rows with two bad values fix the order of the checks, as the first failure is the one
  // reported. A blank interpreter wins over a bad root, a bad root over an interpreter path that
  // does not exist, and that path over a bad port.
  const QString noInterpreter = QStringLiteral(
    "Zarnik needs a CGI interpreter to show the document on the browser!\n"
    "Please add the CGI interpreter path in Options panel");
  QTest::newRow("interpreter empty") << "" << "" << QString() << false << noInterpreter;
  QTest::newRow("interpreter only blanks") << " \t " << "" << QString() << false << noInterpreter;
  // The interpreter is checked before the root.
  QTest::newRow("interpreter empty, root bad") << "" << "/no/such/root" << QString() << false << noInterpreter;
  QTest::newRow("root missing") << "/bin/sh" << "/no/such/root" << QString() << false
                                << "Root Directory is not a valid path!";
  QTest::newRow("root is a file") << "/bin/sh" << "<file>" << QString() << false
                                  << "Root Directory is not a valid path!";
  QTest::newRow("root checked before interpreter path")
    << "/no/such/interpreter" << "/no/such/root" << QString() << false << "Root Directory is not a valid path!";
  QTest::newRow("interpreter missing") << "/no/such/interpreter" << "" << QString() << false
                                       << "Invalid CGI interpreter path!";
  QTest::newRow("interpreter is a folder") << "<dir>" << "" << QString() << false
                                           << "CGI interpreter executable name is required.";
  QTest::newRow("interpreter checked before port") << "/no/such/interpreter" << "" << "80" << false
                                                   << "Invalid CGI interpreter path!";
  // 80 has two characters and 65000 has five, and both are refused as a port. -999 has four, so it
  // gets past that check and fails later, when the server itself is to start.
  QTest::newRow("port 80") << "/bin/sh" << "" << "80" << false << "Invalid listening port!";
  QTest::newRow("port 65000") << "/bin/sh" << "" << "65000" << false << "Invalid listening port!";
  QTest::newRow("port -999 passes the length check") << "/bin/sh" << "" << "-999" << false
                                                     << "Unable to start the web server";
  // A hand-edited profile: not a number is refused, not read as 8080.
  QTest::newRow("port not a number") << "/bin/sh" << "" << "eighty" << false << "Invalid listening port!";
  QTest::newRow("port in use") << "/bin/sh" << "" << QString() << true << "Unable to start the web server";
}

void TestBuiltInServer::start_checkFailure_showsMessageAndStaysStopped()
{
  QFETCH(QString, interpreter);
  QFETCH(QString, rootSetting);
  QFETCH(QString, port);
  QFETCH(bool, occupyPort);
  QFETCH(QString, message);
  // No php-cgi on the PATH to offer instead of the missing interpreter.
  QTemporaryDir emptyPath;
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(emptyPath.path()));
  // A failed check returns early; the guard puts PATH back on that way out too, as later cases
  // look for php-cgi there and their scripts call programs by name.
  const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });

  const QString fixtureFile = m_root->filePath(QStringLiteral("file.txt"));
  QVERIFY(!ZarnikTest::writeFile(fixtureFile, "x").isEmpty());
  const QString fixtureDir = m_root->filePath(QStringLiteral("folder"));
  QVERIFY(QDir().mkpath(fixtureDir));
  // The table is filled before this row's folder exists, so it names the fixtures by placeholder;
  // other values pass unchanged.
  const auto resolve = [&](const QString &value) {
    return value == QLatin1String("<file>") ? fixtureFile
           : value == QLatin1String("<dir>") ? fixtureDir
                                             : value;
  };
  AppSettings settings;
  settings.setCgiBinPath(resolve(interpreter));
  settings.setRootDirectory(resolve(rootSetting));
  // An empty port leaves the free one stored by init(). The rest are written as text, which lets a
  // row store a word where setListeningPort() is given a number.
  if (!port.isEmpty())
    AppSettings::writeProfileString(AppSettings::KeyListeningPort, port);
  QTcpServer occupant;
  if (occupyPort)
    QVERIFY(occupant.listen(QHostAddress::LocalHost, quint16(m_port)));

  QSignalSpy changed(m_manager.get(), &CServerManager::serverRunningChanged);
  QVERIFY(!m_manager->StartServer(m_root->path()));
  // One message and no more: the first failed check ends the start. It must not send a signal or
  // write to the console either.
  QCOMPARE(m_messages, QStringList{message});
  QVERIFY(!m_manager->serverRunning());
  QCOMPARE(changed.count(), 0);
  QVERIFY(m_console.chunks.isEmpty());
}

// Both folders hold a page.html with different text, so the body tells which one was served. The
// folder passed to StartServer() gives way to the stored setting.
void TestBuiltInServer::rootDirectorySetting_overridesDefaultRoot()
{
  QTemporaryDir configured;
  QVERIFY(!ZarnikTest::writeFile(configured.filePath(QStringLiteral("page.html")), "configured root").isEmpty());
  QVERIFY(!ZarnikTest::writeFile(m_root->filePath(QStringLiteral("page.html")), "document folder").isEmpty());
  AppSettings().setRootDirectory(configured.path());

  startOrFail(m_root->path());
  QCOMPARE(m_console.chunks.value(1).text,
           QStringLiteral("The root document location is '") + configured.path() + QStringLiteral("'\n"));
  QNetworkAccessManager network;
  QCOMPARE(fetch(network, QUrl(QStringLiteral("http://127.0.0.1:%1//page.html").arg(m_port))).body,
           QByteArray("configured root"));
}

void TestBuiltInServer::stop_releasesPortAndStartsAgain()
{
  QVERIFY(!ZarnikTest::writeFile(m_root->filePath(QStringLiteral("a.txt")), "first").isEmpty());
  startOrFail(m_root->path());
  {
    // The inner block destroys the network manager, and with it its connections, before the stop.
    QNetworkAccessManager network;
    QCOMPARE(fetch(network, QUrl(QStringLiteral("http://127.0.0.1:%1/a.txt").arg(m_port))).body,
             QByteArray("first"));
  }
  QVERIFY(!portIsFree(m_port));

  // Made after the start, so it counts the signals of the stop alone.
  QSignalSpy changed(m_manager.get(), &CServerManager::serverRunningChanged);
  m_manager->StopServer();
  QVERIFY(!m_manager->serverRunning());
  QCOMPARE(changed.count(), 1);
  QCOMPARE(changed.at(0).at(0).toBool(), false);
  // The stop ends in the background; Start stays disabled until it has.
  QVERIFY(waitForStopped());
  // The end of the background stop is not signalled again: the one change was reported when
  // StopServer() was called.
  QCOMPARE(changed.count(), 1);
  QCOMPARE(m_console.texts().value(2), QStringLiteral("Server stopped\n"));
  QCOMPARE(m_console.chunks.value(2).colour, int(ConsoleBlack));
  QVERIFY(portIsFree(m_port));

  // Stopping a stopped server does nothing.
  m_manager->StopServer();
  QCOMPARE(m_console.chunks.size(), 3);
  QCOMPARE(changed.count(), 1);

  // The same server object starts again with the settings read anew.
  CWebServer *server = m_manager->server();
  // The new folder holds another text under the same name, so the answer shows that the second
  // start did not keep the first root.
  QTemporaryDir second;
  QVERIFY(!ZarnikTest::writeFile(second.filePath(QStringLiteral("a.txt")), "second").isEmpty());
  const int secondPort = freeFourDigitPort();
  AppSettings().setListeningPort(secondPort);
  startOrFail(second.path());
  QCOMPARE(m_manager->server(), server);
  QNetworkAccessManager network;
  QCOMPARE(fetch(network, QUrl(QStringLiteral("http://127.0.0.1:%1/a.txt").arg(secondPort))).body,
           QByteArray("second"));
}

void TestBuiltInServer::logMessage_arrivesAsPostedEvent()
{
  // A CGI program that writes no header block makes the server log an error.
  QVERIFY(!ZarnikTest::writeFile(m_root->filePath(QStringLiteral("broken.cgi")), "echo no header block here\n").isEmpty());
  startOrFail(m_root->path());

  ShellOutputFilter filter;
  qApp->installEventFilter(&filter);
  // The request runs while this thread handles no events: a callback that
  // waited for this thread would hang the request until the time-out.
  QElapsedTimer timer;
  timer.start();
  const QByteArray response = blockingGet(m_port, "/broken.cgi");
  QVERIFY2(response.startsWith("HTTP/1.1 500") || response.startsWith("HTTP/1.0 500"),
           response.constData());
  QVERIFY(timer.elapsed() < 15000);
  QVERIFY(filter.texts.isEmpty()); // posted, not sent

  // The QTRY macro runs the event loop, which is what hands the posted events to the filter.
  QTRY_VERIFY_WITH_TIMEOUT(!filter.texts.isEmpty(), 20000);
  qApp->removeEventFilter(&filter);
  QVERIFY(filter.codes.at(0) == ConsoleRed);
  const QString text = filter.texts.join(QString());
  QVERIFY2(text.contains(QLatin1String("CGI")), qPrintable(text));
  QVERIFY(filter.texts.at(0).endsWith(QLatin1String("\n\n")));
  // The log goes to the console only through the posted event.
  QCOMPARE(m_console.chunks.size(), 2);
}

void TestBuiltInServer::managerDestruction_stopsServer()
{
  startOrFail(m_root->path());
  QVERIFY(!portIsFree(m_port));
  QCOMPARE(CServerManager::instance(), m_manager.get());
  // There is no manager left to ask with waitForStopped(), so the port has to be free as soon as
  // the destructor returns. The destructor waits for the stop, but not without limit:
  // destruction_stopOutlastingItsWait_returnsAndStopEndsAlone covers a stop that takes longer.
  m_manager.reset();
  QVERIFY(CServerManager::instance() == nullptr);
  QVERIFY(portIsFree(m_port));
}

namespace {

// The descriptors of `pid` beyond 0, 1 and 2 that lead back to us: sockets,
// pipes, memfds and other anonymous objects. A script file is fine.
QStringList inheritedDescriptors(pid_t pid)
{
  QStringList found;
  const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
  // The links lead to names such as socket:[123], which are no files, and QDir lists such broken
  // links only with QDir::System.
  for (const QString &name : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
    if (name.toInt() <= 2)
      continue;
    // symLinkTarget() makes the target absolute, so socket:[123] comes back as
    // /proc/42/fd/socket:[123] for process 42; hence the search for the word anywhere in the text.
    const QString target = QFile::symLinkTarget(fds.filePath(name));
    const QString raw = QString::fromLocal8Bit(QFile::encodeName(target));
    // A descriptor whose target cannot be read is reported as well.
    if (raw.contains(QLatin1String("socket:")) || raw.contains(QLatin1String("pipe:")) ||
        raw.contains(QLatin1String("memfd:")) || raw.contains(QLatin1String("anon_inode:")) || target.isEmpty())
      found << name + QLatin1String(" -> ") + raw;
  }
  return found;
}

// Lines of /proc/net/tcp for 127.0.0.1:port, other than TIME_WAIT (owned by
// no process).
QStringList tcpEntriesOnPort(int port)
{
  QFile file(QStringLiteral("/proc/net/tcp"));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QStringList entries;
  const QString local = QStringLiteral("0100007F:%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
  for (const QByteArray &line : file.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    // Field 1 is the local address and field 3 the state. The heading line does not match the
    // address, and the size check passes over the empty piece after the last newline. A client's
    // end of a connection has the port in its remote address and is not counted.
    if (fields.size() > 3 && QString::fromLatin1(fields.at(1)) == local && fields.at(3) != "06")
      entries << QString::fromLatin1(line.simplified());
  }
  return entries;
}

} // namespace

void TestBuiltInServer::stop_duringLongCgi_neverStallsAndEndsScript_data()
{
  QTest::addColumn<bool>("ignoreTerm");
  QTest::newRow("script ends on SIGTERM") << false;
  QTest::newRow("script ignores SIGTERM") << true;
}

void TestBuiltInServer::stop_duringLongCgi_neverStallsAndEndsScript()
{
  QFETCH(bool, ignoreTerm);
  const QString pidFile = m_root->filePath(QStringLiteral("pid"));
  QVERIFY(!ZarnikTest::writeFile(m_root->filePath(QStringLiteral("slow.cgi")), sleepingScript(pidFile, ignoreTerm)).isEmpty());
  startOrFail(m_root->path());

  QByteArray response;
  // The request blocks until it is answered or the connection ends, so it has a thread of its own.
  // `response` belongs to that thread until join().
  std::thread client([&] { response = blockingGet(m_port, "/slow.cgi"); });
  const pid_t script = waitForPidFile(pidFile);
  QVERIFY(script > 0);
  QVERIFY(processAlive(script));
  ShellOutputFilter posted;
  qApp->installEventFilter(&posted);

  // The longest gap between two turns of the event loop while stopping. A
  // Stop that waited for the script would hold the loop until its SIGKILL,
  // StopGraceMs after the stop began; a busy machine's scheduling delays
  // stay well below that.
  QElapsedTimer clock;
  clock.start();
  qint64 last = clock.elapsed();
  qint64 longestStall = 0;
  QTimer ticker;
  ticker.setInterval(5);
  // Each tick records the time since the one before, so work that holds the event loop shows up as
  // one long gap.
  connect(&ticker, &QTimer::timeout, this, [&] {
    longestStall = qMax(longestStall, clock.elapsed() - last);
    last = clock.elapsed();
  });
  ticker.start();
  // No tick can come during StopServer(), so its own duration is measured by hand. With a call of
  // 40 ms and the next tick 5 ms later, the call gives 40 and the tick 45, as `last` stays at the
  // time before the call.
  last = clock.elapsed();
  m_manager->StopServer();
  longestStall = qMax(longestStall, clock.elapsed() - last);
  // Stop returned while the script that ignores SIGTERM still runs: it did
  // not wait for the script, whatever the machine's load.
  const bool aliveAfterStop = processAlive(script);
  const bool stopped = waitForStopped();
  const qint64 stopTime = clock.elapsed();
  ticker.stop();
  // Joined before the checks below, because a failed one returns, and destroying a thread that is
  // still joinable ends the program.
  client.join();

  QVERIFY(stopped);
  // Nothing is asked of the script that ends on SIGTERM: it may be gone by the time StopServer()
  // returns.
  if (ignoreTerm)
    QVERIFY(aliveAfterStop);
  QVERIFY2(longestStall < CBuiltInServer::StopGraceMs, qPrintable(QString::number(longestStall)));
  // The script would sleep for 30 s: the stop ended it long before.
  QVERIFY2(stopTime < 10000, qPrintable(QString::number(stopTime)));
  QVERIFY(ZarnikTest::waitFor([&] { return !processAlive(script); }, 5000));
  // The script prints this word once its sleep is over, so finding it would mean that the script
  // had run to its end.
  QVERIFY(!response.contains("late"));

  // Posted from the stop's thread: the script is named, and so is a kill.
  QTRY_VERIFY_WITH_TIMEOUT(posted.texts.join(QString()).contains(QLatin1String("Stopping CGI script slow.cgi")), 5000);
  qApp->removeEventFilter(&posted);
  QCOMPARE(posted.texts.join(QString()).contains(QLatin1String("slow.cgi (process")), true);
  // The script that ignores SIGTERM is reported as killed; the other one must end without that.
  QCOMPARE(posted.texts.join(QString()).contains(QLatin1String("did not end and was killed")), ignoreTerm);
  QVERIFY(m_console.texts().contains(QStringLiteral("Server stopped\n")));
  // The request is listed as stopped; the library's complaint about the
  // script's missing answer is not shown, nor its exit by a signal.
  const QString all = posted.texts.join(QString()) + m_console.text();
  QVERIFY2(QRegularExpression(QStringLiteral("(^|\n)GET /slow.cgi stopped \\d+\\.\\d ms\n")).match(all).hasMatch(),
           qPrintable(all));
  QVERIFY2(!all.contains(QLatin1String("malformed")) && !all.contains(QLatin1String("ended with signal")), qPrintable(all));
}

namespace {

// Threads of this process whose name begins with `prefix`.
int threadsNamed(const QByteArray &prefix)
{
  int count = 0;
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString &id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    // The kernel keeps at most 15 characters of a thread's name here, and both prefixes used below
    // fit. A thread that ends after the listing fails to open and is not counted.
    QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith(prefix))
      ++count;
  }
  return count;
}

} // namespace

// A child that left the script's process group is out of the stop's reach
// and holds the library's serving thread (it keeps the script's output
// open) past the destructor's wait. The destructor returns all the same, and
// the stop, left to itself, ends later without touching the server object
// or posting to the application, which may be gone by then.
void TestBuiltInServer::destruction_stopOutlastingItsWait_returnsAndStopEndsAlone()
{
  const QString pidFile = m_root->filePath(QStringLiteral("pid"));
  const QString escapedFile = m_root->filePath(QStringLiteral("escaped"));
  // setsid puts the child into a session and process group of its own. The path after the command
  // arrives as $0, where the shell writes its pid, and exec keeps that pid for the sleep. Its
  // standard output stays the script's, standard error does not, and the & lets the script go on
  // to its own sleep.
  const QByteArray script = "setsid sh -c 'echo $$ > \"$0\"; exec sleep 8' '" + QFile::encodeName(escapedFile) +
                            "' 2>/dev/null &\n" + sleepingScript(pidFile, false);
  QVERIFY(!ZarnikTest::writeFile(m_root->filePath(QStringLiteral("escape.cgi")), script).isEmpty());
  startOrFail(m_root->path());

  QByteArray response;
  std::thread client([&] { response = blockingGet(m_port, "/escape.cgi"); });
  // Made after `response` and `client`, so at every later return it runs before either is
  // destroyed.
  const auto joinClient = qScopeGuard([&] { client.join(); });
  const pid_t escaped = waitForPidFile(escapedFile);
  QVERIFY(escaped > 0);
  QVERIFY(waitForPidFile(pidFile) > 0);
  ShellOutputFilter posted;
  qApp->installEventFilter(&posted);
  const auto removeFilter = qScopeGuard([&] { qApp->removeEventFilter(&posted); });

  m_manager.reset();
  // Had the destructor waited for the stop, the child would be gone.
  QVERIFY(processAlive(escaped));
  QVERIFY(threadsNamed("zarnik-stop") > 0);
  // Delivers what was posted up to the destructor's return. Texts beyond this count would come
  // from the stop that went on alone, and the last check wants none.
  QCoreApplication::sendPostedEvents();
  const qsizetype postedByNow = posted.texts.size();

  QVERIFY(ZarnikTest::waitFor([&] { return !processAlive(escaped); }, 30000));
  // The last delivery must wait until the library's threads and the stop's thread have ended, or
  // one of them could still post after the check.
  QVERIFY(ZarnikTest::waitFor([] { return threadsNamed("civetweb-") == 0 && threadsNamed("zarnik-stop") == 0; },
                              20000));
  QCoreApplication::sendPostedEvents();
  QCOMPARE(posted.texts.mid(postedByNow), QStringList());
}

void TestBuiltInServer::cgiChild_inheritsOnlyStandardDescriptors()
{
  // Descriptors of ours that are not close-on-exec, as the web engine's are.
  int leaky[2];
  // Made without O_CLOEXEC, and the socket below without SOCK_CLOEXEC, so a plain fork and exec
  // would hand them to the script.
  QCOMPARE(::pipe(leaky), 0);
  const int leakySocket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  QVERIFY(leakySocket >= 0);

  const QString pidFile = m_root->filePath(QStringLiteral("pid"));
  QVERIFY(!ZarnikTest::writeFile(m_root->filePath(QStringLiteral("fds.cgi")), sleepingScript(pidFile, false)).isEmpty());
  startOrFail(m_root->path());
  std::thread client([&] { blockingGet(m_port, "/fds.cgi"); });
  const pid_t script = waitForPidFile(pidFile);
  QVERIFY(script > 0);
  // Read while the script sleeps, as is the stat file below: its folder in /proc goes away once
  // the stop has ended it.
  const QStringList inherited = inheritedDescriptors(script);
  // Its own process group: Stop ends it with whatever it started.
  QFile statFile(QStringLiteral("/proc/%1/stat").arg(script));
  QVERIFY(statFile.open(QIODevice::ReadOnly));
  const QString stat = QString::fromLatin1(statFile.readAll());
  // The program name in brackets may hold blanks or brackets itself, so the split starts after the
  // last one. From "42 (sh) S 7 42" it leaves S, 7 and 42: the state, the parent and the process
  // group, so the group is at index 2.
  const QStringList fields = stat.mid(stat.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));

  m_manager->StopServer();
  QVERIFY(waitForStopped());
  client.join();
  ::close(leaky[0]);
  ::close(leaky[1]);
  ::close(leakySocket);

  QVERIFY2(inherited.isEmpty(), qPrintable(inherited.join(QLatin1String(", "))));
  QVERIFY(fields.size() > 2);
  // If the script shared our group, a signal to that group would reach this test too.
  QVERIFY2(fields.at(2).toInt() != ::getpgrp(), qPrintable(stat));
}

void TestBuiltInServer::startStopCycles_leaveNoSocket()
{
  QVERIFY(!ZarnikTest::writeFile(m_root->filePath(QStringLiteral("a.txt")), "a").isEmpty());
  // The cycles share one port, so a listening socket left by one would be in the way of the next
  // start.
  for (int cycle = 0; cycle < 20; ++cycle) {
    startOrFail(m_root->path());
    // Every other cycle a client keeps a connection open across the stop.
    int client = -1;
    // Odd cycles connect and send nothing, so the stop meets a connection with no request on it.
    if (cycle % 2) {
      client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(quint16(m_port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      QCOMPARE(::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    }
    m_manager->StopServer();
    // The next cycle may start the server again only after the background stop has ended.
    QVERIFY(waitForStopped());
    if (client >= 0)
      ::close(client);
  }
  // Closing the clients may take the kernel a moment.
  QVERIFY2(ZarnikTest::waitFor([this] { return tcpEntriesOnPort(m_port).isEmpty(); }, 5000),
           qPrintable(tcpEntriesOnPort(m_port).join(QLatin1Char('\n'))));
}

void TestBuiltInServer::privateFilesAndForeignHosts_refused_data()
{
  QTest::addColumn<QByteArray>("path");
  QTest::addColumn<QByteArray>("host"); // "<self>": 127.0.0.1 with the server's port
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("bodyPart");

  QTest::newRow("normal page") << QByteArray("/page.html") << QByteArray("<self>") << 200 << QByteArray("page");
  QTest::newRow("localhost") << QByteArray("/page.html") << QByteArray("localhost:<port>") << 200 << QByteArray("page");
  // Hidden names get 404, the answer for a file that does not exist, although the test creates
  // each of them.
  QTest::newRow("dot-folder file") << QByteArray("/.hidden/x") << QByteArray("<self>") << 404 << QByteArray();
  QTest::newRow("dot-folder listing") << QByteArray("/.ssh/") << QByteArray("<self>") << 404 << QByteArray();
  QTest::newRow("dot-folder, encoded") << QByteArray("/%2essh/id_rsa") << QByteArray("<self>") << 404 << QByteArray();
  QTest::newRow("dot-file below") << QByteArray("/sub/.env") << QByteArray("<self>") << 404 << QByteArray();
  QTest::newRow("foreign host") << QByteArray("/page.html") << QByteArray("evil.example") << 403 << QByteArray();
  QTest::newRow("foreign host, our port") << QByteArray("/page.html") << QByteArray("evil.example:<port>") << 403 << QByteArray();
  QTest::newRow("loopback, other port") << QByteArray("/page.html") << QByteArray("127.0.0.1:1") << 403 << QByteArray();
  // An empty host leaves the header out altogether; it is not sent empty.
  QTest::newRow("no host") << QByteArray("/page.html") << QByteArray() << 403 << QByteArray();
}

void TestBuiltInServer::privateFilesAndForeignHosts_refused()
{
  QFETCH(QByteArray, path);
  QFETCH(QByteArray, host);
  QFETCH(int, status);
  QFETCH(QByteArray, bodyPart);

  QVERIFY(!ZarnikTest::writeFile(m_root->filePath(QStringLiteral("page.html")), "page").isEmpty());
  QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral(".ssh"))));
  // Every hidden file holds the same word, so one search covers them all, whichever an answer
  // might show.
  QVERIFY(!ZarnikTest::writeFile(m_root->filePath(QStringLiteral(".ssh/id_rsa")), "SECRET").isEmpty());
  QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral(".hidden"))));
  QVERIFY(!ZarnikTest::writeFile(m_root->filePath(QStringLiteral(".hidden/x")), "SECRET").isEmpty());
  QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral("sub"))));
  QVERIFY(!ZarnikTest::writeFile(m_root->filePath(QStringLiteral("sub/.env")), "SECRET").isEmpty());
  startOrFail(m_root->path());

  const QByteArray port = QByteArray::number(m_port);
  host.replace("<port>", port);
  if (host == "<self>")
    host = "127.0.0.1:" + port;
  // Written by hand, as the Host header is what the rows vary. Connection: close asks the server
  // to end the connection after its answer.
  QByteArray request = "GET " + path + " HTTP/1.1\r\nConnection: close\r\n";
  if (!host.isEmpty())
    request += "Host: " + host + "\r\n";
  const QByteArray response = ZarnikTest::rawRequest(m_port, request + "\r\n");
  const QByteArray statusLine = "HTTP/1.1 " + QByteArray::number(status);
  QVERIFY2(response.startsWith(statusLine), response.constData());
  QVERIFY(response.contains(bodyPart));
  QVERIFY(!response.contains("SECRET"));

  // The folder listing names no dot-file either.
  const QByteArray listing = blockingGet(m_port, "/");
  QVERIFY2(listing.startsWith("HTTP/1.0 200") && listing.contains("page.html"), listing.constData());
  QVERIFY(!listing.contains(".ssh") && !listing.contains(".hidden"));
}

void TestBuiltInServer::requestLog_listsEachRequest()
{
  QVERIFY(!ZarnikTest::writeFile(m_root->filePath(QStringLiteral("a.txt")), "a").isEmpty());
  QVERIFY(!ZarnikTest::writeFile(m_root->filePath(QStringLiteral("ok.cgi")),
                                 "printf 'Content-Type: text/plain\\r\\n\\r\\nok'\n").isEmpty());
  startOrFail(m_root->path());
  QCoreApplication::sendPostedEvents(); // what earlier cases posted
  ShellOutputFilter posted;
  qApp->installEventFilter(&posted);
  QVERIFY(blockingGet(m_port, "/a.txt").startsWith("HTTP/1.0 200"));
  QVERIFY(blockingGet(m_port, "/missing.txt").startsWith("HTTP/1.0 404"));
  QVERIFY(blockingGet(m_port, "/ok.cgi").contains(" 200 OK"));
  // Paths from the network: the library decodes a %00 before any callback
  // sees the path, which ends there; bytes that are not UTF-8 are only
  // looked up. Both are answered and listed, and nothing hangs.
  QVERIFY(blockingGet(m_port, "/a.txt%00.php").startsWith("HTTP/1.0 200"));
  QVERIFY(blockingGet(m_port, "/%ff%fe.html").startsWith("HTTP/1.0 404"));
  // A request's line may be posted after its answer has arrived, so the five are waited for.
  QTRY_COMPARE_WITH_TIMEOUT(posted.texts.size(), 5, 10000);
  qApp->removeEventFilter(&posted);

  QCOMPARE(posted.texts.size(), 5);
  // Matches a whole line such as "GET /a.txt 200 0.4 ms", with the path and the status captured.
  const QRegularExpression line(QStringLiteral("^GET (\\S+) (\\d{3}) \\d+\\.\\d ms\\n$"));
  // In the order of the requests, which ran one after another. The fourth is the path cut at its
  // %00, and in the last each of the two bytes that are not UTF-8 reads as one replacement
  // character.
  const QList<QPair<QString, int>> expected = {{"/a.txt", 200}, {"/missing.txt", 404}, {"/ok.cgi", 200},
                                               {"/a.txt", 200}, {QStringLiteral("/\uFFFD\uFFFD.html"), 404}};
  for (int i = 0; i < expected.size(); ++i) {
    const QRegularExpressionMatch match = line.match(posted.texts.at(i));
    QVERIFY2(match.hasMatch(), qPrintable(posted.texts.at(i)));
    QCOMPARE(match.captured(1), expected.at(i).first);
    QCOMPARE(match.captured(2).toInt(), expected.at(i).second);
    QCOMPARE(posted.codes.at(i), expected.at(i).second >= 400 ? int(ConsoleRed) : int(ConsoleBlack));
  }
}

void TestBuiltInServer::requestLog_foldsWhatExceedsTheRate()
{
  QVERIFY(!ZarnikTest::writeFile(m_root->filePath(QStringLiteral("a.txt")), "a").isEmpty());
  startOrFail(m_root->path());
  QCoreApplication::sendPostedEvents(); // what earlier cases posted
  ShellOutputFilter posted;
  qApp->installEventFilter(&posted);
  // A page with 200 assets, fetched as fast as the server answers.
  constexpr int Requests = 200;
  for (int i = 0; i < Requests; ++i)
    QVERIFY(blockingGet(m_port, "/a.txt").startsWith("HTTP/1.0 200"));
  // Fold lines are looked for in the console, not in the filter. There may be several, so their
  // numbers are added up; init() has emptied the console, so none is left from an earlier case.
  const auto foldedCount = [this] {
    int folded = 0;
    const QRegularExpression fold(QStringLiteral("^\\((\\d+) more requests not listed\\)\\n$"));
    for (const QString &text : m_console.texts()) {
      const QRegularExpressionMatch match = fold.match(text);
      if (match.hasMatch())
        folded += match.captured(1).toInt();
    }
    return folded;
  };
  // Every request is either listed or counted in a fold, so the two must add up to 200: with 120
  // lines listed, the folds have to name 80. The wait gives late lines and folds time to arrive.
  QTRY_COMPARE_WITH_TIMEOUT(posted.texts.size() + foldedCount(), Requests, 10000);
  qApp->removeEventFilter(&posted);
  // At most the cap for each second the requests took, and one fold line a second.
  QVERIFY2(posted.texts.size() <= 3 * CBuiltInServer::MaxLogLinesPerSecond, qPrintable(QString::number(posted.texts.size())));
  QVERIFY(foldedCount() > 0);
}

void TestBuiltInServer::cgiStandardError_shownInErrorColour_data()
{
  QTest::addColumn<QString>("interpreter"); // empty: /bin/sh
  QTest::addColumn<QByteArray>("script");
  QTest::addColumn<QStringList>("shown"); // texts the red console output must hold
  QTest::addColumn<bool>("truncated");
  QTest::addColumn<QByteArray>("bodyEnd");

  // The shell rows write the complete answer before any error output, so they can expect status
  // 200 and the body whatever follows.
  const QByteArray header = "printf 'Content-Type: text/plain\\r\\n\\r\\nbody'\n";
  QTest::newRow("a warning") << QString() << header + "echo 'PHP Warning: careful' >&2\n"
                             << QStringList{"PHP Warning: careful\n"} << false << QByteArray("body");
  // An exit code other than 0 adds a line of its own, but the answer already written still counts.
  QTest::newRow("failed exit") << QString() << header + "echo oops >&2\nexit 3\n"
                               << QStringList{"oops\n", "CGI script err.cgi ended with code 3\n"} << false
                               << QByteArray("body");
  // 10 MB to standard error: the request still completes, most is dropped.
  QTest::newRow("10 MB of errors") << QString() << header + "head -c 10485760 /dev/zero | tr '\\0' 'e' >&2\n"
                                   << QStringList{"more bytes of standard error from err.cgi not shown)"} << true
                                   << QByteArray("body");
  // PHP ends it when its memory runs out; the page so far is answered.
  QTest::newRow("PHP page including itself")
    << QStringLiteral("php-cgi") << QByteArray("<?php echo 'x'; include __FILE__;\n")
    << QStringList{"Allowed memory size", "CGI script err.cgi ended with code 255\n"} << false << QByteArray("x");
}

void TestBuiltInServer::cgiStandardError_shownInErrorColour()
{
  QFETCH(QString, interpreter);
  QFETCH(QByteArray, script);
  QFETCH(QStringList, shown);
  QFETCH(bool, truncated);
  QFETCH(QByteArray, bodyEnd);
  // An empty interpreter leaves /bin/sh from init(). The php-cgi row is skipped, not failed, where
  // the program is not installed.
  if (!interpreter.isEmpty()) {
    const QString found = QStandardPaths::findExecutable(interpreter);
    if (found.isEmpty())
      QSKIP("php-cgi is not installed (tools/install-deps installs it)");
    AppSettings().setCgiBinPath(found);
    // Through the CGI helper: the PHP workers report standard error their
    // own way (tst_phpworkers).
    AppSettings().setPhpWorkers(0);
  }
  QVERIFY(!ZarnikTest::writeFile(m_root->filePath(QStringLiteral("err.cgi")), script).isEmpty());
  startOrFail(m_root->path());

  QByteArray response;
  std::thread client([&] { response = blockingGet(m_port, "/err.cgi"); });
  QVERIFY(ZarnikTest::waitFor([&] { return !response.isEmpty(); }, 30000));
  client.join();
  QVERIFY2(response.startsWith("HTTP/1.1 200") && response.endsWith(bodyEnd), response.left(200).constData());
  // Error text may reach the console after the answer has arrived, so each part gets up to 10 s.
  for (const QString &part : shown)
    QTRY_VERIFY2_WITH_TIMEOUT(m_console.text(ConsoleRed).contains(part), qPrintable(m_console.text(ConsoleRed).right(300)), 10000);
  // The bound shows the dropping: of 10 MB, less than 80 KB may reach the console. The other rows
  // stay below 1 KB.
  QVERIFY(m_console.text(ConsoleRed).size() < (truncated ? 80 * 1024 : 1024));
}

void TestBuiltInServer::emptyInterpreter_offersPhpCgiFromPath_data()
{
  QTest::addColumn<int>("answer");
  QTest::newRow("accepted") << int(AppMessageOk);
  QTest::newRow("declined") << int(AppMessageCancel);
}

void TestBuiltInServer::emptyInterpreter_offersPhpCgiFromPath()
{
  QFETCH(int, answer);
  QTemporaryDir bin;
  // An executable file of this name in a folder that is the whole PATH, so the search can find no
  // other php-cgi.
  const QString phpCgi = ZarnikTest::writeFile(bin.filePath(QStringLiteral("php-cgi")), "#!/bin/sh\nexit 0\n",
                                               QFileDevice::ExeOwner);
  QVERIFY(!phpCgi.isEmpty());
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(bin.path()));
  const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
  AppSettings().setCgiBinPath(QString());
  m_answer = answer;

  // Accepting stores the offered path and starts the server. Declining leaves the setting empty
  // and the server stopped, and the offer stays the one message: no second one complains about the
  // missing interpreter.
  QCOMPARE(m_manager->StartServer(m_root->path()), answer == AppMessageOk);
  QCOMPARE(m_messages.size(), 1);
  QVERIFY2(m_messages.first().contains(phpCgi), qPrintable(m_messages.first()));
  QCOMPARE(AppSettings().cgiBinPath(), answer == AppMessageOk ? phpCgi : QString());
  QCOMPARE(m_manager->serverRunning(), answer == AppMessageOk);
}

ZARNIK_TEST_MAIN(TestBuiltInServer)
#include "tst_builtinserver.moc"
