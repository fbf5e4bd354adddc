// ctest-labels: web
// The application object itself (not a plain QApplication): posted thread
// messages with and without a main window, the extension messages, the file
// change offer, start-up without a session and the session restored at the
// next start.

#include "common/apptest.h"
#include "common/recordingconsole.h"

#include "core/commandids.h"
#include "app/zarnikeditapp.h"
#include "core/appevents.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "core/console.h"
#include "shell/childframe.h"
#include "shell/docmanager.h"
#include "shell/mainframe.h"
#include "ui/messagebox.h"

#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {
using ZarnikTest::writeFile;

int g_deleted = 0;

// Counts its own deletion, so a test sees that Qt freed it with its text.
class CountedTextEvent : public AppTextEvent
{
public:
  using AppTextEvent::AppTextEvent;
  ~CountedTextEvent() override { ++g_deleted; }
};

class CountedCompletedEvent : public ShellCompletedEvent
{
public:
  using ShellCompletedEvent::ShellCompletedEvent;
  ~CountedCompletedEvent() override { ++g_deleted; }
};

int defaultResponder(const QString &)
{
  return AppMessageOk;
}

QStringList openTitles(CDocManagerEx *manager)
{
  QStringList titles;
  for (QObject *d : manager->documents())
    titles.append(qobject_cast<CZarnikEditDoc *>(d)->title());
  return titles;
}

} // namespace

class TestApp : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void postedEvents_withoutWindow_areDeletedUnread();
  void startUp_withoutSession_opensSource1();
  void shellOutput_reachesConsoleWhileWindowExists();
  void pluginMessages_setAndAppendDocumentText();
  void fileChanged_offersReloadBySameFile();
  void session_restoredAtNextStart();

private:
  CZarnikEditApp *app() const { return CZarnikEditApp::instance(); }
  QTemporaryDir m_dir;
};

void TestApp::initTestCase()
{
  QVERIFY(app());
  app()->setQuitOnLastWindowClosed(false);
  QVERIFY(m_dir.isValid());
  // The test program has no runtime configuration beside it; the lookup's
  // message must not wait for a user.
  SetAppMessageResponder(defaultResponder);
}

void TestApp::postedEvents_withoutWindow_areDeletedUnread()
{
  QVERIFY(!app()->mainFrame());
  g_deleted = 0;
  QCoreApplication::postEvent(app(), new CountedTextEvent(MSG_SHELL_OUTPUT, QStringLiteral("late output"), 1));
  QCoreApplication::postEvent(app(), new CountedCompletedEvent(3, 0));
  QCoreApplication::postEvent(app(), new CountedTextEvent(MSG_FILE_CHANGED, m_dir.filePath(QStringLiteral("x"))));
  QCoreApplication::postEvent(app(), new CountedTextEvent(MSG_PLUGIN_SET_TEXT, QStringLiteral("t"), 999));
  QCoreApplication::postEvent(app(), new CountedTextEvent(MSG_PLUGIN_APPEND_TEXT, QStringLiteral("t"), 999));
  QCoreApplication::sendPostedEvents(app());
  QCOMPARE(g_deleted, 5);
}

void TestApp::startUp_withoutSession_opensSource1()
{
  QVERIFY(app()->InitInstance({}));
  CMainFrame *frame = app()->mainFrame();
  QVERIFY(frame);
  QVERIFY(frame->isVisible());
  QCOMPARE(openTitles(app()->docManager()), QStringList{QStringLiteral("Source1")});
  QCOMPARE(frame->currentMenuId(), 130);
  QCOMPARE(frame->windowTitle(), QStringLiteral("Source1 - Zarnik"));
}

void TestApp::shellOutput_reachesConsoleWhileWindowExists()
{
  ConsoleSink *console = RegisteredConsoleSink();
  QVERIFY(console); // the output pane's console
  ZarnikTest::RecordingConsole sink;
  g_deleted = 0;
  QCoreApplication::postEvent(app(), new CountedTextEvent(MSG_SHELL_OUTPUT, QStringLiteral("hello\n"), 2));
  QCoreApplication::sendPostedEvents(app());
  RegisterConsoleSink(console);
  QCOMPARE(sink.chunks.size(), 1);
  QCOMPARE(sink.chunks.first().text, QStringLiteral("hello\n"));
  QCOMPARE(sink.chunks.first().colour, 2);
  QCOMPARE(g_deleted, 1);
}

