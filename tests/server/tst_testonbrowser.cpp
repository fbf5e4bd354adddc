// ctest-labels: web slow
// Test on Browser and the server commands with a real editor page, a real
// CivetWeb on a free loopback port and real preview windows.

#include "common/recordingconsole.h"
#include "common/testenv.h"

#include "core/commandids.h"
#include "core/commandregistry.h"
#include "core/appsettings.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "core/console.h"
#include "server/previewwindow.h"
#include "server/servercommands.h"
#include "server/servermanager.h"
#include "ui/messagebox.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

namespace {
using ZarnikTest::freeFourDigitPort;

// An upper bound in milliseconds, not a delay: the polling waits that take it end as soon as their
// condition holds, so the long value costs time only when a test fails.
constexpr int kTimeout = 30000;

// Compared character by character with the recorded question, so the blank after the line break
// and the double blanks belong to the expected text.
const QString kAskToStart = QStringLiteral(
  "The server is not running.\n The action called requires the server to be run.  Do you want to run the server?");

// Gives the page a title that a test can later read back from the preview window to tell which
// page, or which version of it, was loaded. WriteOnly truncates, so a second call with the same
// path replaces the page. The file is flushed and closed when the function returns; a file that
// cannot be opened yields an empty path.
QString writePage(const QString &path, const QString &title)
{
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return {};
  file.write("<html><head><title>" + title.toUtf8() + "</title></head><body>preview</body></html>");
  return path;
}

// Finds the windows through Qt's list of top-level widgets, because the editor page opens them and
// no test holds a pointer beforehand. Hidden windows are skipped. The order of that list is not
// defined, so the tests check that there is exactly one before they take the first.
QList<CPreviewWindow *> previewWindows()
{
  QList<CPreviewWindow *> windows;
  for (QWidget *widget : QApplication::topLevelWidgets()) {
    if (auto *window = qobject_cast<CPreviewWindow *>(widget); window && window->isVisible())
      windows.append(window);
  }
  return windows;
}

} // namespace

// Each test gets a fresh port, fresh server settings and a new manager from init(). Most tests
// then open a page with openEditor(), run a server command with saver() as its save step, and look
// at three results: the recorded messages, the console texts and the preview windows. The members
// below carry the test's choices into the callbacks and the callbacks' counts back out.
class TestTestOnBrowser : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void cleanup();

  void serverStopped_answerOk_startsServerAndShowsPage_data();
  void serverStopped_answerOk_startsServerAndShowsPage();
  void serverStopped_answerCancel_startsNothing();
  void secondCall_reusesWindow();
  void closedWindow_isOpenedAgain();
  void portSettingNotFourDigits_noNavigation();
  void saveFails_doesNothing();
  void startAndStopCommands_followServerState();
  void previewWindow_historyAndReloadKeys();
  void viewCommands_saveAndRouteToServer();

private:
  // The editor page showing `path`, loaded.
  void openEditor(const QString &path);
  ServerCommands::SaveDocument saver();
  QTemporaryDir m_dir;
  ZarnikTest::RecordingConsole m_console;
  QStringList m_messages;
  // Read when a message comes up, so a test has to set it before it runs the command.
  int m_answer = AppMessageOk;
  bool m_saveFails = false;
  int m_saves = 0;
  // The path that saver() reports as saved. openEditor() sets it; a test that needs no editor sets
  // it directly.
  QString m_path;
  int m_port = 0;
  std::unique_ptr<CServerManager> m_manager;
  std::unique_ptr<QWidget> m_host;
  // A child of m_host, which deletes it; valid only as long as m_host is.
  CCodeEditor *m_editor = nullptr;
};

void TestTestOnBrowser::initTestCase()
{
  // Sends QStandardPaths to test locations in place of the user's own directories.
  QStandardPaths::setTestModeEnabled(true);
  QVERIFY(m_dir.isValid());
  // Answers in place of a user and records the text. The lambda captures the test object, not a
  // copy of the answer, so a change to m_answer takes effect at the next message.
  SetAppMessageResponder([this](const QString &text) {
    m_messages.append(text);
    return m_answer;
  });
}

