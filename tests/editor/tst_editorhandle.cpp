// ctest-labels: web
// The editor's narrow face (IEditorHandle) on the real editor and page: what
// it tells (text changes, the load) reaches a receiver only while the
// receiver lives, a wait for the load starts a page made on demand and runs
// once, and a held handle turns null with its editor.
#include "common/testenv.h"

#include "editor/codeeditor.h"
#include "editor/editorhandle.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QWebEnginePage>

#include <csignal>
#include <memory>

namespace {

constexpr int kLoadTimeout = 30000;

} // namespace

class TestEditorHandle : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  void cleanup() { CCodeEditor::setPagesOnDemand(false); }

  void handlePtr_editorDestroyed_turnsNull()
  {
    auto *editor = new CCodeEditor;
    IEditorHandle *handle = editor;
    const EditorHandlePtr held(handle);
    QCOMPARE(held.get(), handle);
    QCOMPARE(held.object(), static_cast<QObject *>(editor));
    delete editor;
    QVERIFY(!held.get());
    QVERIFY(!held.object());
  }

  // Pages on demand: the editor has no page until something needs it.
  void whenLoaded_startsPage_runsOnceThenAtOnce()
  {
    CCodeEditor::setPagesOnDemand(true);
    QWidget parent;
    auto *editor = new CCodeEditor(&parent);
    editor->setDocumentTitle(QStringLiteral("Source1"));
    IEditorHandle *handle = editor;
    QVERIFY(!editor->isPageStarted());

    QObject receiver;
    int runs = 0;
    handle->whenLoaded(&receiver, [&runs] { ++runs; });
    QVERIFY(editor->isPageStarted()); // asked for, though never shown
    QVERIFY(ZarnikTest::waitFor([&] { return runs > 0; }, kLoadTimeout));
    QVERIFY(editor->isLoaded());

    int atOnce = 0;
    handle->whenLoaded(&receiver, [&atOnce] { ++atOnce; });
    QCOMPARE(atOnce, 1);
    // A later load sequence (the page restored after its render process
    // died) does not run the first wait again.
    QSignalSpy loads(editor, &CCodeEditor::loadFinishedSequence);
    const qint64 pid = editor->page()->renderProcessPid();
    QVERIFY(pid > 0);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    QVERIFY(ZarnikTest::waitFor([&] { return loads.count() > 0; }, kLoadTimeout));
    QCOMPARE(runs, 1);
  }

  void whenLoaded_receiverGone_notRun()
  {
    QWidget parent;
    auto *editor = new CCodeEditor(&parent);
    editor->setDocumentTitle(QStringLiteral("Source1"));
    bool ran = false;
    {
      QObject receiver;
      editor->whenLoaded(&receiver, [&ran] { ran = true; });
    }
    QVERIFY(ZarnikTest::waitFor([&] { return editor->isLoaded(); }, kLoadTimeout));
    QVERIFY(!ran);
  }

  void onTextChanged_toldWhileReceiverLives()
  {
    QWidget parent;
    auto *editor = new CCodeEditor(&parent);
    editor->setDocumentTitle(QStringLiteral("Source1"));
    parent.show();
    QVERIFY(ZarnikTest::waitFor([&] { return editor->isLoaded(); }, kLoadTimeout));
    IEditorHandle *handle = editor;

    auto receiver = std::make_unique<QObject>();
    int changes = 0;
    handle->onTextChanged(receiver.get(), [&changes] { ++changes; });
    handle->SetText(QStringLiteral("one"));
    QVERIFY(ZarnikTest::waitFor([&] { return changes > 0; }, kLoadTimeout));
    QVERIFY(ZarnikTest::waitFor([&] { return handle->shadowSnapshot().text() == QStringLiteral("one"); },
                                kLoadTimeout));

    receiver.reset();
    const int before = changes;
    QSignalSpy told(editor, &CCodeEditor::textChanged);
    handle->SetText(QStringLiteral("two"));
    QVERIFY(ZarnikTest::waitFor([&] { return told.count() > 0; }, kLoadTimeout));
    QCOMPARE(changes, before);
  }
};

ZARNIK_TEST_MAIN(TestEditorHandle)
#include "tst_editorhandle.moc"
