// The update check as start-up runs it, against a server on loopback: the
// window is shown while the request is still pending and start-up does not
// wait for it; a server that never answers gives no message; a newer version
// gives the message once, over the shown window.
#include "common/apptest.h"
#include "common/localhttpserver.h"

#include "core/appsettings.h"
#include "online/updatecheck.h"
#include "shell/mainframe.h"
#include "ui/messagebox.h"

#include <QMessageBox>
#include <QPointer>

using ZarnikTest::LocalHttpServer;

namespace {

constexpr const char *Endpoint = "/downloads/newversion.php";

QList<QMessageBox *> newVersionMessages()
{
  QList<QMessageBox *> boxes;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (auto *box = qobject_cast<QMessageBox *>(w); box && box->objectName() == QLatin1String("NewVersionMessage") && box->isVisible())
      boxes.append(box);
  }
  return boxes;
}

} // namespace

class TestUpdateStartUp : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void pendingRequest_windowShownAndNoMessage();
  void newerVersion_messageOnceOverShownWindow();

private:
  // Starts the program again with a new main window.
  bool restart();

  LocalHttpServer m_server;
};

void TestUpdateStartUp::initTestCase()
{
  // The test program has no runtime configuration beside it.
  SetAppMessageResponder([](const QString &) { return int(AppMessageOk); });
  QVERIFY(m_server.listen());
  AppSettings().setUpdateHost(m_server.baseUrl());
}

bool TestUpdateStartUp::restart()
{
  CZarnikEditApp *app = CZarnikEditApp::instance();
  if (CMainFrame *old = app->mainFrame()) {
    old->close();
    delete old;
  }
  return app->InitInstance({});
}

void TestUpdateStartUp::pendingRequest_windowShownAndNoMessage()
{
  LocalHttpServer::Response silent;
  silent.answer = false;
  m_server.setResponse(Endpoint, silent);
  QVERIFY(restart());
  CMainFrame *frame = CZarnikEditApp::instance()->mainFrame();
  QVERIFY(frame->isVisible());
  QPointer<CUpdateCheck> check = frame->findChild<CUpdateCheck *>();
  QVERIFY(check);
  QVERIFY(check->isRunning());
  // The server has the request and keeps it; the window is up meanwhile.
  QVERIFY(ZarnikTest::waitFor([&] { return m_server.requestCount(Endpoint) == 1; }, 10000));
  QVERIFY(check && check->isRunning());
  QVERIFY(frame->isVisible());
  // Given up after the time-out, silently.
  QVERIFY(ZarnikTest::waitFor([&] { return check.isNull(); }, CUpdateCheck::TimeoutMs + 10000));
  QCoreApplication::processEvents();
  QVERIFY(newVersionMessages().isEmpty());
}

void TestUpdateStartUp::newerVersion_messageOnceOverShownWindow()
{
  LocalHttpServer::Response newer;
  newer.body = "9.9.9";
  m_server.setResponse(Endpoint, newer);
  const int before = m_server.requestCount(Endpoint);
  QVERIFY(restart());
  CMainFrame *frame = CZarnikEditApp::instance()->mainFrame();
  QVERIFY(frame->isVisible());
  QPointer<CUpdateCheck> check = frame->findChild<CUpdateCheck *>();
  QVERIFY(check);
  QVERIFY(ZarnikTest::waitFor([&] { return check.isNull(); }, 15000));
  QCoreApplication::processEvents();
  const QList<QMessageBox *> boxes = newVersionMessages();
  QCOMPARE(boxes.size(), 1);
  QCOMPARE(boxes.first()->parentWidget(), frame);
  QVERIFY(boxes.first()->text().startsWith(QStringLiteral("Zarnik has a new version!\n Please visit ")));
  QCOMPARE(m_server.requestCount(Endpoint), before + 1);
  boxes.first()->accept();
}

ZARNIK_APP_TEST_MAIN(TestUpdateStartUp)
#include "tst_updatestartup.moc"
