// The update check against a real HTTP server on loopback: which answers
// announce a new version, that every failure is silent (refused, error
// status, a server that never answers, given up after the time-out), and the
// start-up message: its text, shown once, nothing with the check switched off.
#include "common/localhttpserver.h"
#include "common/testenv.h"
#include "core/appsettings.h"
#include "online/updatecheck.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWidget>

using ZarnikTest::LocalHttpServer;

namespace {

// The path endpointFor() is expected to append to the host. The server has to answer on exactly
// this path.
constexpr const char *Endpoint = "/downloads/newversion.php";

// A message box is a window of its own even when it has a parent, so it is found among the
// top-level widgets. The object name tells it from other boxes, and hidden ones are not counted.
QList<QMessageBox *> newVersionMessages()
{
  QList<QMessageBox *> boxes;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (auto *box = qobject_cast<QMessageBox *>(w); box && box->objectName() == QLatin1String("NewVersionMessage") && box->isVisible())
      boxes.append(box);
  }
  return boxes;
}

// Runs one check against `endpoint`; the result, or nullopt when finished()
// did not come exactly once within `timeoutMs`.
std::optional<bool> runCheck(const QUrl &endpoint, int timeoutMs = 15000)
{
  CUpdateCheck check;
  // Attached before the check starts, so an early finished() is recorded too.
  QSignalSpy finished(&check, &CUpdateCheck::finished);
  check.IsNewVersionAvailable(endpoint);
  if (!ZarnikTest::waitFor([&] { return finished.size() > 0; }, timeoutMs))
    return std::nullopt;
  // Lets a second finished() that is already waiting be delivered, so that the size test below can
  // refuse it.
  QCoreApplication::processEvents();
  if (finished.size() != 1)
    return std::nullopt;
  // The first argument of the only signal: whether a newer version was announced.
  return finished.first().first().toBool();
}

} // namespace

// The tests go from the inside out: the static functions on plain data, then a check by runCheck()
// against the loopback server, then the start-up path, which takes its host from the settings and
// may show a message. init() and cleanup() also run around each data row, so a row starts with
// empty settings and a server that has counted no requests.
class TestUpdateCheck : public QObject
{
  Q_OBJECT

private slots:
  void init();
  void cleanup();

  void isNewerVersion_data();
  void isNewerVersion();
  void endpointFor_data();
  void endpointFor();

  void answer_data();
  void answer();
  void refusedConnection_isSilent();
  void serverThatNeverAnswers_givesUpSilently();

  void startUp_newerVersion_messageOnce_data();
  void startUp_newerVersion_messageOnce();
  void startUp_checkOff_requestsNothing_data();
  void startUp_checkOff_requestsNothing();
  void startUp_failures_showNothing_data();
  void startUp_failures_showNothing();

private:
  LocalHttpServer *m_server = nullptr;
};

void TestUpdateCheck::init()
{
  // Removes the update host and download page stored by an earlier row, and writes that out before
  // the settings are read again.
  QSettings profile = AppSettings::openProfile();
  profile.clear();
  profile.sync();
  m_server = new LocalHttpServer(this);
  QVERIFY(m_server->listen());
}

void TestUpdateCheck::cleanup()
{
  // The function returns a list of its own, so deleting boxes does not disturb the loop. A box
  // whose parent window went at the end of the test has been deleted with it and is not found
  // here.
  for (QMessageBox *box : newVersionMessages())
    delete box;
  delete m_server;
  m_server = nullptr;
}

void TestUpdateCheck::isNewerVersion_data()
{
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<bool>("newer");
  // These rows take 1.1.0 as the program's own version. They have to be revised when that version
  // changes.
  QTest::newRow("ours") << QByteArray("1.1.0") << false;
  QTest::newRow("ours with line feed") << QByteArray("1.1.0\n") << false;
  QTest::newRow("ours with blanks and CR LF") << QByteArray("  1.1.0 \r\n") << false;
  QTest::newRow("patch") << QByteArray("1.1.1") << true;
  QTest::newRow("minor") << QByteArray("1.2.0") << true;
  QTest::newRow("minor by number, not text") << QByteArray("1.10.0") << true;
  QTest::newRow("major, trimmed") << QByteArray("\t9.9.9\r\n") << true;
  // The first differing part decides: the minor part 0 is below 1, so the patch part 9 does not
  // matter. In the next row the major part decides in the same way.
  QTest::newRow("older") << QByteArray("1.0.9") << false;
  QTest::newRow("much older") << QByteArray("0.99.99") << false;
  QTest::newRow("empty") << QByteArray() << false;
  QTest::newRow("blank") << QByteArray(" \n") << false;
  // Exactly three parts are accepted. Read as numbers, this row and several below would be newer
  // than ours, so false shows that their form was refused.
  QTest::newRow("two parts") << QByteArray("1.2") << false;
  QTest::newRow("four parts") << QByteArray("1.2.0.1") << false;
  QTest::newRow("prefix") << QByteArray("v1.2.0") << false;
  QTest::newRow("suffix") << QByteArray("1.2.0-beta") << false;
  QTest::newRow("two lines") << QByteArray("1.2.0\n1.3.0") << false;
  QTest::newRow("error page") << QByteArray("<html><body>1.2.0</body></html>") << false;
  // The explicit length keeps the zero byte in the data. Without it the array would end after
  // "1.2.0", which counts as newer.
  QTest::newRow("zero byte") << QByteArray("1.2.0\0", 6) << false;
  // Ten digits in one part are refused although the number is far above our major part.
  QTest::newRow("part too long") << QByteArray("1234567890.0.0") << false;
  QTest::newRow("negative") << QByteArray("-1.2.0") << false;
}

