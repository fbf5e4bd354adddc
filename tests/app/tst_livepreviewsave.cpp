// ctest-labels: web
// Saving through the program reloads the preview: Test on Browser shows a
// page, an edit saved with Save shows in the preview without a click, and
// Save All of several pages gives one reload.

#include "common/apptest.h"

#include "core/appsettings.h"
#include "core/commandids.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "server/livepreview.h"
#include "server/previewwindow.h"
#include "core/optionvalues.h"
#include "settings/optiondock.h"
#include "ui/propertygrid.h"
#include "shell/mainframe.h"
#include "ui/messagebox.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWebEnginePage>

#include <optional>

class TestLivePreviewSave : public QObject
{
  Q_OBJECT

private slots:
  void saveAndSaveAll_reloadThePreview();
};

void TestLivePreviewSave::saveAndSaveAll_reloadThePreview()
{
  QTemporaryDir dir;
  const QString page = ZarnikTest::writeFile(dir, QStringLiteral("page.html"), "<p id='m'>one</p>\n");
  const QString other = ZarnikTest::writeFile(dir, QStringLiteral("style.css"), "p {}\n");
  AppSettings settings;
  // No interpreter set: the php-cgi of this machine is offered and kept.
  const QString phpCgi = QStandardPaths::findExecutable(QStringLiteral("php-cgi"));
  QVERIFY2(!phpCgi.isEmpty(), "php-cgi is installed by tools/install-deps");
  settings.setCgiBinPath(QString());
  settings.setListeningPort(ZarnikTest::freeFourDigitPort());
  CZarnikEditApp *app = CZarnikEditApp::instance();
  QVERIFY(app->InitInstance({other, page}));
  CMainFrame *frame = app->mainFrame();
  CZarnikEditView *view = frame->GetActiveEditorView();
  QVERIFY(view && view->document()->pathName() == page);
  QVERIFY(ZarnikTest::waitFor([&] { return view->GetEditor()->isLoaded(); }, 30000));

  // Each question waits in an event loop of its own while it is open, as a
  // message box does, and meanwhile the page must go on answering: asked
  // from inside the page's answer to the save, it would not.
  QStringList asked;
  QStringList unanswered;
  SetAppMessageResponder([&](const QString &text) {
    asked << text;
    std::optional<bool> answered;
    view->GetEditor()->Call(PageFunction::Mode, {}, nullptr,
                            [&answered](const CCodeEditor::CallResult &r) { answered = r.ok(); });
    if (!ZarnikTest::waitFor([&] { return answered.has_value(); }, 20000) || !*answered)
      unanswered << text;
    return int(AppMessageOk); // run the server, with the interpreter found
  });

  QVERIFY(app->OnCommand(CommandId::TestOnBrowser));
  QTRY_COMPARE_WITH_TIMEOUT(CPreviewWindow::openWindows().size(), 1, 30000);
  QCOMPARE(unanswered, QStringList());
  QWebEnginePage *preview = CPreviewWindow::openWindows().constFirst()->page();
  const auto shown = [&] {
    return ZarnikTest::evalInPage(preview, QStringLiteral("document.getElementById('m') ? "
                                                          "document.getElementById('m').textContent : ''"))
      .toString();
  };
  QTRY_COMPARE_WITH_TIMEOUT(shown(), QStringLiteral("one"), 30000);
  QCOMPARE(asked.size(), 2);
  QCOMPARE(AppSettings().cgiBinPath(), phpCgi);
  // The Options pane shows the interpreter kept.
  auto *options = qobject_cast<COptionDock *>(frame->optionsPane());
  QVERIFY(options);
  const CGridProperty *interpreter = options->findChild<CPropertyGrid *>()->findProperty(OptionId::CgiInterpreter);
  QVERIFY(interpreter);
  QCOMPARE(interpreter->value(), phpCgi);

  QSignalSpy reloaded(CLivePreview::instance(), &CLivePreview::reloaded);
  view->GetEditor()->SetText(QStringLiteral("<p id='m'>two</p>\n"));
  QTRY_VERIFY_WITH_TIMEOUT(view->document()->isModified(), 10000);
  QVERIFY(app->OnCommand(CommandId::Save));
  QTRY_COMPARE_WITH_TIMEOUT(shown(), QStringLiteral("two"), 10000);
  QCOMPARE(reloaded.count(), 1);

  // Both documents changed, saved together: one reload shows both.
  CZarnikEditDoc *otherDoc = nullptr;
  for (CZarnikEditDoc *doc : CZarnikEditDoc::allDocuments())
    if (doc->pathName() == other)
      otherDoc = doc;
  QVERIFY(otherDoc);
  otherDoc->editor()->startPage(); // it was never shown
  QVERIFY(ZarnikTest::waitFor([&] { return otherDoc->editor()->isLoaded(); }, 30000));
  otherDoc->editor()->SetText(QStringLiteral("p { color: red }\n"));
  view->GetEditor()->SetText(QStringLiteral("<p id='m'>three</p>\n"));
  QTRY_VERIFY_WITH_TIMEOUT(otherDoc->isModified() && view->document()->isModified(), 10000);
  // Save All asks for each modified document: Yes.
  CZarnikEditApp::instance()->documentServices().saveQuestion = [](QWidget *, const QString &) { return CZarnikEditDoc::AnswerYes; };
  QVERIFY(app->OnCommand(CommandId::SaveAll));
  QTRY_COMPARE_WITH_TIMEOUT(shown(), QStringLiteral("three"), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(!otherDoc->isSaving() && !view->document()->isSaving(), 10000);
  CZarnikEditApp::instance()->documentServices().saveQuestion = {}; // each question comes after the save before it
  QVERIFY(ZarnikTest::waitFor([] { return !CLivePreview::instance()->reloadPending(); }, 5000));
  QCOMPARE(reloaded.count(), 2);
  SetAppMessageResponder({});
}

ZARNIK_APP_TEST_MAIN(TestLivePreviewSave)
#include "tst_livepreviewsave.moc"
