// ctest-labels: web
// The main window's panes auto-hide as the program wires them: Option Window
// toggles the options pane between pinned and its edge tab, File Browser
// brings an auto-hidden pane out with the keyboard and a click into the
// document sends it back, and the window layout keeps which panes
// auto-hide.

#include "common/apptest.h"

#include "core/commandids.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "filebrowser/filebrowserdockpane.h"
#include "filebrowser/filetreewnd.h"
#include "shell/autohidebar.h"
#include "shell/autohidepanel.h"
#include "shell/autohidepanes.h"
#include "shell/mainframe.h"

#include <QDockWidget>
#include <QTemporaryDir>

class TestAutoHide : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void optionWindow_togglesPinnedAndAutoHidden();
  void fileBrowser_slidesOut_clickIntoDocumentSendsItBack();
  void windowLayout_keepsAutoHiddenPanes();

private:
  QWidget *pageFocusWidget();

  QTemporaryDir m_dir;
  CMainFrame *m_frame = nullptr;
  CAutoHidePanes *m_panes = nullptr;
  CZarnikEditDoc *m_doc = nullptr;
};

void TestAutoHide::initTestCase()
{
  const QString path = ZarnikTest::writeFile(m_dir, QStringLiteral("page.js"), "var a = 1;\n");
  CZarnikEditApp *app = CZarnikEditApp::instance();
  QVERIFY(app->InitInstance({path}));
  m_frame = app->mainFrame();
  m_frame->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_frame));
  m_panes = m_frame->autoHidePanes();
  QVERIFY(m_panes);
  m_doc = m_frame->GetActiveEditorView()->document();
  QVERIFY(ZarnikTest::waitFor([&] { return m_doc->editor()->isLoaded(); }, 30000));
}

QWidget *TestAutoHide::pageFocusWidget()
{
  CCodeEditor *editor = m_doc->editor();
  return editor->focusProxy() ? editor->focusProxy() : editor;
}

void TestAutoHide::optionWindow_togglesPinnedAndAutoHidden()
{
  QDockWidget *options = m_frame->optionsPane();
  QVERIFY(options->isVisible());
  QVERIFY(m_frame->OnCommand(CommandId::OptionWindow));
  QVERIFY(m_panes->isAutoHidden(options));
  QVERIFY(!options->isVisible());
  QVERIFY(m_panes->bar(Qt::RightDockWidgetArea)->isVisible());
  QCOMPARE(m_panes->tabOf(options)->text(), QStringLiteral("Options"));
  QVERIFY(m_frame->OnCommand(CommandId::OptionWindow));
  QVERIFY(!m_panes->isAutoHidden(options));
  QVERIFY(options->isVisible());
  QVERIFY(!m_panes->bar(Qt::RightDockWidgetArea)->isVisible());
}

void TestAutoHide::fileBrowser_slidesOut_clickIntoDocumentSendsItBack()
{
  CFileBrowserDockPane *browser = m_frame->fileBrowserPane();
  m_panes->setAutoHide(browser, true);
  QVERIFY(m_panes->bar(Qt::LeftDockWidgetArea)->isVisible());
  QVERIFY(m_frame->OnCommand(CommandId::FileBrowser));
  QCOMPARE(m_panes->slidOut(), browser);
  QTRY_VERIFY(m_panes->panel()->isOut());
  // Over the document, with the keyboard.
  QVERIFY(m_panes->panel()->geometry().intersects(m_frame->centralWidget()->geometry()));
  QTRY_VERIFY(m_panes->panel()->isAncestorOf(QApplication::focusWidget()));

  // A click into the page takes the keyboard there and sends the pane back.
  QWidget *page = pageFocusWidget();
  page->setFocus(Qt::MouseFocusReason);
  QTRY_VERIFY(!m_panes->slidOut());
  QVERIFY(page->hasFocus());
  QVERIFY(m_panes->isAutoHidden(browser));
  m_panes->setAutoHide(browser, false);
  QVERIFY(browser->isVisible());
  QVERIFY(browser->tree()->isVisible());
}

void TestAutoHide::windowLayout_keepsAutoHiddenPanes()
{
  QDockWidget *output = m_frame->outputPane();
  QDockWidget *options = m_frame->optionsPane();
  m_panes->setAutoHide(output, true);
  m_panes->setAutoHide(options, true);
  m_frame->SaveWindowLayout();
  m_panes->setAutoHide(output, false);
  m_panes->setAutoHide(options, false);
  QVERIFY(output->isVisible() && options->isVisible());

  // Also when files are asked for on the command line: the panes come back
  // as they were, only the documents are not reopened.
  const int documents = int(m_frame->childFrames().size());
  QVERIFY(!m_frame->RestoreWindowLayout(false));
  QCOMPARE(int(m_frame->childFrames().size()), documents);
  QVERIFY(m_panes->isAutoHidden(output));
  QVERIFY(m_panes->isAutoHidden(options));
  QVERIFY(!m_panes->isAutoHidden(m_frame->fileBrowserPane()));
  QVERIFY(m_panes->bar(Qt::BottomDockWidgetArea)->isVisible());
  QVERIFY(m_panes->bar(Qt::RightDockWidgetArea)->isVisible());
  QVERIFY(!m_panes->bar(Qt::LeftDockWidgetArea)->isVisible());
  QVERIFY(!output->isVisible());
  // The output pane comes back in its place for the next output.
  m_frame->ShowPane(output, false);
  QCOMPARE(m_panes->slidOut(), output);
  m_panes->setAutoHide(output, false);
  m_panes->setAutoHide(options, false);
  QCOMPARE(m_frame->dockWidgetArea(output), Qt::BottomDockWidgetArea);
  QCOMPARE(m_frame->dockWidgetArea(options), Qt::RightDockWidgetArea);
}

ZARNIK_APP_TEST_MAIN(TestAutoHide)
#include "tst_autohide.moc"
