// ctest-labels: web slow
// The editor page bridge against the real page and Ace: the load sequence,
// the state the page tells, calls and their failures, recovery.
#include "common/eventcounter.h"
#include "common/testenv.h"
#include "editor/editordoc.h"

#include "core/commandids.h"
#include "core/textshadow.h"
#include "editor/codeeditor.h"
#include "editor/hostcaret.h"
#include "ui/messagebox.h"

#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QStyleHints>
#include <QPointer>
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
using CallKind = CCodeEditor::CallKind;

constexpr int kLoadTimeout = 60000;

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
  // Straight through the engine, not through the host's calls.
  QString eval(const QString &script) { return ZarnikTest::evalIn(editor, script).toString(); }
  QString text() { return ZarnikTest::pageText(editor); }
  // Waits until the host's copy of the state satisfies `done`.
  template <typename Predicate>
  bool waitState(Predicate done)
  {
    return ZarnikTest::waitFor([&] { return done(editor->state()); }, 10000);
  }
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
    // The page loads the mode's module on its own time.
    QTRY_COMPARE_WITH_TIMEOUT(h.eval(QStringLiteral("editor.session.getMode().$id")), QStringLiteral("ace/mode/") + modeId,
                              10000);
    QCOMPARE(h.eval(QStringLiteral("filePath")), path);
    QCOMPARE(h.eval(QStringLiteral("String(uniqueDocId)")), QStringLiteral("42"));
    QCOMPARE(h.text(), QStringLiteral("line one\nline two\n"));
    // The page told its state before the load finished: the load itself
    // cannot be undone.
    QVERIFY(!h.editor->CanUndo());
    QVERIFY(!h.editor->CanRedo());
    QCOMPARE(h.editor->state().lineCount, 3);
    QVERIFY(h.editor->stateKnown());
  }

  // A name the page knows no language for leaves it to the text: a "#!"
  // line, a mode line or a well-known name; a name asking for Text keeps it.
  void loadSequence_textNamesItsLanguage_data()
  {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("modeId");
    QTest::newRow("sh") << "build" << QByteArray("#!/bin/sh\necho hi\n") << "SH" << "sh";
    QTest::newRow("env python3") << "tool" << QByteArray("#!/usr/bin/env python3\nprint(1)\n") << "Python" << "python";
    QTest::newRow("vim line at the end") << "setup" << QByteArray("$a = 1;\n# vim: ft=perl\n\n") << "Perl" << "perl";
    QTest::newRow("Jenkinsfile") << "Jenkinsfile" << QByteArray("pipeline {}\n") << "Groovy" << "groovy";
    QTest::newRow(".txt keeps Text") << "notes.txt" << QByteArray("#!/bin/sh\n") << "Text" << "text";
    QTest::newRow("extension wins") << "page.js" << QByteArray("#!/usr/bin/python3\n") << "JavaScript" << "javascript";
  }
  void loadSequence_textNamesItsLanguage()
  {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, language);
    QFETCH(QString, modeId);
    QTemporaryDir dir;
    Harness h(writeFile(dir, name, content));
    QSignalSpy settled(h.editor, &CCodeEditor::languageSettled);
    QVERIFY(h.waitLoaded());
    QCOMPARE(settled.count(), 1);
    QCOMPARE(settled.first().at(0).toString(), modeId);
    QCOMPARE(h.editor->GetLanguageName(), language);
    QTRY_COMPARE_WITH_TIMEOUT(h.eval(QStringLiteral("editor.session.getMode().$id")), QStringLiteral("ace/mode/") + modeId,
                              10000);
    QCOMPARE(h.text(), QString::fromUtf8(content));
  }

  // After a save the language is found again, from the text as it is now.
  void detectLanguage_readsTheTextAsItIsNow()
  {
    const QString path = writeFile(m_dir, QStringLiteral("deploy"), "plain words\n");
    Harness h(path);
    QVERIFY(h.waitLoaded());
    QCOMPARE(h.editor->GetLanguageName(), QStringLiteral("Text"));
    h.editor->SetText(QStringLiteral("#!/usr/bin/env -S ruby -w\nputs 1\n"));
    QVERIFY(ZarnikTest::waitFor([&] { return h.editor->shadowText().startsWith(QLatin1String("#!")); }, 10000));
    QSignalSpy settled(h.editor, &CCodeEditor::languageSettled);
    h.editor->DetectLanguage(path);
    QVERIFY(settled.wait(10000));
    QCOMPARE(settled.first().at(0).toString(), QStringLiteral("ruby"));
    QCOMPARE(h.editor->GetLanguageName(), QStringLiteral("Ruby"));
    QTRY_COMPARE_WITH_TIMEOUT(h.eval(QStringLiteral("editor.session.getMode().$id")), QStringLiteral("ace/mode/ruby"),
                              10000);
  }

  // The settings the view pushes when the language settles reach the page
  // before the text: cheap on an empty editor, a full layout on a long text.
  void settingsPushedAtLoad_goBeforeTheText()
  {
    const QString path = writeFile(m_dir, QStringLiteral("order.js"), "var a = 1;\n");
    Harness h(path);
    connect(h.editor, &CCodeEditor::languageSettled, h.editor, [&h] {
      h.editor->PostScript(QStringLiteral("window.lengthAtSettings = editor.getValue().length; 1"));
    });
    QVERIFY(h.waitLoaded());
    QCOMPARE(h.eval(QStringLiteral("String(window.lengthAtSettings)")), QStringLiteral("0"));
    QCOMPARE(h.text(), QStringLiteral("var a = 1;\n"));
  }

  // Lines too short to break skip the layout work, and lines that break alike
  // share one list of breaks; every line still breaks exactly where the
  // editor's own layout breaks it, also after one of two alike was edited.
  void softWrap_layoutMatchesTheEditors()
  {
    Harness h{QString()};
    QVERIFY(h.waitLoaded());
    const QString script = QStringLiteral(R"(
      var s = editor.session;
      s.setUseWrapMode(true);
      s.setWrapLimitRange(20, 20);
      var wide = '\u4e2d\u6587\u5b57';
      var lines = ['', 'short', 'x'.repeat(20), 'x'.repeat(21), '\tindented\tby tabs\t\tand more', wide.repeat(6),
                   wide.repeat(7), 'words that go on past the limit of the line', '    code(that, wraps, at, commas);',
                   'x'.repeat(21), '    code(that, wraps, at, commas);'];
      s.setValue(lines.join('\n'));
      var sharedAtLoad = s.$wrapData[3] === s.$wrapData[9] && s.$wrapData[8] === s.$wrapData[10];
      s.insert({row: 1, column: 5}, ' grown past the wrap limit now');
      s.insert({row: 9, column: 4}, 'a few more words, ');
      var own = s.doc.getAllLines().map(function (l) {
        var splits = s.$computeWrapSplits(s.$getDisplayTokens(l), s.$wrapLimit, s.getTabSize());
        return [splits.slice(), splits.indent];
      });
      var kept = s.$wrapData.map(function (splits) { return [splits.slice(), splits.indent]; });
      JSON.stringify(own) === JSON.stringify(kept) && kept.some(function (k) { return k[0].length > 0; }) && sharedAtLoad
        ? 'same' : JSON.stringify([sharedAtLoad, own, kept]);
    )");
    QCOMPARE(h.eval(script), QStringLiteral("same"));
  }

  // Emmet's core is read only for a mode it serves, before the first key;
  // other documents never read it.
  void emmetCore_readForItsModesOnly()
  {
    const QString script = writeFile(m_dir, QStringLiteral("plain.js"), "var a = 1;\n");
    Harness js(script);
    QVERIFY(js.waitLoaded());
    const QString page = writeFile(m_dir, QStringLiteral("page.html"), "");
    Harness html(page);
    QVERIFY(html.waitLoaded());
    QTRY_COMPARE_WITH_TIMEOUT(html.eval(QStringLiteral("typeof window.emmet")), QStringLiteral("object"), 10000);
    QCOMPARE(html.eval(QStringLiteral("editor.setValue('ul>li*2', 1); "
                                      "ace.require('ace/ext/emmet').runEmmetCommand.call("
                                      "{action: 'expand_abbreviation_with_tab'}, editor); "
                                      "editor.getValue().replace(/\\s+/g, '')")),
             QStringLiteral("<ul><li></li><li></li></ul>"));
    QCOMPARE(js.eval(QStringLiteral("typeof window.emmet")), QStringLiteral("undefined"));
  }

  // Word completion on a long text reads the rows near the caret only (it
  // split the whole text on every key); a short text offers all its words.
  void wordCompletion_longTextReadsNearRows()
  {
    Harness h{QString()};
    QVERIFY(h.waitLoaded());
    const QString script = QStringLiteral(R"(
      function offered(count) {
        var lines = [];
        for (var i = 0; i < count; i++)
          lines.push('filler' + (i % 7));
        lines[count - 10] = 'nearbyword';
        lines[10] = 'farawayword';
        editor.setValue(lines.join('\n'), -1);
        editor.moveCursorTo(count - 5, 0);
        var words = [];
        ace.require('ace/autocomplete/text_completer').getCompletions(editor, editor.session,
          editor.getCursorPosition(), '', function (error, list) {
            words = list.map(function (c) { return c.value; });
          });
        return (words.indexOf('nearbyword') >= 0) + '/' + (words.indexOf('farawayword') >= 0);
      }
      offered(100) + ' ' + offered(10000);
    )");
    QCOMPARE(h.eval(script), QStringLiteral("true/true true/false"));
  }

  void newDocument_takesTitleAsPath()
  {
    Harness h{QString(), QStringLiteral("Source3"), 3};
    QVERIFY(h.waitLoaded());
    QCOMPARE(h.eval(QStringLiteral("filePath")), QStringLiteral("Source3"));
    QCOMPARE(h.editor->GetLanguageName(), QStringLiteral("Text"));
    QCOMPARE(h.text(), QString());
    QCOMPARE(h.editor->GetCaretText(), QStringLiteral("Ln: 1  Col:1"));
    QCOMPARE(h.editor->GetLineCountText(), QStringLiteral("1 lines in this document."));
  }

  // Bytes on disk and the text the page must show.
  void fileContent_reachesPageIntact_data()
  {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // Every line break reaches the page as LF.
    QTest::newRow("crlf and cr become lf") << QByteArray("a\r\nb\r\nc\rd") << QStringLiteral("a\nb\nc\nd");
    // Not UTF-8: read in the encoding the bytes are in, not as U+FFFD.
    QTest::newRow("not utf-8") << QByteArray("ok \xff\xfe end") << QStringLiteral("ok \u00FF\u00FE end");
    // The mark is not text: the caret cannot go before it.
    QTest::newRow("byte-order mark kept aside") << QByteArray("\xEF\xBB\xBFhello") << QStringLiteral("hello");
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
    QCOMPARE(h.text(), expected);
  }

  void largeFile_loadsWhole()
  {
    QByteArray bytes;
    const QByteArray line = "var value = 'a fairly long line of text for the large file test';\r\n";
    const QByteArray wraps = "var wide = '" + QByteArray(300, 'w') + "';\r\n";
    for (int row = 0; bytes.size() < 20 * 1024 * 1024; ++row)
      bytes += row % 1000 == 1 ? wraps : line;
    const QString path = writeFile(m_dir, QStringLiteral("large.js"), bytes);
    Harness h(path);
    QVERIFY(h.waitLoaded());
    const std::optional<QString> read = EditorTest::jobText(h.editor); // the transfer as a save makes it
    QVERIFY(read);
    const QString text = *read;
    QCOMPARE(text.size(), bytes.size() - bytes.count('\r'));
    QVERIFY(text.startsWith(QStringLiteral("var value")));
    QVERIFY(!h.editor->CanUndo());
    // The syntax worker stays off for such a text.
    QCOMPARE(h.eval(QStringLiteral("String(editor.session.getUseWorker())")), QStringLiteral("false"));
    // Soft wrap is on, laid out at the width the view ended up with (the
    // gutter sized for all the line numbers): lines break as Ace breaks them.
    const QString layout = QStringLiteral(R"(
      var s = editor.session, r = editor.renderer;
      var rows = [0, 1, 1001, 5001, s.getLength() - 2];
      var same = rows.every(function (row) {
        var own = s.$computeWrapSplits(s.$getDisplayTokens(s.getLine(row)), s.$wrapLimit, s.getTabSize());
        return JSON.stringify(own) === JSON.stringify(s.$wrapData[row]);
      });
      [s.getUseWrapMode(), !!r.$gutterLayer.$fixedWidth, r.adjustWrapLimit(), s.$wrapData[1001].length > 0, same].join()
    )");
    QCOMPARE(h.eval(layout), QStringLiteral("true,false,false,true,true"));

    // Set again by the host, in pieces: whole, and still wrapped.
    h.editor->SetText(text + QStringLiteral("// again"));
    QTRY_VERIFY_WITH_TIMEOUT(h.text().endsWith(QStringLiteral("// again")), 20000);
    QCOMPARE(h.eval(layout), QStringLiteral("true,false,false,true,true"));
  }

  void emptyFile_leavesEditorEmpty()
  {
    const QString path = writeFile(m_dir, QStringLiteral("empty.js"), QByteArray());
    Harness h(path);
    QVERIFY(h.waitLoaded());
    QCOMPARE(h.text(), QString());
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
    QCOMPARE(h.text(), QStringLiteral("var x = 1;\n"));
    QString expected = path;
    expected.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QCOMPARE(h.eval(QStringLiteral("filePath")), expected);
    QCOMPARE(h.editor->GetLanguageName(), QStringLiteral("JavaScript"));
  }

  void missingFile_toldAndEditorUsable()
  {
    const QString path = m_dir.filePath(QStringLiteral("does-not-exist.js"));
    Harness h(path);
    // The user learns it, and the editor still comes up, empty, to be typed in.
    QVERIFY(h.waitLoaded());
    QCOMPARE(m_messages, QStringList{QStringLiteral("The file ") + path + QStringLiteral(" could not be read.")});
    m_messages.clear();
    QCOMPARE(h.text(), QString());
    h.editor->AppendText(QStringLiteral("typed"));
    QTRY_COMPARE_WITH_TIMEOUT(h.text(), QStringLiteral("typed"), 10000);
  }

  // A message box open as documents load (the update check's, say) holds
  // nothing back: the text shows and commands work behind it. A question a
  // load has (a file that cannot be read) waits for the box to close.
  void modalBoxOpen_loadGoesOn_itsQuestionWaits()
  {
    const QString path = writeFile(m_dir, QStringLiteral("behind.txt"), "shown behind\n");
    const QString missing = m_dir.filePath(QStringLiteral("not-there.txt"));
    QDialog box;
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    QTRY_VERIFY(QApplication::activeModalWidget() == &box);
    Harness h(path);
    Harness gone(missing);
    QVERIFY(h.waitLoaded());
    QCOMPARE(h.text(), QStringLiteral("shown behind\n"));
    h.editor->AppendText(QStringLiteral("typed"));
    QTRY_COMPARE_WITH_TIMEOUT(h.text(), QStringLiteral("shown behind\ntyped"), 10000);
    QVERIFY(gone.waitLoaded());
    QCOMPARE(m_messages, QStringList());
    box.hide();
    QTRY_COMPARE(m_messages, QStringList{QStringLiteral("The file ") + missing + QStringLiteral(" could not be read.")});
    m_messages.clear();
  }

  void reload_keepsUndoHistory()
  {
    const QString path = writeFile(m_dir, QStringLiteral("reload.txt"), "first\n");
    Harness h(path);
    QVERIFY(h.waitLoaded());
    writeFile(m_dir, QStringLiteral("reload.txt"), "second\r\nversion\n");
    h.editor->Reload();
    QTRY_COMPARE_WITH_TIMEOUT(h.text(), QStringLiteral("second\nversion\n"), 10000);
    QVERIFY(h.waitState([](const EditorState &s) { return s.canUndo; }));
    h.editor->Undo();
    QTRY_COMPARE_WITH_TIMEOUT(h.text(), QStringLiteral("first\n"), 10000);
    // A file that vanished changes nothing.
    QFile::remove(path);
    h.editor->Reload();
    h.editor->AppendText(QStringLiteral("!")); // a fence: runs after the reload would have
    QTRY_COMPARE_WITH_TIMEOUT(h.text(), QStringLiteral("first\n!"), 10000);
  }

  // The file is read on a worker: reloads asked back to back may finish in
  // any order, and only the last one asked sets its text and is told.
  void reload_lastAskedWins_failureTold()
  {
    const QString path = writeFile(m_dir, QStringLiteral("twice.txt"), "caf\xc3\xa9\n");
    Harness h(path);
    QVERIFY(h.waitLoaded());
    const SourceEncoding latin1{QStringLiteral("ISO-8859-1"), false};
    QList<bool> told;
    const auto tell = [&told](bool read) { told << read; };
    for (int i = 0; i < 4; ++i) {
      h.editor->ReloadFile(SourceEncoding::utf8(), true, tell);
      h.editor->ReloadFile(latin1, true, tell);
    }
    QTRY_COMPARE_WITH_TIMEOUT(told, QList<bool>{true}, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(h.text(), QStringLiteral("caf\u00c3\u00a9\n"), 10000);
    QCOMPARE(h.editor->encoding().name, QStringLiteral("ISO-8859-1"));

    told.clear();
    QFile::remove(path);
    h.editor->ReloadFile(std::nullopt, true, tell);
    QTRY_COMPARE_WITH_TIMEOUT(told, QList<bool>{false}, 10000);
    QCOMPARE(h.text(), QStringLiteral("caf\u00c3\u00a9\n"));
  }

  // The page tells its state on every change; the host never asks.
  void pageState_followsCaretSelectionUndoAndLines()
  {
    const QString path = writeFile(m_dir, QStringLiteral("caret.txt"), "abc\ndefgh\nij");
    Harness h(path);
    QVERIFY(h.waitLoaded());
    const qint64 callsAfterLoad = h.editor->callsSent();
    QCOMPARE(h.editor->GetLineCountText(), QStringLiteral("3 lines in this document."));
    QSignalSpy changes(h.editor, &CCodeEditor::stateChanged);

    h.eval(QStringLiteral("editor.gotoLine(2, 4, false)"));
    QVERIFY(h.waitState([](const EditorState &s) { return s.row == 1 && s.column == 4; }));
    QCOMPARE(h.editor->GetCaretText(), QStringLiteral("Ln: 2  Col:5"));
    QVERIFY(!h.editor->CanCopy());

    h.eval(QStringLiteral("editor.selection.selectWord()"));
    QVERIFY(h.waitState([](const EditorState &s) { return s.hasSelection; }));
    QVERIFY(h.editor->CanCopy() && h.editor->CanCut());

    h.eval(QStringLiteral("editor.insert('x\\ny')"));
    QVERIFY(h.waitState([](const EditorState &s) { return s.canUndo && s.lineCount == 4 && !s.hasSelection; }));
    h.eval(QStringLiteral("editor.undo()"));
    QVERIFY(h.waitState([](const EditorState &s) { return !s.canUndo && s.canRedo && s.lineCount == 3; }));
    QVERIFY(changes.count() >= 4);
    // All of it without a single call from the host.
    QCOMPARE(h.editor->callsSent(), callsAfterLoad);
  }

  // A burst of changes reaches the host as a few messages, not one per key.
  void pageState_isThrottled()
  {
    Harness h{QString()};
    QVERIFY(h.waitLoaded());
    QSignalSpy changes(h.editor, &CCodeEditor::stateChanged);
    h.eval(QStringLiteral("for (var i = 0; i < 500; i++) editor.insert('a'); true"));
    QVERIFY(h.waitState([](const EditorState &s) { return s.column == 500; }));
    QVERIFY2(changes.count() <= 3, qPrintable(QString::number(changes.count())));
    QTRY_COMPARE_WITH_TIMEOUT(h.editor->shadowText(), QString(500, QLatin1Char('a')), 5000);
  }

  void setTextAndResults_roundTripTypes()
  {
    Harness h{QString()};
    QVERIFY(h.waitLoaded());
    const QString text = QStringLiteral("it's \"quoted\" \\ and\nnew line\ttab </script>");
    h.editor->SetText(text);
    QCOMPARE(EditorTest::jobText(h.editor), std::optional<QString>(text)); // in order after the posted text
    QCOMPARE(EditorTest::run(h.editor, QStringLiteral("1 + 2")), std::optional<QVariant>(3));
    QCOMPARE(EditorTest::run(h.editor, QStringLiteral("0.5")), std::optional<QVariant>(0.5));
    QCOMPARE(EditorTest::run(h.editor, QStringLiteral("1e12")), std::optional<QVariant>(1e12));
    QCOMPARE(EditorTest::run(h.editor, QStringLiteral("-7")), std::optional<QVariant>(-7));
    QCOMPARE(EditorTest::run(h.editor, QStringLiteral("true")), std::optional<QVariant>(true));
    QCOMPARE(EditorTest::run(h.editor, QStringLiteral("'x'")), std::optional<QVariant>(QStringLiteral("x")));
    // Plain data arrives as a map or a list; null as no value.
    QCOMPARE(EditorTest::run(h.editor, QStringLiteral("({a: 1, b: ['x']})")),
             std::optional<QVariant>(QVariantMap{{QStringLiteral("a"), 1}, {QStringLiteral("b"), QVariantList{QStringLiteral("x")}}}));
    QCOMPARE(EditorTest::run(h.editor, QStringLiteral("null")), std::optional<QVariant>(QVariant()));
    // A thrown error and an unknown function are failures, never crashes,
    // and never a value that looks like an answer.
    QCOMPARE(EditorTest::run(h.editor, QStringLiteral("throw new Error('boom')")), std::nullopt);
    QCOMPARE(EditorTest::call(h.editor, QStringLiteral("noSuchFunction"), {}), std::nullopt);
    QVERIFY(EditorTest::call(h.editor, QStringLiteral("setTheme"), {QStringLiteral("ace/theme/monokai")}));
  }

  // The whole text is taken from the host's copy only when the page's
  // fingerprint matches it; a copy the page disowns is never what is saved.
  void getText_copyVouchedByPage_orPageText()
  {
    Harness h{QString()};
    QVERIFY(h.waitLoaded());
    const QStringList texts{
      QString(),
      QStringLiteral("one line"),
      QStringLiteral("trailing\n\n"),
      QStringLiteral("crlf\r\nlines\r\n"),
      QStringLiteral("astral \U0001F600 pair\nand \u00e9\u4e2d"),
    };
    for (const QString &text : texts) {
      h.editor->SetText(text);
      h.editor->PostScript(QStringLiteral("editor.session.insert({row: 0, column: 0}, '\\uFEFF\\u0000 x\\n')"));
      const std::optional<QString> got = EditorTest::jobText(h.editor);
      QVERIFY(got);
      QCOMPARE(*got, h.text());
      QCOMPARE(h.editor->shadowText(), *got); // the line ends the page took included
      // The page and the host fingerprint the same text alike.
      TextShadow same;
      same.reset(h.text(), h.eval(QStringLiteral("editor.session.getDocument().getNewLineCharacter()")));
      QCOMPARE(h.eval(QStringLiteral("zarnikTextDigest()")), same.digest());
    }

    // A long text travels in pieces; a pair of surrogates at a piece's end
    // stays whole, and the copy matches.
    QString longText(256 * 1024 - 1, QLatin1Char('a'));
    longText += QStringLiteral("\U0001F600\r\n") + QString(300 * 1024, QLatin1Char('b'));
    h.editor->SetText(longText);
    QCOMPARE(EditorTest::jobText(h.editor), std::optional<QString>(longText));
    QCOMPARE(h.text(), longText);
    // The page told its arrival by number; the copy follows later edits.
    QCOMPARE(h.editor->shadowText(), longText);
    h.editor->PostScript(QStringLiteral("editor.session.insert({row: 0, column: 1}, 'Z')"));
    longText.insert(1, QLatin1Char('Z'));
    QCOMPARE(EditorTest::jobText(h.editor), std::optional<QString>(longText));
    QCOMPARE(h.editor->shadowText(), longText);
    // Pieces with a hole set nothing.
    QCOMPARE(h.eval(QStringLiteral("zarnikTextPiece(99, 1, 'x'); "
                                   "try { zarnikTextLast(99, 2, 'y'); 'set' } catch (e) { 'refused' }")),
             QStringLiteral("refused"));
    QCOMPARE(h.text(), longText);

    // A change the page made without telling: the copy is stale, the page's
    // own text is what comes back.
    h.editor->SetText(QStringLiteral("told\n"));
    QCOMPARE(EditorTest::jobText(h.editor), std::optional<QString>(QStringLiteral("told\n")));
    h.eval(QStringLiteral("editor.session.getDocument().$lines[0] = 'untold'; 1"));
    QCOMPARE(EditorTest::jobText(h.editor), std::optional<QString>(QStringLiteral("untold\n")));
    QCOMPARE(h.editor->shadowText(), QStringLiteral("told\n"));
  }

  void findResults_rowMarkupAndEncoding()
  {
    const QString path = writeFile(m_dir, QStringLiteral("find.txt"),
                                   "first line\nsecond\nneedle <a href='x'> & \"q\"\tend needle\n");
    Harness h(path, QStringLiteral("Source1"), 5);
    QVERIFY(h.waitLoaded());
    QSignalSpy rows(h.editor, &CCodeEditor::findResultReady);
    QVERIFY(EditorTest::run(h.editor, QStringLiteral("hyper.listAllSearch({needle: 'needle'})")));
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
    QVERIFY(EditorTest::run(h.editor, QStringLiteral("hyper.listAllSearch({needle: 'hit'})")));
    QCOMPARE(rows.count(), 1);
    QVERIFY(!rows.first().first().toString().contains(QStringLiteral("<img")));
    // Had the name been parsed as markup, the broken image would have fired
    // its handler by the time the page answers a later load of an image.
    QVERIFY(EditorTest::run(h.editor, QStringLiteral(
      "new Promise(function (done) { var i = new Image(); i.onerror = i.onload = done; i.src = 'x'; }); true")));
    QTRY_COMPARE_WITH_TIMEOUT(h.eval(QStringLiteral("typeof window.pwned")), QStringLiteral("undefined"), 2000);
  }

  void findResults_noMatch_listsHeaderOnly()
  {
    const QString path = writeFile(m_dir, QStringLiteral("nomatch.txt"), "nothing here\n");
    Harness h(path);
    QVERIFY(h.waitLoaded());
    QSignalSpy rows(h.editor, &CCodeEditor::findResultReady);
    QVERIFY(EditorTest::run(h.editor, QStringLiteral("hyper.listAllSearch({needle: 'absent'})")));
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
    h.editor->PostScript(QStringLiteral("window.external.OnStartFindAll('{\"needle\":\"a\"}')"));
    h.editor->PostScript(QStringLiteral("window.external.OnStartReplaceAll('{\"needle\":\"b\"}')"));
    QTRY_COMPARE(find.count(), 1);
    QTRY_COMPARE(replace.count(), 1);
    QCOMPARE(find.first().first().toString(), QStringLiteral("{\"needle\":\"a\"}"));
    QCOMPARE(replace.first().first().toString(), QStringLiteral("{\"needle\":\"b\"}"));
  }

  // Paste follows what the clipboard holds, changed after the first
  // question too; loading a page leaves the desktop's caret flash time as
  // it was for every other widget.
  void canPaste_followsClipboard_andFlashTimeIsKept()
  {
    QStyleHints *hints = QGuiApplication::styleHints();
    const int flashTime = hints->cursorFlashTime();
    Harness h{QString()};
    QVERIFY(h.waitLoaded());
    QCOMPARE(hints->cursorFlashTime(), flashTime);

    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("words"));
    QVERIFY(h.editor->CanPaste());
    auto *image = new QMimeData;
    image->setData(QStringLiteral("image/png"), QByteArray("\x89PNG"));
    clipboard->setMimeData(image);
    QVERIFY(!h.editor->CanPaste());
    clipboard->setText(QStringLiteral("more words"));
    QVERIFY(h.editor->CanPaste());
    clipboard->clear();
    QVERIFY(!h.editor->CanPaste());
  }

  // A resting caret is blinked by the host at the page caret's own place,
  // with the page's caret hidden; a change gives it back to the page, which
  // hands it over again where it now rests. Several carets stay the page's.
  void restingCaret_blinksInHost_changeTakesItBack()
  {
    const QString path = writeFile(m_dir, QStringLiteral("caret.js"), "function greet(name) {\n  return name;\n}\n");
    Harness h{path};
    QVERIFY(h.waitLoaded());
    h.parent.activateWindow();
    h.editor->setFocus();
    h.eval(QStringLiteral("editor.focus(); editor.gotoLine(2, 0)"));
    auto *caret = h.editor->findChild<CHostCaret *>();
    QVERIFY(caret);
    const auto pageCaret = [&] {
      const QVariantList box = ZarnikTest::evalIn(h.editor, QStringLiteral(
        "(function () { var c = editor.renderer.$cursorLayer.cursor, r = c.getBoundingClientRect();"
        " return [Math.round(r.left), Math.round(r.top), c.style.opacity]; })()")).toList();
      return box;
    };

    QVERIFY(ZarnikTest::waitFor([&] { return caret->isHeld(); }, 10000));
    QVariantList box = pageCaret();
    QCOMPARE(box.at(2).toString(), QStringLiteral("0"));
    QCOMPARE(caret->geometry().topLeft(), QPoint(box.at(0).toInt(), box.at(1).toInt()));
    const int restX = caret->x();

    // Given back, then handed over again: one change, two turns.
    const auto givenBackAndHandedOver = [&](QSignalSpy &turns) {
      return ZarnikTest::waitFor([&] { return turns.count() >= 2 && caret->isHeld(); }, 10000)
             && !turns.first().first().toBool();
    };
    // Neither turn lays out the view (nor, from it, the window it is in).
    ZarnikTest::EventCounter layouts(h.editor, QEvent::LayoutRequest);
    QSignalSpy moved(caret, &CHostCaret::heldChanged);
    h.eval(QStringLiteral("editor.navigateLineEnd()"));
    QVERIFY(givenBackAndHandedOver(moved));
    QCOMPARE(layouts.count, 0);
    box = pageCaret();
    QCOMPARE(caret->geometry().topLeft(), QPoint(box.at(0).toInt(), box.at(1).toInt()));
    QVERIFY(caret->x() > restX);

    // Page pixels are view pixels times the zoom.
    QSignalSpy zoomed(caret, &CHostCaret::heldChanged);
    h.editor->SetZoom(150);
    QVERIFY(givenBackAndHandedOver(zoomed));
    box = pageCaret();
    QVERIFY2((caret->geometry().topLeft() - QPoint(qRound(box.at(0).toInt() * 1.5), qRound(box.at(1).toInt() * 1.5)))
                 .manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2 for %3,%4").arg(caret->x()).arg(caret->y()).arg(box.at(0).toInt()).arg(box.at(1).toInt())));
    h.editor->SetZoom(100);

    h.eval(QStringLiteral("editor.selection.addRange(new (ace.require('ace/range').Range)(0, 0, 0, 0))"));
    QVERIFY(ZarnikTest::waitFor([&] { return !caret->isHeld(); }, 10000));
    // The page blinks its carets itself: off, then on again.
    QVERIFY(ZarnikTest::waitFor([&] { return pageCaret().at(2).toString() == QLatin1String("0"); }, 10000));
    QVERIFY(ZarnikTest::waitFor([&] { return pageCaret().at(2).toString().isEmpty(); }, 10000));
    QVERIFY(!caret->isHeld());
  }

  // A text set whole (opened, or set by the host) is coloured and its caret
  // handed over without the pauses meant for typing, until it next changes.
  void textSetWhole_noTypingPauses_untilItChanges()
  {
    Harness h{writeFile(m_dir, QStringLiteral("whole.js"), "var a = 1;\n")};
    QVERIFY(h.waitLoaded());
    const QString marks = QStringLiteral(
      "String([editor.session.bgTokenizer.$zarnikTextSet, editor.renderer.$cursorLayer.$zarnikTextSet])");
    QCOMPARE(h.eval(marks), QStringLiteral("true,true"));
    h.eval(QStringLiteral("editor.insert('x')"));
    QCOMPARE(h.eval(marks), QStringLiteral("false,false"));
    h.editor->SetText(QStringLiteral("var b = 2;\nvar c = 3;\n"));
    QVERIFY(ZarnikTest::waitFor([&] { return h.eval(marks) == QLatin1String("true,true"); }, 10000));
    // Setting it whole is one change of its own, not the end of the mark.
    h.editor->SetText(QStringLiteral("var d = 4;\n"));
    QVERIFY(ZarnikTest::waitFor(
      [&] { return h.eval(QStringLiteral("editor.getValue()")) == QLatin1String("var d = 4;\n"); }, 10000));
    QCOMPARE(h.eval(marks), QStringLiteral("true,true"));
  }

  // A caret scrolled out of sight blinks nowhere: the page stops its steps
  // and the host holds nothing.
  void caretOutOfSight_blinksNowhere()
  {
    QByteArray text;
    for (int i = 0; i < 400; ++i)
      text += "var line" + QByteArray::number(i) + " = " + QByteArray::number(i) + ";\n";
    Harness h{writeFile(m_dir, QStringLiteral("rows.js"), text)};
    QVERIFY(h.waitLoaded());
    h.parent.activateWindow();
    h.editor->setFocus();
    h.eval(QStringLiteral("editor.focus(); editor.gotoLine(1, 0); editor.renderer.scrollToRow(300)"));
    QVERIFY(ZarnikTest::waitFor(
      [&] { return h.eval(QStringLiteral("String(editor.renderer.$cursorLayer.$zarnikResting === true)")) == QLatin1String("true"); },
      10000));
    QVERIFY(!h.editor->findChild<CHostCaret *>()->isHeld());
  }

  // The compatibility script (start-up script 442) leaves an Object.assign
  // the engine has, and puts in one that behaves as the engine's where it
  // is missing: run through the start-up path on a page whose own was taken
  // away, each case gives what the engine's gave.
  void compatibilityScript_objectAssign()
  {
    Harness h{QString()};
    QVERIFY(h.waitLoaded());
    QFile file(QStringLiteral(":/editor/442"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString compat = QString::fromUtf8(file.readAll());
    const auto runCompat = [&] {
      std::optional<CCodeEditor::CallResult> result;
      h.editor->Call(PageFunction::RunStartupScript, {compat}, nullptr,
                     [&result](const CCodeEditor::CallResult &r) { result = r; });
      return ZarnikTest::waitFor([&] { return result.has_value(); }, 10000) && result->ok();
    };
    const QString cases = QStringLiteral(
      "(function () {"
      "  var hidden = Object.create({ inherited: 1 }, { own: { value: 2, enumerable: true },"
      "                                                quiet: { value: 3, enumerable: false } });"
      "  var out = [];"
      "  var run = function (f) { try { out.push(JSON.stringify(f())); } catch (e) { out.push(e.name); } };"
      "  run(function () { return Object.assign({ a: 1 }, { b: 2 }, null, undefined, { a: 3 }); });"
      "  run(function () { return Object.assign({}, hidden); });"
      "  run(function () { return Object.assign({}, 'ab'); });"
      "  run(function () { var t = { x: 1 }; return Object.assign(t) === t; });"
      "  run(function () { return Object.assign(null, { a: 1 }); });"
      "  run(function () { return Object.assign(undefined); });"
      "  run(function () { return typeof Object.assign(1, { a: 1 }); });"
      "  run(function () { return [Object.assign.length, Object.assign.name, Object.keys(Object).indexOf('assign')]; });"
      "  return out.join(' | ');"
      "})()");
    const QString native = h.eval(cases);
    QVERIFY(native.contains(QStringLiteral("{\"a\":3,\"b\":2}")));
    // An engine's own is kept.
    h.eval(QStringLiteral("window.zarnikNativeAssign = Object.assign; Object.assign = function mine() { return 'mine'; }; 1"));
    QVERIFY(runCompat());
    QCOMPARE(h.eval(QStringLiteral("Object.assign({}, {})")), QStringLiteral("mine"));
    // A missing one is put in, and behaves alike.
    h.eval(QStringLiteral("delete Object.assign; typeof Object.assign"));
    QCOMPARE(h.eval(QStringLiteral("typeof Object.assign")), QStringLiteral("undefined"));
    QVERIFY(runCompat());
    QVERIFY(!h.eval(QStringLiteral("Object.assign.toString()")).contains(QStringLiteral("[native code]")));
    const QString put = h.eval(cases);
    h.eval(QStringLiteral("Object.assign = window.zarnikNativeAssign; 1"));
    QCOMPARE(put, native);
  }

  void busyPage_timesOut_isUnresponsive_thenRecovers()
  {
    Harness h{QString()};
    QVERIFY(h.waitLoaded());
    CEditorCallChannel::setTimeout(CallKind::Query, 300);
    CEditorCallChannel::setTimeout(CallKind::Command, 300);
    QSignalSpy responsiveness(h.editor, &CCodeEditor::responsivenessChanged);
    QElapsedTimer timer;
    timer.start();
    const std::optional<QVariant> late =
      EditorTest::run(h.editor, QStringLiteral("var t = Date.now(); while (Date.now() - t < 1500) {} 'late'"));
    QCOMPARE(late, std::nullopt);
    QVERIFY(timer.elapsed() < 1200);
    QVERIFY(!h.editor->isResponsive());
    QVERIFY(!h.editor->stateKnown());
    // While it does not answer, further calls fail at once.
    timer.restart();
    QCOMPARE(EditorTest::run(h.editor, QStringLiteral("'next'")), std::nullopt);
    // One that waited would take its time-out.
    QVERIFY(timer.elapsed() < CEditorCallChannel::timeout(CallKind::Query));
    // The late answer shows the page is back; calls work again.
    QTRY_VERIFY_WITH_TIMEOUT(h.editor->isResponsive(), 5000);
    QCOMPARE(EditorTest::run(h.editor, QStringLiteral("'next'")), std::optional<QVariant>(QStringLiteral("next")));
    QCOMPARE(responsiveness.count(), 2);
    CEditorCallChannel::setTimeout(CallKind::Query, 2000);
    CEditorCallChannel::setTimeout(CallKind::Command, 3000);
  }

  void navigation_isRefused()
  {
    Harness h{QString()};
    QVERIFY(h.waitLoaded());
    h.editor->SetText(QStringLiteral("keep me"));
    QTRY_COMPARE_WITH_TIMEOUT(h.editor->shadowText(), QStringLiteral("keep me"), 5000);
    h.editor->PostScript(QStringLiteral("location.href = 'about:blank'; 1"));
    h.editor->PostScript(QStringLiteral("window.open('about:blank', '_self'); 1"));
    // Refused, or where the engine does not ask, restored from the host's copy.
    QTRY_VERIFY_WITH_TIMEOUT(h.editor->isLoaded() && h.text() == QStringLiteral("keep me"), 20000);
    QCOMPARE(h.eval(QStringLiteral("typeof setContent")), QStringLiteral("function"));
  }

  void renderProcessDeath_restoresText_andHeldCallsRun()
  {
    const QString path = writeFile(m_dir, QStringLiteral("crash.py"), "print('hi')\n");
    Harness h(path);
    QVERIFY(h.waitLoaded());
    h.editor->PostScript(QStringLiteral("editor.session.insert({row: 1, column: 0}, 'unsaved = 1\\n')"));
    const QString expected = QStringLiteral("print('hi')\nunsaved = 1\n");
    QTRY_COMPARE_WITH_TIMEOUT(h.editor->shadowText(), expected, 5000);

    QSignalSpy recovering(h.editor, &CCodeEditor::pageRecovering);
    const qint64 pid = h.editor->page()->renderProcessPid();
    QVERIFY(pid > 0);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    QTRY_COMPARE_WITH_TIMEOUT(recovering.count(), 1, 10000);
    // A command made while the page is restored waits for it.
    h.editor->AppendText(QStringLiteral("after = 2\n"));
    QVERIFY(!h.editor->stateKnown());
    QVERIFY(h.waitLoaded());
    QTRY_COMPARE_WITH_TIMEOUT(h.text(), expected + QStringLiteral("after = 2\n"), 10000);
    QCOMPARE(h.editor->GetLanguageName(), QStringLiteral("Python"));
    QCOMPARE(h.eval(QStringLiteral("filePath")), path);
    // The restored text is an undoable change: its document stays modified.
    QVERIFY(h.waitState([](const EditorState &s) { return s.canUndo; }));
  }

  void renderProcessDeath_whileCallWaits_failsTheCall()
  {
    Harness h{QString()};
    QVERIFY(h.waitLoaded());
    const qint64 pid = h.editor->page()->renderProcessPid();
    QTimer::singleShot(200, [pid] { ::kill(static_cast<pid_t>(pid), SIGKILL); });
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(EditorTest::run(h.editor, QStringLiteral("while (true) {} 1"), CallKind::Transfer), std::nullopt);
    QVERIFY(timer.elapsed() < 10000); // long before the transfer's time-out
    QVERIFY(h.waitLoaded());
    QCOMPARE(EditorTest::run(h.editor, QStringLiteral("2")), std::optional<QVariant>(2));
  }

  void editorDestroyed_whileCallWaits_returnsNothing()
  {
    auto h = std::make_unique<Harness>(QString());
    QVERIFY(h->waitLoaded());
    QPointer<CCodeEditor> editor = h->editor;
    QTimer::singleShot(100, [&h] { delete h->editor; });
    QCOMPARE(EditorTest::run(editor, QStringLiteral("var t = Date.now(); while (Date.now() - t < 1000) {} 1")),
             std::nullopt);
    QVERIFY(!editor);
  }

  // A call refused at once by an unresponsive page has its callback due on
  // the next turn; the editor deleted before that turn still runs it, so a
  // job waiting on it never hangs.
  void editorDestroyed_callRefusedAtOnce_stillAnswered()
  {
    auto h = std::make_unique<Harness>(QString());
    QVERIFY(h->waitLoaded());
    CEditorCallChannel::setTimeout(CallKind::Command, 200);
    h->editor->PostScript(QStringLiteral("var t = Date.now(); while (Date.now() - t < 2000) {} 1"));
    QTRY_VERIFY_WITH_TIMEOUT(!h->editor->isResponsive(), 5000);
    CEditorCallChannel::setTimeout(CallKind::Command, 3000);
    std::optional<CEditorCallChannel::Failure> failure;
    h->editor->PostCall(QStringLiteral("setTheme"), {QStringLiteral("ace/theme/monokai")}, CallKind::Command, nullptr,
                        [&failure](const CCodeEditor::CallResult &r) { failure = r.failure; });
    QVERIFY(!failure);
    delete h->editor;
    QCOMPARE(failure, std::optional<CEditorCallChannel::Failure>(CEditorCallChannel::Failure::Destroyed));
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