void TestTestOnBrowser::init()
{
  m_console.reset();
  m_messages.clear();
  m_answer = AppMessageOk;
  m_saveFails = false;
  m_saves = 0;
  m_port = freeFourDigitPort();
  // A failure here makes Qt Test skip the test function. The port needs four digits because Test
  // on Browser turns down others, as the test with port 80 shows.
  QVERIFY(m_port != 0);
  AppSettings settings;
  settings.setCgiBinPath(QStringLiteral("/bin/sh"));
  // With no root directory set, the server serves the folder of the document it is started for.
  // That is why the tests expect m_dir in the console text.
  settings.setRootDirectory(QString());
  settings.setListeningPort(m_port);
  m_manager = std::make_unique<CServerManager>();
}

void TestTestOnBrowser::cleanup()
{
  // The preview windows go before the editor, since a web page has to be deleted before the
  // profile it uses. The loop runs over a list of its own, so deleting a window does not disturb
  // it.
  for (CPreviewWindow *window : previewWindows())
    delete window;
  m_host.reset();
  // The editor was deleted together with its host, so the pointer must not be kept.
  m_editor = nullptr;
  m_manager.reset();
}

void TestTestOnBrowser::openEditor(const QString &path)
{
  m_path = path;
  m_host = std::make_unique<QWidget>();
  m_host->resize(800, 600);
  m_editor = new CCodeEditor(m_host.get());
  // Makes the windows that the page opens CPreviewWindow objects, the type previewWindows() looks
  // for. It is set before the file path, so it is in place before the page gets to work.
  m_editor->setWindowFactory(&CPreviewWindow::openWindow);
  m_editor->resize(800, 600);
  m_editor->setUniqueDocId(1);
  m_editor->SetFilePath(path);
  m_host->show();
  QVERIFY(ZarnikTest::waitFor([this] { return m_editor->isLoaded(); }, kTimeout));
}

// Stands in for saving the document: it writes nothing and calls the continuation before it
// returns, so a test can check the outcome of the command right away. An empty path tells the
// command that the save failed. Failed attempts are counted too.
ServerCommands::SaveDocument TestTestOnBrowser::saver()
{
  return [this](const std::function<void(const QString &)> &then) {
    ++m_saves;
    then(m_saveFails ? QString() : m_path);
  };
}

void TestTestOnBrowser::serverStopped_answerOk_startsServerAndShowsPage_data()
{
  QTest::addColumn<QString>("fileName");
  QTest::newRow("plain") << "index.html";
  // These characters mean something in a URL or in a quoted script string. An unescaped hash, for
  // example, would end the path after "it's " and turn the rest into a fragment.
  QTest::newRow("apostrophe, blanks, hash, question mark, percent") << "it's #1? 100%.html";
}

void TestTestOnBrowser::serverStopped_answerOk_startsServerAndShowsPage()
{
  QFETCH(QString, fileName);
  openEditor(writePage(m_dir.filePath(fileName), QStringLiteral("Preview of ") + fileName));

  ServerCommands::TestOnBrowser(m_editor, saver());
  QCOMPARE(m_saves, 1);
  QCOMPARE(m_messages, QStringList{kAskToStart});
  // Checked without polling: the save step, the question and the start have finished when the
  // command returns. Only the window and its page arrive later.
  QVERIFY(m_manager->serverRunning());
  QCOMPARE(m_console.texts(),
           QStringList({QStringLiteral("Server started at 127.0.0.1:%1\n").arg(m_port),
                        QStringLiteral("The root document location is '") + m_dir.path() +
                          QStringLiteral("'\n")}));

  QTRY_COMPARE_WITH_TIMEOUT(previewWindows().size(), 1, kTimeout);
  CPreviewWindow *window = previewWindows().at(0);
  // The title comes from the loaded page, so waiting for it also makes sure that the URL read next
  // is the final one.
  QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("Preview of ") + fileName, kTimeout);
  const QUrl url = window->view()->url();
  QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
  QCOMPARE(url.port(), m_port);
  // QUrl::path() returns the decoded path, so it can be compared with the plain file name. The
  // path starts with two slashes, as in "//index.html".
  QCOMPARE(url.path(), QStringLiteral("//") + fileName);
  QCOMPARE(m_messages.size(), 1);
}

