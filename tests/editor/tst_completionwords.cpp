// ctest-labels: web
// The words the completion popup offers from the text, kept between openings
// and split again only where the text changed, are the words and scores a
// split of the whole text gives (Ace's own completer on the same rows), after
// edits anywhere, undo, a paste of many lines, a text set whole, and on a
// text of 200,000 lines, where the rows near the caret count.
#include "common/testenv.h"

#include "editor/codeeditor.h"

namespace {

constexpr int kLoadTimeout = 60000;

// Page helpers: the words offered at the caret (value and score, sorted),
// the same from Ace's completer given the counted rows as a document of
// their own, and a text of numbered lines.
const char kHelpers[] = R"JS(
  window.wordsTest = {
    completer: ace.require('ace/autocomplete/text_completer'),
    key: function (list) {
      return list.map(function (w) { return w.value + ':' + w.score; }).sort().join(' ');
    },
    offered: function () {
      var got = null;
      this.completer.getCompletions(editor, editor.session, editor.getCursorPosition(), '',
                                    function (error, list) { got = list; });
      return got;
    },
    check: function () {
      var Document = ace.require('ace/document').Document;
      var s = editor.session, pos = editor.getCursorPosition(), length = s.getLength();
      var first = 0, last = length - 1;
      if (length > 4000) {
        first = Math.max(0, pos.row - 2000);
        last = Math.min(length - 1, pos.row + 2000);
      }
      var want = null;
      this.completer.getCompletions(editor, new Document(s.getLines(first, last)),
                                    { row: pos.row - first, column: pos.column }, '',
                                    function (error, list) { want = list; });
      var a = this.key(this.offered()), b = this.key(want);
      if (a === b)
        return '';
      var i = 0;
      while (a[i] === b[i])
        i++;
      return 'at ' + JSON.stringify(pos) + ': kept "' + a.slice(i, i + 80) + '" split "' + b.slice(i, i + 80) + '"';
    },
    lines: function (count, from) {
      var list = [];
      for (var i = 0; i < count; i++)
        list.push('function f' + (from + i) + '(a, b) { return a * ' + (i % 97) + ' + b; } // line ' + i);
      return list.join('\n');
    },
    has: function (word) {
      return this.offered().some(function (w) { return w.value === word; });
    }
  };
  1
)JS";

} // namespace

