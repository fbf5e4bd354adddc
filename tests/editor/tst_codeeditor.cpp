// ctest-labels: web slow
// The editor page bridge against the real page and Ace.
#include "common/testenv.h"

#include "core/commandids.h"
#include "editor/codeeditor.h"
#include "ui/messagebox.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>

#include <csignal>
#include <memory>

namespace {
using ZarnikTest::writeFile;

constexpr int kLoadTimeout = 30000;

// An editor inside a parent widget, as a view holds it.
struct Harness
{
  QWidget parent;
  CCodeEditor *editor = nullptr;

  explicit Harness(const QString &path, const QString &title = QStringLiteral("Source1"), int id = 7)
  {
    parent.resize(800, 600);
    editor = new CCodeEditor(&parent);
    editor->resize(800, 600);
    editor->setDocumentTitle(title);
    editor->setUniqueDocId(id);
    if (!path.isEmpty())
      editor->SetFilePath(path);
    parent.show();
  }
  bool waitLoaded() { return ZarnikTest::waitFor([this] { return editor->isLoaded(); }, kLoadTimeout); }
  QString eval(const QString &script) { return editor->ExecuteScript(script).toString(); }
};

} // namespace

class TestCodeEditor : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase()
  {
    SetAppMessageResponder([this](const QString &text) {
      m_messages << text;
      return 1;
    });
    QVERIFY(m_dir.isValid());
  }

  void loadSequence_setsLanguagePathAndId_data()
  {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("modeId");
    QTest::newRow("javascript") << "app.js" << "JavaScript" << "javascript";
    QTest::newRow("python") << "tool.py" << "Python" << "python";
    QTest::newRow("php") << "index.php" << "PHP" << "php";
    QTest::newRow("c++") << "main.cpp" << "C and C++" << "c_cpp";
    QTest::newRow("text") << "notes.txt" << "Text" << "text";
    QTest::newRow("renamed mode bro") << "policy.bro" << "Bro" << "bro";
    QTest::newRow("renamed mode perl6") << "script.p6" << "Perl 6" << "perl6";
    QTest::newRow("unknown extension") << "data.qqq" << "Text" << "text";
  }
  void loadSequence_setsLanguagePathAndId()
  {
    QFETCH(QString, name);
    QFETCH(QString, language);
    QFETCH(QString, modeId);
    const QString path = writeFile(m_dir, name, "line one\nline two\n");
    Harness h(path, QStringLiteral("Source1"), 42);
    QSignalSpy settled(h.editor, &CCodeEditor::languageSettled);
    QVERIFY(h.waitLoaded());
    QCOMPARE(settled.count(), 1);
    QCOMPARE(settled.first().at(0).toString(), modeId);
    QCOMPARE(h.editor->GetLanguageName(), language);
    QCOMPARE(h.eval(QStringLiteral("editor.session.getMode().$id")), QStringLiteral("ace/mode/") + modeId);
    QCOMPARE(h.eval(QStringLiteral("filePath")), path);
    QCOMPARE(h.editor->ExecuteScript(QStringLiteral("uniqueDocId")).toInt(), 42);
    QCOMPARE(h.editor->GetText(), QStringLiteral("line one\nline two\n"));
    QVERIFY(!h.editor->CanUndo()); // the load itself cannot be undone
    QVERIFY(!h.editor->CanRedo());
  }

  void newDocument_takesTitleAsPath()
  {
    Harness h{QString(), QStringLiteral("Source3"), 3};
    QVERIFY(h.waitLoaded());
    QCOMPARE(h.eval(QStringLiteral("filePath")), QStringLiteral("Source3"));
    QCOMPARE(h.editor->GetLanguageName(), QStringLiteral("Text"));
    QCOMPARE(h.editor->GetText(), QString());
    QCOMPARE(h.editor->GetCaretText(), QStringLiteral("Ln: 1  Col:1"));
    QCOMPARE(h.editor->GetLineCountText(), QStringLiteral("1 lines in this document."));
  }

  // Bytes on disk and the text the page must show.
  void fileContent_reachesPageIntact_data()
  {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // The page gets "a\nb\nc\rd"; Ace itself takes a lone CR as a line break.
    QTest::newRow("crlf becomes lf") << QByteArray("a\r\nb\r\nc\rd") << QStringLiteral("a\nb\nc\nd");
    QTest::newRow("invalid utf-8") << QByteArray("ok \xff\xfe end") << QStringLiteral("ok \uFFFD\uFFFD end");
    QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBFhello") << QStringLiteral("\uFEFFhello");
    QTest::newRow("nul byte") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\u0000b", 3);
    QTest::newRow("quotes and backslashes")
      << QByteArray("x = '\\n' + \"\\\\\";\n</script>") << QStringLiteral("x = '\\n' + \"\\\\\";\n</script>");
    QTest::newRow("non-ascii") << QByteArray("gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80")
                               << QStringLiteral("grüß € \U0001F600");
  }
  void fileContent_reachesPageIntact()
  {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    const QString path = writeFile(m_dir, QStringLiteral("content.txt"), bytes);
    Harness h(path);
    QVERIFY(h.waitLoaded());
    QCOMPARE(h.editor->GetText(), expected);
  }

  void largeFile_loadsWhole()
  {
    QByteArray bytes;
    const QByteArray line = "var value = 'a fairly long line of text for the large file test';\r\n";
    while (bytes.size() < 20 * 1024 * 1024)
      bytes += line;
    const QString path = writeFile(m_dir, QStringLiteral("large.js"), bytes);
    Harness h(path);
    QVERIFY(h.waitLoaded());
    const QString text = h.editor->GetText();
    QCOMPARE(text.size(), bytes.size() - bytes.count('\r'));
    QVERIFY(text.startsWith(QStringLiteral("var value")));
    QVERIFY(!h.editor->CanUndo());
    // The syntax worker stays off for such a text.
    QCOMPARE(h.eval(QStringLiteral("String(editor.session.getUseWorker())")), QStringLiteral("false"));
  }

  void emptyFile_leavesEditorEmpty()
  {
    const QString path = writeFile(m_dir, QStringLiteral("empty.js"), QByteArray());
    Harness h(path);
    QVERIFY(h.waitLoaded());
    QCOMPARE(h.editor->GetText(), QString());
    QCOMPARE(h.editor->GetLanguageName(), QStringLiteral("JavaScript"));
  }

  void awkwardPaths_load_data()
  {
    QTest::addColumn<QString>("name");
    QTest::newRow("apostrophe") << "it's here.js";
    QTest::newRow("backslash") << "back\\slash.js";
    QTest::newRow("spaces") << "with some spaces.js";
    QTest::newRow("non-ascii") << "Übergrößen-ファイル.js";
    QTest::newRow("script-like") << "a');alert(1);('.js";
  }
  void awkwardPaths_load()
  {
    QFETCH(QString, name);
    const QString path = writeFile(m_dir, name, "var x = 1;\n");
    QVERIFY(!path.isEmpty());
    Harness h(path);
    QVERIFY(h.waitLoaded());
    QCOMPARE(h.editor->GetText(), QStringLiteral("var x = 1;\n"));
    QString expected = path;
    expected.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QCOMPARE(h.eval(QStringLiteral("filePath")), expected);
    QCOMPARE(h.editor->GetLanguageName(), QStringLiteral("JavaScript"));
  }

  void missingFile_stopsQuietly()
  {
    Harness h(m_dir.filePath(QStringLiteral("does-not-exist.js")));
    QVERIFY(ZarnikTest::waitFor([&] { return h.editor->isPageReady(); }, kLoadTimeout));
    // Give the deferred load sequence its turn, then check nothing was set up.
    QTest::qWait(200);
    QVERIFY(!h.editor->isLoaded());
    QCOMPARE(h.eval(QStringLiteral("typeof setContent")), QStringLiteral("undefined"));
    QCOMPARE(h.editor->GetText(), QString());
  }

  void reload_keepsUndoHistory()
  {
    const QString path = writeFile(m_dir, QStringLiteral("reload.txt"), "first\n");
    Harness h(path);
    QVERIFY(h.waitLoaded());
    writeFile(m_dir, QStringLiteral("reload.txt"), "second\r\nversion\n");
    h.editor->Reload();
    QCOMPARE(h.editor->GetText(), QStringLiteral("second\nversion\n"));
    QVERIFY(h.editor->CanUndo());
    h.editor->ExecuteScript(QStringLiteral("editor.undo()"));
    QCOMPARE(h.editor->GetText(), QStringLiteral("first\n"));
    // A file that vanished changes nothing.
    QFile::remove(path);
    h.editor->Reload();
    QCOMPARE(h.editor->GetText(), QStringLiteral("first\n"));
  }

  void caretAndLineCount_texts()
  {
    const QString path = writeFile(m_dir, QStringLiteral("caret.txt"), "abc\ndefgh\nij");
    Harness h(path);
    QVERIFY(h.waitLoaded());
    QCOMPARE(h.editor->GetLineCountText(), QStringLiteral("3 lines in this document."));
    h.editor->ExecuteScript(QStringLiteral("editor.gotoLine(2, 4, false)"));
    QCOMPARE(h.editor->GetCaretText(), QStringLiteral("Ln: 2  Col:5"));
  }

  void setTextAndResults_roundTripTypes()
  {
    Harness h{QString()};
    QVERIFY(h.waitLoaded());
    const QString text = QStringLiteral("it's \"quoted\" \\ and\nnew line\ttab </script>");
    h.editor->SetText(text);
    QCOMPARE(h.editor->GetText(), text);
    QCOMPARE(h.editor->ExecuteScript(QStringLiteral("1 + 2")), QVariant(3));
    QCOMPARE(h.editor->ExecuteScript(QStringLiteral("0.5")), QVariant(0.5));
    QCOMPARE(h.editor->ExecuteScript(QStringLiteral("1e12")), QVariant(1e12));
    QCOMPARE(h.editor->ExecuteScript(QStringLiteral("-7")), QVariant(-7));
    QCOMPARE(h.editor->ExecuteScript(QStringLiteral("true")), QVariant(true));
    QCOMPARE(h.editor->ExecuteScript(QStringLiteral("'x'")), QVariant(QStringLiteral("x")));
    // A thrown error and an unknown function are failures, never crashes.
    QCOMPARE(h.editor->ExecuteScript(QStringLiteral("throw new Error('boom')")), QVariant(0));
    QVERIFY(!h.editor->CallScriptFunction(QStringLiteral("noSuchFunction"), {}));
    QVERIFY(h.editor->RunScriptCommand(QStringLiteral("setTheme"), {QStringLiteral("ace/theme/monokai")}));
    QVERIFY(!h.editor->RunScriptCommand(QStringLiteral("executeEditorCommand"), {QStringLiteral("find")}));
  }

  void findResults_rowMarkupAndEncoding()
  {
    const QString path = writeFile(m_dir, QStringLiteral("find.txt"),
                                   "first line\nsecond\nneedle <a href='x'> & \"q\"\tend needle\n");
    Harness h(path, QStringLiteral("Source1"), 5);
    QVERIFY(h.waitLoaded());
    QSignalSpy rows(h.editor, &CCodeEditor::findResultReady);
    h.editor->ExecuteScript(QStringLiteral("hyper.listAllSearch({needle: 'needle'})"));
    QCOMPARE(rows.count(), 1); // arrives before the call's own answer
    const QString html = rows.first().first().toString();
    QVERIFY(html.startsWith(QStringLiteral("<tr><td style=\"background:#fff8e1;color:#000;\"><strong>2 hits in ")
                            + path + QStringLiteral(" </strong></td></tr>")));
    // The first match starts the third line: (3,1), ln 3, col 0, and the rest of
    // the line encoded so that it shows exactly (quotes need no entity in text).
    QVERIFY2(html.contains(QStringLiteral(
               "<tr data-session=\"0\"><td class=\"find-result-anchor\" data-index=\"0\" ln=\"3\" col=\"0\" "
               "uniquedocid=\"5\">(3,1) <span class=\"hyperace-match\">needle</span>"
               "&nbsp;&lt;a&nbsp;href='x'&gt;&nbsp;&amp;&nbsp;\"q\"&nbsp;&nbsp;&nbsp;&nbsp;end&nbsp;needle<br></td></tr>")),
             qPrintable(html));
    QVERIFY2(html.contains(QStringLiteral(
               "data-index=\"1\" ln=\"3\" col=\"30\" uniquedocid=\"5\">(3,31) needle&nbsp;&lt;a&nbsp;href='x'&gt;"
               "&nbsp;&amp;&nbsp;\"q\"&nbsp;&nbsp;&nbsp;&nbsp;end&nbsp;<span class=\"hyperace-match\">needle</span><br>")),
             qPrintable(html));
    QCOMPARE(html.count(QStringLiteral("<tr")), 3);
    // The exchange element is empty again.
    QCOMPARE(h.eval(QStringLiteral("document.getElementById('find-results').innerHTML")), QString());
  }

  void findResults_markupInFileName_staysText()
  {
    const QString path = writeFile(m_dir, QStringLiteral("<img src=x onerror=\"window.pwned=1\">.txt"), "hit\n");
    QVERIFY(!path.isEmpty());
    Harness h(path);
    QVERIFY(h.waitLoaded());
    QSignalSpy rows(h.editor, &CCodeEditor::findResultReady);
    h.editor->ExecuteScript(QStringLiteral("hyper.listAllSearch({needle: 'hit'})"));
    QCOMPARE(rows.count(), 1);
    QVERIFY(!rows.first().first().toString().contains(QStringLiteral("<img")));
    QTest::qWait(200);
    QCOMPARE(h.eval(QStringLiteral("typeof window.pwned")), QStringLiteral("undefined"));
  }

  void findResults_noMatch_listsHeaderOnly()
  {
    const QString path = writeFile(m_dir, QStringLiteral("nomatch.txt"), "nothing here\n");
    Harness h(path);
    QVERIFY(h.waitLoaded());
    QSignalSpy rows(h.editor, &CCodeEditor::findResultReady);
    h.editor->ExecuteScript(QStringLiteral("hyper.listAllSearch({needle: 'absent'})"));
    QCOMPARE(h.eval(QStringLiteral("document.getElementById('find-results').textContent")),
             QStringLiteral("0 hits in ") + path + QStringLiteral(" "));
    QCOMPARE(rows.count(), 0);
  }

  void pageCalls_reachHost()
  {
    Harness h{QString()};
    QVERIFY(h.waitLoaded());
    QSignalSpy find(h.editor, &CCodeEditor::startFindAll);
    QSignalSpy replace(h.editor, &CCodeEditor::startReplaceAll);
    h.editor->ExecuteScript(QStringLiteral("window.external.OnStartFindAll('{\"needle\":\"a\"}')"));
    h.editor->ExecuteScript(QStringLiteral("window.external.OnStartReplaceAll('{\"needle\":\"b\"}')"));
    QTRY_COMPARE(find.count(), 1);
    QTRY_COMPARE(replace.count(), 1);
    QCOMPARE(find.first().first().toString(), QStringLiteral("{\"needle\":\"a\"}"));
    QCOMPARE(replace.first().first().toString(), QStringLiteral("{\"needle\":\"b\"}"));
  }

  void compatibilityScript_keepsNativeObjectAssign()
  {
    Harness h{QString()};
    QVERIFY(h.waitLoaded());
    QVERIFY(h.eval(QStringLiteral("Object.assign.toString()")).contains(QStringLiteral("[native code]")));
  }

  void syncCalls_nestedFailsAndTimeoutGivesUp()
  {
    Harness h{QString()};
    QVERIFY(h.waitLoaded());
    // A host call made while another waits fails at once.
    bool nestedResult = true;
    bool ran = false;
    QTimer::singleShot(50, [&] {
      ran = true;
      nestedResult = CCodeEditor::syncCallActive() && h.editor->ExecuteScript(QStringLiteral("1")) == QVariant(1);
    });
    h.editor->ExecuteScript(QStringLiteral("var t = Date.now(); while (Date.now() - t < 400) {} 1"));
    QVERIFY(ran);
    QVERIFY(!nestedResult);

    // A page that does not answer in time gives the failure value.
    const int old = CCodeEditor::syncTimeout();
    CCodeEditor::setSyncTimeout(300);
    QElapsedTimer timer;
    timer.start();
    const QVariant r = h.editor->ExecuteScript(QStringLiteral("var t = Date.now(); while (Date.now() - t < 2000) {} 'late'"));
    CCodeEditor::setSyncTimeout(old);
    QCOMPARE(r, QVariant(0));
    QVERIFY(timer.elapsed() < 1500);
    // The late answer is dropped; the next call gets its own.
    QCOMPARE(h.editor->ExecuteScript(QStringLiteral("'next'")).toString(), QStringLiteral("next"));
  }

  void navigation_isRefused()
  {
    Harness h{QString()};
    QVERIFY(h.waitLoaded());
    h.editor->SetText(QStringLiteral("keep me"));
    QTRY_COMPARE_WITH_TIMEOUT(h.editor->shadowText(), QStringLiteral("keep me"), 5000);
    QSignalSpy loads(h.editor->page(), &QWebEnginePage::loadFinished);
    h.editor->ExecuteScript(QStringLiteral("location.href = 'about:blank'; 1"));
    h.editor->ExecuteScript(QStringLiteral("window.open('about:blank', '_self'); 1"));
    // Refused, or where the engine does not ask, restored from the host's copy.
    QTRY_VERIFY_WITH_TIMEOUT(h.editor->isLoaded() && h.editor->GetText() == QStringLiteral("keep me"), 20000);
    QCOMPARE(h.eval(QStringLiteral("typeof setContent")), QStringLiteral("function"));
  }

  void renderProcessDeath_restoresText()
  {
    const QString path = writeFile(m_dir, QStringLiteral("crash.py"), "print('hi')\n");
    Harness h(path);
    QVERIFY(h.waitLoaded());
    h.editor->ExecuteScript(QStringLiteral("editor.session.insert({row: 1, column: 0}, 'unsaved = 1\\n')"));
    const QString expected = QStringLiteral("print('hi')\nunsaved = 1\n");
    QCOMPARE(h.editor->GetText(), expected);
    QTRY_COMPARE_WITH_TIMEOUT(h.editor->shadowText(), expected, 5000);

    QSignalSpy recovering(h.editor, &CCodeEditor::pageRecovering);
    const qint64 pid = h.editor->page()->renderProcessPid();
    QVERIFY(pid > 0);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    QTRY_COMPARE_WITH_TIMEOUT(recovering.count(), 1, 10000);
    QVERIFY(h.waitLoaded());
    QCOMPARE(h.editor->GetText(), expected);
    QCOMPARE(h.editor->GetLanguageName(), QStringLiteral("Python"));
    QCOMPARE(h.eval(QStringLiteral("filePath")), path);
  }

  void contextMenu_carriesCommandIds()
  {
    std::unique_ptr<QMenu> menu(CCodeEditor::createContextMenu(nullptr));
    QCOMPARE(menu->title(), QStringLiteral("Code Editor Context Menu"));
    QList<int> ids;
    QStringList texts;
    for (QAction *a : menu->actions()) {
      if (a->menu())
        texts << a->menu()->title();
      else if (!a->isSeparator())
        ids << a->data().toInt();
    }
    QCOMPARE(ids, (QList<int>{CommandId::Cut, CommandId::Copy, CommandId::Paste, CommandId::SelectAll,
                              CommandId::OpenInlineEditor, CommandId::Beautify}));
    QCOMPARE(texts, (QStringList{QStringLiteral("Format.."), QStringLiteral("Advanced")}));
  }

  void cleanupTestCase() { QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|')))); }

private:
  QTemporaryDir m_dir;
  QStringList m_messages;
};

ZARNIK_TEST_MAIN(TestCodeEditor)
#include "tst_codeeditor.moc"