void TestUpdateCheck::isNewerVersion()
{
  QFETCH(QByteArray, body);
  QFETCH(bool, newer);
  QCOMPARE(CUpdateCheck::isNewerVersion(body), newer);
}

void TestUpdateCheck::endpointFor_data()
{
  QTest::addColumn<QString>("host");
  QTest::addColumn<QString>("endpoint"); // empty: invalid, the check is off
  QTest::newRow("empty") << "" << "";
  QTest::newRow("loopback") << "http://127.0.0.1:8123" << "http://127.0.0.1:8123/downloads/newversion.php";
  // Blanks around the host are dropped, and its trailing slash is not doubled before the path.
  QTest::newRow("trailing slash, blanks") << " http://127.0.0.1:8123/ " << "http://127.0.0.1:8123/downloads/newversion.php";
  QTest::newRow("https with a path") << "https://example.org/zarnik" << "https://example.org/zarnik/downloads/newversion.php";
  // A missing scheme is not filled in; the check is off instead.
  QTest::newRow("no scheme") << "127.0.0.1:8123" << "";
  // A URL parser takes "localhost" before the colon for the scheme, so having some scheme is not
  // enough: it must be http or https.
  QTest::newRow("host as scheme") << "localhost:8123" << "";
  QTest::newRow("file") << "file:///etc" << "";
  QTest::newRow("ftp") << "ftp://example.org" << "";
}

void TestUpdateCheck::endpointFor()
{
  QFETCH(QString, host);
  QFETCH(QString, endpoint);
  const QUrl url = CUpdateCheck::endpointFor(host);
  // An invalid URL is turned into an empty string to match the rows where the check is off.
  QCOMPARE(url.isValid() ? url.toString() : QString(), endpoint);
}

void TestUpdateCheck::answer_data()
{
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<bool>("newer");
  QTest::newRow("200 ours") << 200 << QByteArray("1.1.0") << false;
  QTest::newRow("200 ours, line feed") << 200 << QByteArray("1.1.0\n") << false;
  QTest::newRow("200 newer") << 200 << QByteArray("1.2.0") << true;
  QTest::newRow("200 empty") << 200 << QByteArray() << false;
  // The body alone would count as newer, so only the status can make the result false. The same
  // holds for the 500 row.
  QTest::newRow("404 with a version") << 404 << QByteArray("1.2.0") << false;
  QTest::newRow("500 with a version") << 500 << QByteArray("9.9.9") << false;
  // 2005 bytes that trim to "1.2.0", which would be newer. Only the length can be the reason for
  // false.
  QTest::newRow("200 longer than 1024 bytes") << 200 << (QByteArray("1.2.0") + QByteArray(2000, ' ')) << false;
}

void TestUpdateCheck::answer()
{
  QFETCH(int, status);
  QFETCH(QByteArray, body);
  QFETCH(bool, newer);
  LocalHttpServer::Response response;
  response.status = status;
  response.body = body;
  m_server->setResponse(Endpoint, response);
  const std::optional<bool> result = runCheck(CUpdateCheck::endpointFor(m_server->baseUrl()));
  // Failures must still report. No value means that finished() did not come exactly once, which is
  // different from a reported false.
  QVERIFY(result.has_value());
  QCOMPARE(*result, newer);
  // One plain GET of the fixed path.
  QCOMPARE(m_server->requests().size(), 1);
  QCOMPARE(m_server->requests().first().method, QByteArray("GET"));
  QCOMPARE(m_server->requests().first().path, QByteArray(Endpoint));
}

void TestUpdateCheck::refusedConnection_isSilent()
{
  // A port that was just free: nothing listens there.
  QTcpServer probe;
  // Port 0 lets the system choose a free port.
  QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
  // Read before close(), because a server that is not listening reports port 0.
  const int port = probe.serverPort();
  probe.close();
  const std::optional<bool> result = runCheck(CUpdateCheck::endpointFor(QStringLiteral("http://127.0.0.1:%1").arg(port)));
  QVERIFY(result.has_value());
  // A failed connection gives the same answer as no new version, so the caller cannot tell them
  // apart.
  QCOMPARE(*result, false);
}

