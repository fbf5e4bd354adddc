// ctest-labels: web x11
// Accelerators typed into the editor page reach the active view's commands:
// the page's focus widget gets the keys, as with a real keyboard on X11.

#include "common/apptest.h"

#include "core/commandids.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "shell/childframe.h"
#include "shell/docmanager.h"
#include "shell/mainframe.h"

#include <QFile>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>

class TestMainFrameKeys : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void acceleratorInPage_reachesView_data();
  void acceleratorInPage_reachesView();
  void plainKeys_stayInPage();
  void documentKeys_inPage_goRoundTheGroup();

private:
  QWidget *pageFocusWidget();

  QTemporaryDir m_dir;
  CMainFrame *m_frame = nullptr;
  CZarnikEditDoc *m_doc = nullptr;
  QList<int> m_ran;
};

void TestMainFrameKeys::initTestCase()
{
  QFile f(m_dir.filePath(QStringLiteral("keys.js")));
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write("var a = 1;\n");
  f.close();
  CZarnikEditApp *app = CZarnikEditApp::instance();
  // The file has to be on disk and closed by now, because it is opened as a start argument and the
  // active view's document is taken from it below.
  QVERIFY(app->InitInstance({f.fileName()}));
  m_frame = app->mainFrame();
  m_frame->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_frame));
  m_doc = m_frame->GetActiveEditorView()->document();
  QVERIFY(m_doc);
  // The document exists before its page does; keys sent before the page has loaded could be lost.
  QVERIFY(ZarnikTest::waitFor([&] { return m_doc->editor()->isLoaded(); }, 30000));

  // The commands themselves are tested elsewhere; here only that the key
  // reaches the command registry.
  for (int id : {int(CommandId::Run), int(CommandId::TestOnBrowser), int(CommandId::SaveAll),
                 int(CommandId::FindNext)})
    app->commands().add(id, {[this](int ran) { m_ran.append(ran); }, {}, {}});
}

QWidget *TestMainFrameKeys::pageFocusWidget()
{
  CCodeEditor *editor = m_doc->editor();
  editor->setFocus();
  // The proxy, where there is one, is the widget that takes the keys; without one the editor
  // itself is used.
  QWidget *proxy = editor->focusProxy() ? editor->focusProxy() : editor;
  proxy->setFocus();
  // Null after five seconds without focus, so callers must check the result before sending keys.
  return QTest::qWaitFor([&] { return proxy->hasFocus(); }, 5000) ? proxy : nullptr;
}

void TestMainFrameKeys::acceleratorInPage_reachesView_data()
{
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<int>("id");
  QTest::newRow("Ctrl+Shift+R run") << int(Qt::Key_R) << int(Qt::ControlModifier | Qt::ShiftModifier) << int(CommandId::Run);
  QTest::newRow("Ctrl+R test on browser") << int(Qt::Key_R) << int(Qt::ControlModifier) << int(CommandId::TestOnBrowser);
  QTest::newRow("Ctrl+K find next") << int(Qt::Key_K) << int(Qt::ControlModifier) << int(CommandId::FindNext);
  QTest::newRow("Ctrl+Shift+S save all") << int(Qt::Key_S) << int(Qt::ControlModifier | Qt::ShiftModifier) << int(CommandId::SaveAll);
}

void TestMainFrameKeys::acceleratorInPage_reachesView()
{
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(int, id);
  QWidget *target = pageFocusWidget();
  QVERIFY(target);
  m_ran.clear();
  QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  // The whole list is compared, so a wrong command fails as well as a missing one: Ctrl+R must
  // give exactly the TestOnBrowser id, not the Run id that the same key gives with Shift.
  QTRY_COMPARE_WITH_TIMEOUT(m_ran, QList<int>{id}, 5000);
}

void TestMainFrameKeys::plainKeys_stayInPage()
{
  QWidget *target = pageFocusWidget();
  QVERIFY(target);
  m_ran.clear();
  QTest::keyClicks(target, QStringLiteral("zz"));
  QTRY_VERIFY_WITH_TIMEOUT(ZarnikTest::pageText(m_doc->editor()).contains(QStringLiteral("zz")), 10000);
  // Checked only after the letters show up in the page, when the keys have surely been handled.
  QVERIFY(m_ran.isEmpty());
}