void TestApp::pluginMessages_setAndAppendDocumentText()
{
  const QString path = writeFile(m_dir, QStringLiteral("plugin.txt"), "first\n");
  auto *doc = qobject_cast<CZarnikEditDoc *>(app()->OpenDocumentFile(path));
  QVERIFY(doc);
  CCodeEditor *editor = doc->editor();
  QVERIFY(ZarnikTest::waitFor([&] { return editor->isLoaded(); }, 30000));

  QCoreApplication::postEvent(app(), new AppTextEvent(MSG_PLUGIN_SET_TEXT, QStringLiteral("alpha"), doc->GetUniqueDocId()));
  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(editor), QStringLiteral("alpha"), 10000);
  QCoreApplication::postEvent(app(), new AppTextEvent(MSG_PLUGIN_APPEND_TEXT, QStringLiteral("beta"), doc->GetUniqueDocId()));
  QTRY_VERIFY_WITH_TIMEOUT(ZarnikTest::pageText(editor).endsWith(QStringLiteral("beta")), 10000);
  QVERIFY(ZarnikTest::pageText(editor).startsWith(QStringLiteral("alpha")));
}

void TestApp::fileChanged_offersReloadBySameFile()
{
  const QString path = writeFile(m_dir, QStringLiteral("watched.txt"), "v1\n");
  const QString link = m_dir.filePath(QStringLiteral("link-to-watched.txt"));
  QVERIFY(QFile::link(path, link));
  auto *doc = qobject_cast<CZarnikEditDoc *>(app()->OpenDocumentFile(path));
  QVERIFY(doc);
  QVERIFY(ZarnikTest::waitFor([&] { return doc->editor()->isLoaded(); }, 30000));

  QStringList asked;
  SetAppMessageResponder([&](const QString &text) {
    asked.append(text);
    return int(AppMessageOk);
  });
  // Another spelling of the same file (a link) still matches; the reload
  // brings the new content.
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write("v2\n");
  f.close();
  QCoreApplication::postEvent(app(), new AppTextEvent(MSG_FILE_CHANGED, link));
  QTRY_COMPARE(asked.size(), 1);
  QCOMPARE(asked.first(), QStringLiteral("The file ") + path
                            + QStringLiteral(" has been changed externally. Do you need to load modified version?"));
  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(doc->editor()), QStringLiteral("v2\n"), 10000);

  // The application's own save: the monitor asks to ignore this one change.
  // Each skipped notification is followed by one that asks, so the count
  // shows that exactly the skipped ones asked nothing.
  bool ignoreNext = true;
  app()->setIgnoreNextChangeHook([&](const QString &) { return std::exchange(ignoreNext, false); });
  QCoreApplication::postEvent(app(), new AppTextEvent(MSG_FILE_CHANGED, path));
  QCoreApplication::postEvent(app(), new AppTextEvent(MSG_FILE_CHANGED, path));
  QTRY_COMPARE(asked.size(), 2);
  // An unrelated file asks nothing.
  QCoreApplication::postEvent(app(), new AppTextEvent(MSG_FILE_CHANGED, writeFile(m_dir, QStringLiteral("other"), "o")));
  QCoreApplication::postEvent(app(), new AppTextEvent(MSG_FILE_CHANGED, path));
  // Taken in order: once the last one asked, the unrelated one had its turn.
  QTRY_COMPARE(asked.size(), 3);
  app()->setIgnoreNextChangeHook({});
  SetAppMessageResponder(defaultResponder);
}

void TestApp::session_restoredAtNextStart()
{
  CDocManagerEx *manager = app()->docManager();
  // Only documents with a file come back; start from those two.
  const QString one = writeFile(m_dir, QStringLiteral("one.js"), "var one;\n");
  const QString two = writeFile(m_dir, QStringLiteral("two.css"), "a{}\n");
  manager->CloseAllDocuments();
  QTRY_COMPARE(manager->documentCount(), 0);
  QVERIFY(app()->OpenDocumentFile(one));
  QVERIFY(app()->OpenDocumentFile(two));
  app()->mainFrame()->ActivateFrameOf(manager->frameOf(manager->documents().first()));

  QVERIFY(app()->mainFrame()->close());
  QTRY_COMPARE(manager->documentCount(), 0);
  delete app()->mainFrame();

  // The next start without a file restores both, the active one in front.
  QVERIFY(app()->InitInstance({}));
  QCOMPARE(openTitles(manager), (QStringList{QStringLiteral("one.js"), QStringLiteral("two.css")}));
  CZarnikEditView *active = app()->mainFrame()->GetActiveEditorView();
  QVERIFY(active);
  QCOMPARE(active->document()->pathName(), one);
}

ZARNIK_APP_TEST_MAIN(TestApp)
#include "tst_app.moc"
