// ctest-labels: web
// Live preview: saving a document under the server's root reloads the
// preview windows that show the server's pages, keeping their scroll
// position; other saves do nothing, and bursts give one reload.

#include "common/recordingconsole.h"
#include "common/testenv.h"

#include "core/appsettings.h"
#include "server/livepreview.h"
#include "server/previewwindow.h"
#include "server/servermanager.h"
#include "ui/messagebox.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

// Runs a real server and a real preview window against a page in a temporary root, and watches
// what a save does to them. Each case gets its own root, server and window from init(), and
// cleanup() takes them down again. save() rewrites the page with a new marker and reports it to
// the CLivePreview instance that the cases share; the result is seen in its reloaded signal and in
// the marker the window shows. The page is 6000 pixels tall so that it can be scrolled.
QByteArray tallPage(const QByteArray &marker)
{
  return "<html><body><div id='m'>" + marker + "</div><div style='height:6000px'></div></body></html>\n";
}

} // namespace

class TestLivePreview : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void cleanup();
  void saveUnderRoot_reloadsKeepingScroll();
  void saveElsewhere_orSettingOff_noReload_data();
  void saveElsewhere_orSettingOff_noReload();
  void burstOfSaves_oneReload();
  void fileSavedTwentyTimesASecond_reloadsAtMostEvery300ms();

private:
  QVariant eval(const QString &script) { return ZarnikTest::evalInPage(m_window->page(), script); }
  void save(const QByteArray &marker);

  ZarnikTest::RecordingConsole m_console;
  std::unique_ptr<CServerManager> m_manager;
  std::unique_ptr<QTemporaryDir> m_root;
  QString m_page;
  // Becomes null when the window is destroyed, which is how cleanup() knows that it is gone.
  QPointer<CPreviewWindow> m_window;
};

void TestLivePreview::initTestCase()
{
  QStandardPaths::setTestModeEnabled(true);
  // Answers message boxes with OK, so that none waits for a user.
  SetAppMessageResponder([](const QString &) { return int(AppMessageOk); });
}

void TestLivePreview::init()
{
  m_root = std::make_unique<QTemporaryDir>();
  m_page = ZarnikTest::writeFile(*m_root, QStringLiteral("page.html"), tallPage("first"));
  const int port = ZarnikTest::freeFourDigitPort();
  // The settings are written before the manager is created and the server started. Live preview is
  // set back to 1 here because a case may have changed it.
  AppSettings settings;
  settings.setCgiBinPath(QStringLiteral("/bin/sh"));
  settings.setRootDirectory(QString());
  settings.setListeningPort(port);
  settings.setLivePreview(1);
  m_manager = std::make_unique<CServerManager>();
  QVERIFY(m_manager->StartServer(m_root->path()));

  CPreviewWindow::openWindow(QWebEngineProfile::defaultProfile());
  m_window = CPreviewWindow::openWindows().constLast();
  m_window->view()->load(QUrl(QStringLiteral("http://127.0.0.1:%1//page.html").arg(port)));
  // A load the window started itself may finish first: wait for the page.
  QVERIFY(ZarnikTest::waitFor(
    [&] {
      // While the element is missing this gives the text "null", so the comparison fails and the
      // wait goes on.
      return eval(QStringLiteral("String(document.getElementById('m') && document.getElementById('m').textContent)"))
               .toString()
             == QLatin1String("first");
    },
    30000));
}

void TestLivePreview::cleanup()
{
  // Closed the way the user closes it (deleted later by itself).
  if (m_window)
    m_window->close();
  // Closing merely posts the deletion; it is carried out here, so that the window is gone before
  // the server is reset.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(m_window.isNull());
  m_manager.reset();
  // Nothing planned is left for the next case.
  QVERIFY(ZarnikTest::waitFor([] { return !CLivePreview::instance()->reloadPending(); }, 5000));
}

// The file is written before the save is reported, so a reload finds the new marker.
void TestLivePreview::save(const QByteArray &marker)
{
  QVERIFY(!ZarnikTest::writeFile(m_page, tallPage(marker)).isEmpty());
  CLivePreview::instance()->documentSaved(m_page);
}

