// ctest-labels: web x11
// The keyboard focus as the composed program moves it on X11: the active
// document's page has it after a document is opened in any of the ways a
// user opens one and after a tab switch; a pane the user clicked keeps it;
// re-activating the window gives it back to the widget that had it.

#include "common/apptest.h"

#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "filebrowser/filebrowserdockpane.h"
#include "filebrowser/filebrowseroptionwnd.h"
#include "filebrowser/filetreewnd.h"
#include "search/findall.h"
#include "shell/childframe.h"
#include "shell/docmanager.h"
#include "shell/mainframe.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

bool focusIsIn(QWidget *widget)
{
  QWidget *focus = QApplication::focusWidget();
  return focus && widget && (focus == widget || widget->isAncestorOf(focus));
}

} // namespace

class TestFocus : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanup();
  void opening_focusesThePage_data();
  void opening_focusesThePage();
  void tabSwitch_focusesTheNewPage();
  void clickedPane_keepsFocus_andGetsItBackOnReactivation();
  void reactivation_restoresThePage();

private:
  CZarnikEditDoc *openLoaded(const QString &name);
  // Another window takes the activation, then the frame gets it back.
  void leaveAndComeBack();

  QTemporaryDir m_dir;
  CMainFrame *m_frame = nullptr;
  CDocManagerEx *m_manager = nullptr;
};

void TestFocus::initTestCase()
{
  QVERIFY(CZarnikEditApp::instance()->InitInstance({}));
  m_frame = CZarnikEditApp::instance()->mainFrame();
  m_manager = CZarnikEditApp::instance()->docManager();
  QVERIFY(QTest::qWaitForWindowActive(m_frame));
  // The new document's page comes after the window was shown: the window is
  // not made again for it, and keeps the keyboard.
  const WId window = m_frame->winId();
  const QList<CCodeEditor *> editors = m_frame->findChildren<CCodeEditor *>();
  QCOMPARE(editors.size(), 1);
  QVERIFY(ZarnikTest::waitFor([&] { return editors.first()->isLoaded(); }, 30000));
  QCOMPARE(m_frame->winId(), window);
  QVERIFY(m_frame->isActiveWindow());
  cleanup();
}

void TestFocus::cleanup()
{
  m_manager->CloseAllDocuments();
  QTRY_VERIFY(m_frame->childFrames().isEmpty());
}

CZarnikEditDoc *TestFocus::openLoaded(const QString &name)
{
  const QString path = ZarnikTest::writeFile(m_dir, name, "var x = 1;\n");
  auto *doc = qobject_cast<CZarnikEditDoc *>(m_manager->OpenPathInEditor(path));
  if (!doc || !ZarnikTest::waitFor([&] { return doc->editor()->isLoaded(); }, 30000))
    return nullptr;
  return doc;
}

void TestFocus::leaveAndComeBack()
{
  QWidget other;
  other.setWindowTitle(QStringLiteral("other"));
  other.resize(200, 100);
  other.show();
  other.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&other));
  QVERIFY(!m_frame->isActiveWindow());
  other.hide();
  m_frame->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_frame));
}

void TestFocus::opening_focusesThePage_data()
{
  QTest::addColumn<QString>("how");
  QTest::newRow("open dialog") << "manager";
  QTest::newRow("file browser") << "browser";
  QTest::newRow("find results") << "results";
  QTest::newRow("second instance") << "instance";
}