void TestTestOnBrowser::serverStopped_answerCancel_startsNothing()
{
  openEditor(writePage(m_dir.filePath(QStringLiteral("cancel.html")), QStringLiteral("cancel")));
  m_answer = AppMessageCancel;

  ServerCommands::TestOnBrowser(m_editor, saver());
  QCOMPARE(m_messages, QStringList{kAskToStart});
  QVERIFY(!m_manager->serverRunning());
  QVERIFY(m_console.texts().isEmpty());
  // The page's scripts run in order: once this one answers, nothing was sent before it.
  QCOMPARE(ZarnikTest::evalIn(m_editor, QStringLiteral("typeof logWindow")).toString(), QStringLiteral("undefined"));
  QVERIFY(previewWindows().isEmpty());
}

void TestTestOnBrowser::secondCall_reusesWindow()
{
  const QString path = writePage(m_dir.filePath(QStringLiteral("twice.html")), QStringLiteral("first"));
  openEditor(path);
  ServerCommands::TestOnBrowser(m_editor, saver());
  QTRY_COMPARE_WITH_TIMEOUT(previewWindows().size(), 1, kTimeout);
  CPreviewWindow *window = previewWindows().at(0);
  // The first title has to be there before the file changes; otherwise the first load could
  // already pick up the second version.
  QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("first"), kTimeout);

  writePage(path, QStringLiteral("second"));
  ServerCommands::TestOnBrowser(m_editor, saver());
  // Polls the pointer from the first call: the new title must appear in that same window, and the
  // count below rules out a second one.
  QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("second"), kTimeout);
  QCOMPARE(previewWindows().size(), 1);
  QCOMPARE(m_messages.size(), 1); // asked only while the server was stopped
}

void TestTestOnBrowser::closedWindow_isOpenedAgain()
{
  openEditor(writePage(m_dir.filePath(QStringLiteral("again.html")), QStringLiteral("again")));
  ServerCommands::TestOnBrowser(m_editor, saver());
  QTRY_COMPARE_WITH_TIMEOUT(previewWindows().size(), 1, kTimeout);
  // A QPointer becomes null when the window is deleted, so the wait below can watch for the
  // deletion without touching a dead object.
  QPointer<CPreviewWindow> first = previewWindows().at(0);
  QTRY_COMPARE_WITH_TIMEOUT(first->windowTitle(), QStringLiteral("again"), kTimeout);

  first->close(); // deletes itself
  QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), kTimeout);
  // The page may learn of the closing later than the widget is gone. The second call waits until
  // the script sees it, so that it starts from a window known to be closed.
  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::evalIn(m_editor, QStringLiteral("logWindow.closed")).toBool(), true, kTimeout);

  ServerCommands::TestOnBrowser(m_editor, saver());
  QTRY_COMPARE_WITH_TIMEOUT(previewWindows().size(), 1, kTimeout);
  QTRY_COMPARE_WITH_TIMEOUT(previewWindows().at(0)->windowTitle(), QStringLiteral("again"), kTimeout);
}