// Ctrl+PgDn and Ctrl+PgUp typed into a page go round the tabs of its group,
// wrapping; with Shift they carry the tab along. The page keeps the keys it
// would otherwise get.
void TestMainFrameKeys::documentKeys_inPage_goRoundTheGroup()
{
  CDocManagerEx *manager = CZarnikEditApp::instance()->docManager();
  QList<CZarnikEditDoc *> docs{m_doc};
  for (const char *name : {"second.js", "third.js"}) {
    const QString path = ZarnikTest::writeFile(m_dir, QString::fromLatin1(name), "var b = 2;\n");
    auto *doc = qobject_cast<CZarnikEditDoc *>(manager->OpenDocumentFile(path));
    QVERIFY(doc);
    QVERIFY(ZarnikTest::waitFor([&] { return doc->editor()->isLoaded(); }, 30000));
    docs.append(doc);
  }
  QTabWidget *group = m_frame->activeTabGroup();
  QCOMPARE(group->count(), 3);
  const auto activeDoc = [&] {
    CZarnikEditView *view = m_frame->GetActiveEditorView();
    return view ? view->document() : nullptr;
  };
  // Typed where the keyboard is: the active document's page.
  const auto type = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
    m_doc = activeDoc();
    QWidget *target = pageFocusWidget();
    QVERIFY(target);
    QTest::keyClick(target, key, modifiers);
  };
  QCOMPARE(activeDoc(), docs.at(2));

  type(Qt::Key_PageDown, Qt::ControlModifier); // from the last round to the first
  QTRY_COMPARE_WITH_TIMEOUT(activeDoc(), docs.at(0), 5000);
  type(Qt::Key_PageDown, Qt::ControlModifier);
  QTRY_COMPARE_WITH_TIMEOUT(activeDoc(), docs.at(1), 5000);
  type(Qt::Key_PageUp, Qt::ControlModifier);
  QTRY_COMPARE_WITH_TIMEOUT(activeDoc(), docs.at(0), 5000);
  type(Qt::Key_PageUp, Qt::ControlModifier); // and back round to the last
  QTRY_COMPARE_WITH_TIMEOUT(activeDoc(), docs.at(2), 5000);
  // The new document has the keyboard.
  QTRY_VERIFY_WITH_TIMEOUT(docs.at(2)->editor()->isAncestorOf(QApplication::focusWidget())
                             || docs.at(2)->editor()->hasFocus(), 5000);

  // Shift carries the tab: the last one one place left, then stopped at the start.
  const auto tabOrder = [&] {
    QList<CZarnikEditDoc *> order;
    for (int i = 0; i < group->count(); ++i)
      order.append(qobject_cast<CZarnikEditDoc *>(qobject_cast<CChildFrame *>(group->widget(i))->document()));
    return order;
  };
  type(Qt::Key_PageUp, Qt::ControlModifier | Qt::ShiftModifier);
  QTRY_COMPARE_WITH_TIMEOUT(tabOrder(), (QList<CZarnikEditDoc *>{docs.at(0), docs.at(2), docs.at(1)}), 5000);
  type(Qt::Key_PageUp, Qt::ControlModifier | Qt::ShiftModifier);
  type(Qt::Key_PageUp, Qt::ControlModifier | Qt::ShiftModifier);
  QTRY_COMPARE_WITH_TIMEOUT(tabOrder(), (QList<CZarnikEditDoc *>{docs.at(2), docs.at(0), docs.at(1)}), 5000);
  QCOMPARE(activeDoc(), docs.at(2));
  type(Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
  QTRY_COMPARE_WITH_TIMEOUT(tabOrder(), (QList<CZarnikEditDoc *>{docs.at(0), docs.at(2), docs.at(1)}), 5000);

  // The Window menu offers the two with their keys.
  QStringList window;
  for (QMenu *menu : m_frame->menus(130)) {
    if (menu->title() == QStringLiteral("Window")) {
      for (QAction *a : menu->actions())
        window.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    }
  }
  QCOMPARE(window, (QStringList{"New Window", "-", "Next Document\tCtrl+PgDn", "Previous Document\tCtrl+PgUp",
                                "-", "&Windows..."}));
}

ZARNIK_APP_TEST_MAIN(TestMainFrameKeys)
#include "tst_mainframe_keys.moc"