void TestFocus::opening_focusesThePage()
{
  QFETCH(QString, how);
  // Something else has the focus first: the file browser's filter box.
  CZarnikEditDoc *other = openLoaded(QStringLiteral("other.js"));
  QVERIFY(other);
  QLineEdit *filter = m_frame->fileBrowserPane()->filterBar()->filterEdit();
  QVERIFY(filter);
  filter->setFocus(Qt::MouseFocusReason);
  QTRY_VERIFY(filter->hasFocus());

  const QString path = ZarnikTest::writeFile(m_dir, how + QStringLiteral(".js"), "var y;\n");
  CZarnikEditDoc *doc = nullptr;
  if (how == QLatin1String("manager")) {
    doc = qobject_cast<CZarnikEditDoc *>(m_manager->OpenDocumentFile(path));
  } else if (how == QLatin1String("browser")) {
    CFileTreeWnd *tree = m_frame->fileBrowserPane()->tree();
    QVERIFY(tree->LoadTree(m_dir.path()));
    QTRY_VERIFY(!tree->isBusy());
    QTreeWidgetItem *item = tree->childNamed(tree->topLevelItem(0), how + QStringLiteral(".js"));
    QVERIFY(item);
    tree->topLevelItem(0)->setExpanded(true);
    tree->scrollToItem(item);
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTRY_VERIFY(m_manager->documentCount() == 2);
    doc = qobject_cast<CZarnikEditDoc *>(m_manager->documents().last());
  } else if (how == QLatin1String("results")) {
    // A result row of a document that is open but not in front.
    doc = qobject_cast<CZarnikEditDoc *>(m_manager->OpenDocumentFile(path));
    QVERIFY(doc);
    m_frame->ActivateFrameOf(m_manager->frameOf(other));
    filter->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(filter->hasFocus());
    CFindAll::instance()->GoToResult(doc->GetUniqueDocId(), 1, 0);
  } else {
    m_frame->OnOpenFromOtherInstance(path);
    doc = qobject_cast<CZarnikEditDoc *>(m_manager->documents().last());
  }
  QVERIFY(doc);
  QCOMPARE(m_frame->GetActiveEditorView(), doc->view());
  QVERIFY(ZarnikTest::waitFor([&] { return doc->editor()->isLoaded(); }, 30000));
  QTRY_VERIFY_WITH_TIMEOUT(focusIsIn(doc->view()), 5000);
}

void TestFocus::tabSwitch_focusesTheNewPage()
{
  CZarnikEditDoc *a = openLoaded(QStringLiteral("a.js"));
  CZarnikEditDoc *b = openLoaded(QStringLiteral("b.js"));
  QVERIFY(a && b);
  QTRY_VERIFY(focusIsIn(b->view()));
  QTabWidget *tabs = m_frame->tabWidget();
  tabs->setCurrentIndex(tabs->indexOf(m_manager->frameOf(a)));
  QTRY_VERIFY(focusIsIn(a->view()));
  // Typing now lands in the page in front.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("qq"));
  QTRY_VERIFY_WITH_TIMEOUT(ZarnikTest::pageText(a->editor()).contains(QStringLiteral("qq")), 10000);
  QVERIFY(!ZarnikTest::pageText(b->editor()).contains(QStringLiteral("qq")));
}

void TestFocus::clickedPane_keepsFocus_andGetsItBackOnReactivation()
{
  CZarnikEditDoc *doc = openLoaded(QStringLiteral("pane.js"));
  QVERIFY(doc);
  QTRY_VERIFY(focusIsIn(doc->view()));
  QLineEdit *filter = m_frame->fileBrowserPane()->filterBar()->filterEdit();
  QTest::mouseClick(filter, Qt::LeftButton);
  QTRY_VERIFY(filter->hasFocus());
  // The status timer and the page's own state changes take nothing away.
  doc->editor()->PostScript(QStringLiteral("editor.insert('z')"));
  m_frame->OnStatusTimer();
  QTRY_VERIFY_WITH_TIMEOUT(ZarnikTest::pageText(doc->editor()).contains(QLatin1Char('z')), 10000);
  QVERIFY(filter->hasFocus());

  leaveAndComeBack();
  QTRY_VERIFY(filter->hasFocus());
}

void TestFocus::reactivation_restoresThePage()
{
  CZarnikEditDoc *doc = openLoaded(QStringLiteral("back.js"));
  QVERIFY(doc);
  QTRY_VERIFY(focusIsIn(doc->view()));
  leaveAndComeBack();
  QTRY_VERIFY(focusIsIn(doc->view()));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ww"));
  QTRY_VERIFY_WITH_TIMEOUT(ZarnikTest::pageText(doc->editor()).contains(QStringLiteral("ww")), 10000);
}

ZARNIK_APP_TEST_MAIN(TestFocus)
#include "tst_focus.moc"