void TestUpdateCheck::serverThatNeverAnswers_givesUpSilently()
{
  LocalHttpServer::Response silent;
  silent.answer = false;
  m_server->setResponse(Endpoint, silent);
  QElapsedTimer clock;
  clock.start();
  // The wait is ten seconds longer than the check's own limit, so that the check gives up first
  // and its result can be seen.
  const std::optional<bool> result = runCheck(CUpdateCheck::endpointFor(m_server->baseUrl()), CUpdateCheck::TimeoutMs + 10000);
  QVERIFY(result.has_value());
  QCOMPARE(*result, false);
  // The request did reach the server and was not repeated, so the silence comes from the missing
  // answer and not from a failed connection.
  QCOMPARE(m_server->requestCount(Endpoint), 1);
  // Given up by the time-out, not by anything sooner (coarse timers may fire a little early).
  QVERIFY2(clock.elapsed() >= CUpdateCheck::TimeoutMs * 9 / 10, qPrintable(QString::number(clock.elapsed())));
}

void TestUpdateCheck::startUp_newerVersion_messageOnce_data()
{
  QTest::addColumn<QString>("downloadPage");
  QTest::addColumn<bool>("pageIsHost");
  QTest::newRow("download page set") << "https://example.org/download" << false;
  // With no download page set, the message names the update host instead.
  QTest::newRow("no download page: the host") << "" << true;
}

void TestUpdateCheck::startUp_newerVersion_messageOnce()
{
  QFETCH(QString, downloadPage);
  QFETCH(bool, pageIsHost);
  LocalHttpServer::Response response;
  response.body = "9.9.9\n";
  m_server->setResponse(Endpoint, response);
  AppSettings settings;
  settings.setUpdateHost(m_server->baseUrl());
  settings.setDownloadPage(downloadPage);

  QWidget window;
  window.show();
  // The returned check deletes itself when it is done, and the QPointer turns null then. That is
  // the sign the test waits for.
  QPointer<CUpdateCheck> check = CUpdateCheck::announceNewVersion(&window);
  QVERIFY(check);
  QVERIFY(newVersionMessages().isEmpty()); // never before the answer
  QVERIFY(ZarnikTest::waitFor([&] { return check.isNull(); }, 15000));
  // Handles events still waiting after the check has gone, so a second message would be counted
  // too.
  QCoreApplication::processEvents();

  const QList<QMessageBox *> boxes = newVersionMessages();
  QCOMPARE(boxes.size(), 1);
  const QString page = pageIsHost ? m_server->baseUrl() : downloadPage;
  // The blank after the line feed is part of the expected text.
  QCOMPARE(boxes.first()->text(), QStringLiteral("Zarnik has a new version!\n Please visit ") + page + QStringLiteral(" to download it."));
  QCOMPARE(boxes.first()->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
  QCOMPARE(boxes.first()->parentWidget(), &window);
  QCOMPARE(m_server->requestCount(Endpoint), 1);
}

void TestUpdateCheck::startUp_checkOff_requestsNothing_data()
{
  // Two ways to switch the check off: no host at all, and a host whose scheme is not accepted.
  QTest::addColumn<QString>("host");
  QTest::newRow("empty") << "";
  QTest::newRow("not http") << "ftp://127.0.0.1";
}

void TestUpdateCheck::startUp_checkOff_requestsNothing()
{
  QFETCH(QString, host);
  AppSettings().setUpdateHost(host);
  QWidget window;
  QVERIFY(!CUpdateCheck::announceNewVersion(&window));
  // No check may stay behind under the window, where it could still send a request later.
  QVERIFY(!window.findChild<CUpdateCheck *>());
}

void TestUpdateCheck::startUp_failures_showNothing_data()
{
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("body");
  QTest::newRow("ours") << 200 << QByteArray("1.1.0\n");
  // The body would be newer, so only the status keeps the message back.
  QTest::newRow("404") << 404 << QByteArray("9.9.9");
}

void TestUpdateCheck::startUp_failures_showNothing()
{
  QFETCH(int, status);
  QFETCH(QByteArray, body);
  LocalHttpServer::Response response;
  response.status = status;
  response.body = body;
  m_server->setResponse(Endpoint, response);
  AppSettings().setUpdateHost(m_server->baseUrl());
  QWidget window;
  window.show();
  QPointer<CUpdateCheck> check = CUpdateCheck::announceNewVersion(&window);
  // Unlike with the check switched off, a check is started here, and it must end without a
  // message.
  QVERIFY(check);
  // Looking for boxes before the check has ended would prove nothing, as a message can only follow
  // the answer.
  QVERIFY(ZarnikTest::waitFor([&] { return check.isNull(); }, 15000));
  QCoreApplication::processEvents();
  QVERIFY(newVersionMessages().isEmpty());
  // The silence counts only if the server was really asked.
  QCOMPARE(m_server->requestCount(Endpoint), 1);
}

ZARNIK_TEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