void TestTestOnBrowser::portSettingNotFourDigits_noNavigation()
{
  openEditor(writePage(m_dir.filePath(QStringLiteral("port.html")), QStringLiteral("port")));
  // Started directly on the manager, so the command finds a running server and has no reason to
  // ask. The port message is then the only one expected.
  QVERIFY(m_manager->StartServer(m_dir.path()));
  // Changed while the server runs: the URL would be built with the new value.
  AppSettings().setListeningPort(80);

  ServerCommands::TestOnBrowser(m_editor, saver());
  QCOMPARE(m_messages, QStringList{QStringLiteral("The server listening port is incorrect!")});
  // The window is opened before the port is read, but never pointed anywhere.
  QCOMPARE(ZarnikTest::evalIn(m_editor, QStringLiteral("typeof logWindow")).toString(), QStringLiteral("object"));
  QTRY_COMPARE_WITH_TIMEOUT(previewWindows().size(), 1, kTimeout);
  // Lets queued events run once, so that a navigation already under way could show up in the URL.
  QTest::qWait(0);
  const QUrl url = previewWindows().at(0)->view()->url();
  // A window that was never sent anywhere may report either no URL or an about: page; both count
  // as not navigated.
  QVERIFY2(url.isEmpty() || url.scheme() == QLatin1String("about"), qPrintable(url.toString()));
}

void TestTestOnBrowser::saveFails_doesNothing()
{
  openEditor(writePage(m_dir.filePath(QStringLiteral("unsaved.html")), QStringLiteral("unsaved")));
  m_saveFails = true;

  ServerCommands::TestOnBrowser(m_editor, saver());
  ServerCommands::Start(saver());
  QCOMPARE(m_saves, 2);
  // The save comes before the question, so a failed save ends both commands without a message even
  // though the server is stopped.
  QVERIFY(m_messages.isEmpty());
  QVERIFY(!m_manager->serverRunning());
  QCOMPARE(ZarnikTest::evalIn(m_editor, QStringLiteral("typeof logWindow")).toString(), QStringLiteral("undefined"));
}

void TestTestOnBrowser::startAndStopCommands_followServerState()
{
  // No file is written and no editor opened: Start needs only the path, whose folder becomes the
  // root.
  m_path = m_dir.filePath(QStringLiteral("doc.php"));
  QVERIFY(ServerCommands::IsStartEnabled());
  QVERIFY(!ServerCommands::IsStopEnabled());

  ServerCommands::Start(saver());
  QCOMPARE(m_saves, 1);
  QVERIFY(m_manager->serverRunning());
  QVERIFY(!ServerCommands::IsStartEnabled());
  QVERIFY(ServerCommands::IsStopEnabled());
  // Index 1 is the second console text, after the address line. value() returns an empty string
  // when the entry is absent, so the comparison fails instead of asserting.
  QCOMPARE(m_console.texts().value(1), QStringLiteral("The root document location is '") + m_dir.path() +
                                       QStringLiteral("'\n"));

  ServerCommands::Stop();
  QVERIFY(!m_manager->serverRunning());
  // The stop ends in the background; Start waits for it.
  QVERIFY(!ServerCommands::IsStopEnabled());
  // Until the background stop has ended, neither command is enabled, although serverRunning() is
  // already false. Hence the polling here.
  QTRY_VERIFY_WITH_TIMEOUT(ServerCommands::IsStartEnabled(), kTimeout);
  QVERIFY(!ServerCommands::IsStopEnabled());
  QCOMPARE(m_console.texts().value(2), QStringLiteral("Server stopped\n"));
  QVERIFY(m_messages.isEmpty());
}