class TestCompletionWords : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase()
  {
    m_parent.resize(800, 600);
    m_editor = new CCodeEditor(&m_parent);
    m_editor->resize(800, 600);
    m_editor->setDocumentTitle(QStringLiteral("words.js"));
    m_parent.show();
    QVERIFY(ZarnikTest::waitFor([this] { return m_editor->isLoaded(); }, kLoadTimeout));
    QCOMPARE(eval(QString::fromUtf8(kHelpers)).toInt(), 1);
  }

  // After each step (a page script), the words kept are those of a split of
  // the counted rows.
  void words_sameAsSplitWhole_data()
  {
    QTest::addColumn<QString>("text"); // page expression
    QTest::addColumn<QStringList>("steps");
    const QString range = QStringLiteral("new (ace.require('ace/range').Range)");

    QTest::newRow("typing at the end") << "'alpha beta\\ngamma alpha'"
                                       << QStringList{"editor.navigateFileEnd()", "editor.insert('x')",
                                                      "editor.insert(' delta')", "editor.remove('left')",
                                                      "editor.insert('\\n')", "editor.insert('al')"};
    QTest::newRow("the caret anywhere")
      << "'  lead-in $dollar caf\\u00e9 \\u65e5\\u672c a\\ud83d\\ude00b  \\n\\n\\tlast word;\\n'"
      << QStringList{"editor.moveCursorTo(0, 0)", "editor.moveCursorTo(0, 1)", "editor.moveCursorTo(0, 4)",
                     "editor.moveCursorTo(0, 8)", "editor.moveCursorTo(1, 0)", "editor.moveCursorTo(2, 6)",
                     "editor.moveCursorTo(3, 0)", "editor.moveCursorTo(0, 24)", "editor.navigateFileEnd()"};
    QTest::newRow("edits far from the caret")
      << "wordsTest.lines(3000, 0)"
      << QStringList{"editor.moveCursorTo(10, 5)", "editor.session.insert({row: 2900, column: 0}, 'farword ')",
                     "editor.session.remove(" + range + "(2900, 0, 2900, 8))",
                     "editor.session.insert({row: 5, column: 3}, 'two\\nnew lines\\n')",
                     "editor.session.remove(" + range + "(100, 4, 140, 2))", "editor.undo()", "editor.undo()",
                     "editor.redo()"};
    QTest::newRow("a paste of many lines")
      << "wordsTest.lines(300, 0)"
      << QStringList{"editor.moveCursorTo(150, 0)",
                     "editor.session.insert({row: 100, column: 0}, wordsTest.lines(2500, 5000) + '\\n')",
                     "editor.moveCursorTo(2700, 3)", "editor.undo()"};
    QTest::newRow("a text set whole")
      << "wordsTest.lines(200, 0)"
      << QStringList{"editor.moveCursorTo(20, 0)", "editor.setValue('other words here', 1)",
                     "editor.setValue('', 1)", "editor.setValue('\\n\\n', 1)", "editor.setValue(' x ', 1)",
                     "editor.setValue('\\nfirst second\\n', 1)"};
    QTest::newRow("long text: the rows near the caret")
      << "wordsTest.lines(9000, 0)"
      << QStringList{"editor.moveCursorTo(6000, 7)",
                     "editor.session.insert({row: 100, column: 0}, 'before\\nthe rows\\n')",
                     "editor.session.remove(" + range + "(50, 0, 53, 0))",
                     "editor.session.insert({row: 6500, column: 2}, 'inside\\n')",
                     "editor.session.remove(" + range + "(3900, 0, 4100, 5))", "editor.moveCursorTo(3000, 0)",
                     "editor.moveCursorTo(3500, 2)", "editor.moveCursorTo(8990, 1)",
                     "editor.session.remove(" + range + "(4000, 0, 8000, 0))", "editor.moveCursorTo(10, 0)"};
  }
  void words_sameAsSplitWhole()
  {
    QFETCH(QString, text);
    QFETCH(QStringList, steps);
    eval(QStringLiteral("editor.setValue(%1, -1); 1").arg(text));
    QCOMPARE(eval(QStringLiteral("wordsTest.check()")).toString(), QString());
    for (const QString &step : std::as_const(steps)) {
      eval(step + QStringLiteral("; 1"));
      QVERIFY2(eval(QStringLiteral("wordsTest.check()")).toString().isEmpty(),
               qPrintable(step + QStringLiteral(" -> ") + eval(QStringLiteral("wordsTest.check()")).toString()));
    }
  }

  // A word added far from the caret is offered, a word deleted no longer;
  // so after the host sets the text again (a reload).
  void words_followEditsAndReload()
  {
    QString text;
    for (int i = 0; i < 1000; ++i)
      text += QStringLiteral("var filler%1 = %1;\n").arg(i);
    setText(text);
    eval(QStringLiteral("editor.navigateFileEnd(); 1"));
    QCOMPARE(eval(QStringLiteral("wordsTest.has('filler500')")).toBool(), true);
    eval(QStringLiteral("editor.session.insert({row: 3, column: 0}, 'faraway '); 1"));
    QCOMPARE(eval(QStringLiteral("wordsTest.has('faraway')")).toBool(), true);
    eval(QStringLiteral("editor.session.remove(new (ace.require('ace/range').Range)(500, 0, 501, 0)); 1"));
    QCOMPARE(eval(QStringLiteral("wordsTest.has('filler500')")).toBool(), false);
    setText(QStringLiteral("reloaded text\n"));
    eval(QStringLiteral("editor.navigateFileEnd(); 1"));
    QCOMPARE(eval(QStringLiteral("wordsTest.has('reloaded') && !wordsTest.has('faraway')")).toBool(), true);
    QCOMPARE(eval(QStringLiteral("wordsTest.check()")).toString(), QString());
  }

  // 200,000 lines (12 MB): the rows near the caret, at its start, in its
  // middle, after an edit far away and after one near.
  void words_tenMegabyteText()
  {
    eval(QStringLiteral("editor.setValue(wordsTest.lines(200000, 0), -1); 1"));
    QCOMPARE(eval(QStringLiteral("editor.session.getLength()")).toInt(), 200000);
    for (const char *step : {"editor.moveCursorTo(0, 1)", "editor.moveCursorTo(100000, 9)",
                             "editor.session.insert({row: 150000, column: 0}, 'far\\n')",
                             "editor.session.insert({row: 100500, column: 0}, 'nearby ')",
                             "editor.moveCursorTo(101000, 0)", "editor.moveCursorTo(199999, 3)"}) {
      eval(QString::fromLatin1(step) + QStringLiteral("; 1"));
      QCOMPARE(eval(QStringLiteral("wordsTest.check()")).toString(), QString());
    }
    QCOMPARE(eval(QStringLiteral("wordsTest.has('nearby')")).toBool(), false); // beyond the rows near the caret
    eval(QStringLiteral("editor.moveCursorTo(100600, 0); 1"));
    QCOMPARE(eval(QStringLiteral("wordsTest.has('nearby')")).toBool(), true);
    eval(QStringLiteral("editor.setValue('', -1); 1"));
  }

private:
  QVariant eval(const QString &script) { return ZarnikTest::evalIn(m_editor, script); }
  void setText(const QString &text)
  {
    m_editor->SetText(text);
    QVERIFY(ZarnikTest::waitFor([&] { return ZarnikTest::pageText(m_editor) == text; }, 10000));
  }

  QWidget m_parent;
  CCodeEditor *m_editor = nullptr;
};

ZARNIK_TEST_MAIN(TestCompletionWords)
#include "tst_completionwords.moc"