void TestLivePreview::saveUnderRoot_reloadsKeepingScroll()
{
  eval(QStringLiteral("window.scrollTo(0, 1200)"));
  QTRY_COMPARE(eval(QStringLiteral("window.scrollY")).toInt(), 1200);
  // The spy has to exist before the save, or it could miss the signal.
  QSignalSpy reloaded(CLivePreview::instance(), &CLivePreview::reloaded);
  save("second");
  QVERIFY(reloaded.wait(5000));
  QCOMPARE(reloaded.at(0).at(0).toInt(), 1);
  // The marker is checked before the scroll position: the old page also stands at 1200, so the
  // position alone would prove nothing.
  QTRY_COMPARE_WITH_TIMEOUT(eval(QStringLiteral("document.getElementById('m') && document.getElementById('m').textContent")).toString(),
                            QStringLiteral("second"), 10000);
  QTRY_COMPARE_WITH_TIMEOUT(eval(QStringLiteral("window.scrollY")).toInt(), 1200, 10000);
}

void TestLivePreview::saveElsewhere_orSettingOff_noReload_data()
{
  QTest::addColumn<bool>("outsideRoot");
  QTest::addColumn<int>("setting");
  QTest::newRow("outside the root") << true << 1;
  QTest::newRow("setting off") << false << 0;
  // 2 shows that the setting counts as on when it is exactly 1, not whenever it is other than
  // zero.
  QTest::newRow("setting not 1") << false << 2;
}

void TestLivePreview::saveElsewhere_orSettingOff_noReload()
{
  QFETCH(bool, outsideRoot);
  QFETCH(int, setting);
  AppSettings().setLivePreview(setting);
  QTemporaryDir elsewhere;
  const QString path = outsideRoot ? ZarnikTest::writeFile(elsewhere, QStringLiteral("page.html"), "x") : m_page;
  CLivePreview::instance()->documentSaved(path);
  // Looked at straight after the call, before the event loop runs again, so a reload planned by it
  // would still be pending.
  QVERIFY(!CLivePreview::instance()->reloadPending());
}

void TestLivePreview::burstOfSaves_oneReload()
{
  QSignalSpy reloaded(CLivePreview::instance(), &CLivePreview::reloaded);
  // Save All of five documents under the root.
  for (int i = 0; i < 5; ++i)
    save("burst");
  QVERIFY(reloaded.wait(5000));
  // A second reload could still be planned after the first signal, so the count is taken once
  // nothing is pending.
  QVERIFY(ZarnikTest::waitFor([] { return !CLivePreview::instance()->reloadPending(); }, 5000));
  QCOMPARE(reloaded.count(), 1);
}

// Twenty saves 50 ms apart last about a second. At least two reloads show that steady saving does
// not put the reload off until it stops; at most five show that saves are gathered.
void TestLivePreview::fileSavedTwentyTimesASecond_reloadsAtMostEvery300ms()
{
  QList<qint64> at;
  QElapsedTimer clock;
  clock.start();
  connect(CLivePreview::instance(), &CLivePreview::reloaded, this, [&] { at << clock.elapsed(); });
  int saves = 0;
  QTimer saver;
  saver.setInterval(50);
  connect(&saver, &QTimer::timeout, this, [&] {
    // The twenty-first tick stops the timer without saving, so the last marker written is "20".
    if (++saves > 20)
      saver.stop();
    else
      save(QByteArray::number(saves));
  });
  saver.start();
  QVERIFY(ZarnikTest::waitFor([&] { return !saver.isActive() && !CLivePreview::instance()->reloadPending(); }, 10000));
  // The instance and this object outlive the function, while the lambda refers to its local list
  // and clock; a later signal must not reach them.
  disconnect(CLivePreview::instance(), &CLivePreview::reloaded, this, nullptr);
  QVERIFY(at.size() >= 2);
  QVERIFY2(at.size() <= 5, qPrintable(QString::number(at.size())));
  // Gaps may fall 5 ms short of MinIntervalMs, as the times are whole milliseconds read when the
  // signal arrives.
  for (int i = 1; i < at.size(); ++i)
    QVERIFY2(at.at(i) - at.at(i - 1) >= CLivePreview::MinIntervalMs - 5, qPrintable(QString::number(at.at(i) - at.at(i - 1))));
  // The last save is shown. Looked at once per turn: a reload asked for
  // before the last one showed "20" may still start, and between two looks
  // its page is empty for a moment.
  QString shown;
  QVERIFY2(ZarnikTest::waitFor(
             [&] {
               shown = eval(QStringLiteral("String(document.getElementById('m') && document.getElementById('m').textContent)"))
                         .toString();
               return shown == QLatin1String("20");
             },
             10000),
           qPrintable(shown));
}

ZARNIK_TEST_MAIN(TestLivePreview)
#include "tst_livepreview.moc"