void TestTestOnBrowser::previewWindow_historyAndReloadKeys()
{
  writePage(m_dir.filePath(QStringLiteral("a.html")), QStringLiteral("page a"));
  const QString b = writePage(m_dir.filePath(QStringLiteral("b.html")), QStringLiteral("page b"));
  QVERIFY(m_manager->StartServer(m_dir.path()));
  QWebEngineProfile profile;
  CPreviewWindow::openWindow(&profile);
  QCOMPARE(previewWindows().size(), 1);
  CPreviewWindow *window = previewWindows().at(0);
  // The keys sent below act through the window, which must be active to receive shortcuts.
  QVERIFY(QTest::qWaitForWindowActive(window));
  const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(m_port);

  window->view()->load(QUrl(base + QStringLiteral("a.html")));
  // Waiting for each title makes sure that page a is in the history before page b is loaded, which
  // Alt+Left then relies on.
  QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("page a"), kTimeout);
  window->view()->load(QUrl(base + QStringLiteral("b.html")));
  QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("page b"), kTimeout);

  QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
  QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("page a"), kTimeout);
  QTest::keyClick(window, Qt::Key_Right, Qt::AltModifier);
  QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("page b"), kTimeout);
  // Same path, new title: only a real reload can bring it into the window.
  writePage(b, QStringLiteral("page b, changed"));
  QTest::keyClick(window, Qt::Key_F5);
  QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("page b, changed"), kTimeout);

  delete window; // before the profile it uses
}

void TestTestOnBrowser::viewCommands_saveAndRouteToServer()
{
  CommandRegistry registry;
  CZarnikEditView *active = nullptr;
  // The callback captures the variable by reference and is asked again later, so assigning the
  // view below enables the commands without installing them again.
  ServerCommands::installHandlers(registry, [&active] { return active; });
  const QString path = writePage(m_dir.filePath(QStringLiteral("routed.html")), QStringLiteral("on disk"));
  // The view is built on a raw pointer to the document, so the document is created first and
  // released last.
  auto document = std::make_unique<CZarnikEditDoc>();
  auto view = std::make_unique<CZarnikEditView>(document.get());
  view->GetEditor()->setWindowFactory(&CPreviewWindow::openWindow);
  view->resize(800, 600);
  QVERIFY(document->OnOpenDocument(path));
  view->show();
  QVERIFY(ZarnikTest::waitFor([&] { return view->GetEditor()->isLoaded(); }, kTimeout));
  // Without an active view the commands are disabled.
  for (int id : {int(CommandId::ServerStart), int(CommandId::ServerStop), int(CommandId::TestOnBrowser)})
    QVERIFY(!registry.isEnabled(id));
  active = view.get();

  QVERIFY(registry.isEnabled(CommandId::ServerStart));
  QVERIFY(!registry.isEnabled(CommandId::ServerStop));
  QVERIFY(registry.run(CommandId::ServerStart));
  // Here the real view does the saving, which need not be finished when run() returns, unlike with
  // saver().
  QTRY_VERIFY_WITH_TIMEOUT(m_manager->serverRunning(), kTimeout); // once saved
  QCOMPARE(m_console.texts().value(1), QStringLiteral("The root document location is '") + m_dir.path() +
                                       QStringLiteral("'\n"));
  QVERIFY(!registry.isEnabled(CommandId::ServerStart));
  QVERIFY(registry.isEnabled(CommandId::ServerStop));

  // Test on Browser saves the page's text before the preview loads the file.
  view->GetEditor()->SetText(QStringLiteral("<html><head><title>edited</title></head></html>"));
  QVERIFY(registry.run(CommandId::TestOnBrowser));
  QVERIFY(m_messages.isEmpty()); // the server already runs
  QTRY_COMPARE_WITH_TIMEOUT(previewWindows().size(), 1, kTimeout);
  QTRY_COMPARE_WITH_TIMEOUT(previewWindows().at(0)->windowTitle(), QStringLiteral("edited"), kTimeout);

  QVERIFY(registry.run(CommandId::ServerStop));
  QVERIFY(!m_manager->serverRunning());
  QTRY_VERIFY_WITH_TIMEOUT(registry.isEnabled(CommandId::ServerStart), kTimeout);
  QVERIFY(!registry.isEnabled(CommandId::ServerStop));

  // The windows go before the view whose page opened them, in the same order as in cleanup().
  for (CPreviewWindow *window : previewWindows())
    delete window;
  view.reset();
  document.reset();
}

ZARNIK_TEST_MAIN(TestTestOnBrowser)
#include "tst_testonbrowser.moc"
