// ctest-labels: web
// Long lines on the real page: a line over the length the page colours is
// shown wrapped and drawn only where it is seen, its end shows like its
// start, and everything else (the text saved, the edits the host receives,
// search, brackets, words) sees the whole line. Each use the page makes of
// the editor library's inner workings is checked here against the version
// the page ships with.
#include "editordoc.h"

#include "core/shadowtext.h"

#include <QMainWindow>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

constexpr int kLoadTimeout = 60000;
// The page's bound (zarnikLongLines()[2]); the tests read it from the page.
constexpr int kExpectedLimit = 10000;

// A line of `length` units: words and CSS-like rules, "color" every 40 units.
QString ruleLine(int length)
{
  const QString unit = QStringLiteral("a{color:red;margin:0 auto}b .c{padding:1px}");
  QString line;
  while (line.size() < length)
    line += unit;
  line.truncate(length);
  return line;
}

} // namespace

class TestLongLines : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase()
  {
    QVERIFY(m_dir.isValid());
    m_window.resize(900, 600);
    m_editor = new CCodeEditor(&m_window);
    m_editor->setDocumentTitle(QStringLiteral("long.js"));
    m_window.setCentralWidget(m_editor);
    m_window.show();
    QVERIFY(ZarnikTest::waitFor([this] { return m_editor->isLoaded(); }, kLoadTimeout));
    QCOMPARE(eval(QStringLiteral("zarnikLongLines()[2]")).toInt(), kExpectedLimit);
  }

  void init()
  {
    eval(QStringLiteral("editor.session.setMode('ace/mode/javascript'); editor.setOption('wrap', true);"
                        "editor.session.setTabSize(4); 1"));
  }

  // The cap's edge, through a real document: a line one unit under the
  // bound and one over are edited at their start, middle and end, saved
  // and read back exactly; only the one over is told as long.
  void capEdge_editedAndSavedExactly_data()
  {
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("longLines");
    QTest::newRow("one under") << kExpectedLimit << 0;
    QTest::newRow("one over") << kExpectedLimit + 1 << 1;
  }
  void capEdge_editedAndSavedExactly()
  {
    QFETCH(int, length);
    QFETCH(int, longLines);
    const QString line = ruleLine(length);
    const QString path = ZarnikTest::writeFile(m_dir, QStringLiteral("edge%1.css").arg(length),
                                               (QStringLiteral("p{}\n") + line + QStringLiteral("\n")).toUtf8());
    EditorTest::Doc doc(path);
    QVERIFY(doc.opened);
    QVERIFY(doc.waitLoaded());
    QTRY_COMPARE(doc.editor()->state().longLines, longLines);
    QCOMPARE(doc.editor()->GetLongLineText().isEmpty(), longLines == 0);
    ZarnikTest::evalIn(doc.editor(), QStringLiteral("var s = editor.session; s.insert({row: 1, column: 0}, 'A');"
                                                     "s.insert({row: 1, column: 5000}, 'M');"
                                                     "s.insert({row: 1, column: s.getLine(1).length}, 'Z'); 1"));
    QString edited = line;
    edited.prepend(QLatin1Char('A'));
    edited.insert(5000, QLatin1Char('M'));
    edited.append(QLatin1Char('Z'));
    const QByteArray expected = (QStringLiteral("p{}\n") + edited + QStringLiteral("\n")).toUtf8();
    QVERIFY(doc.save());
    QCOMPARE(EditorTest::readFile(path), expected);
    // The search Find All lists from finds every match of the whole line.
    QList<int> columns;
    for (int at = edited.indexOf(QStringLiteral("color")); at >= 0; at = edited.indexOf(QStringLiteral("color"), at + 1))
      columns << at;
    const QString found = ZarnikTest::evalIn(doc.editor(), QStringLiteral(
                            "(function () { editor.findAll('color', {caseSensitive: true}, false);"
                            " var ranges = editor.selection.getAllRanges(); editor.exitMultiSelectMode();"
                            " return ranges.map(function (r) { return r.start.row === 1 && r.end.row === 1"
                            "   && r.end.column === r.start.column + 5 ? r.start.column : -1; }).join(','); })()"))
                            .toString();
    QCOMPARE(found.split(QLatin1Char(',')).size(), columns.size());
    QCOMPARE(found, [&] {
      QStringList parts;
      for (int c : columns)
        parts << QString::number(c);
      return parts.join(QLatin1Char(','));
    }());
    // Over the bound now (10,003 units): the line is long in both rows.
    QTRY_COMPARE(doc.editor()->state().longLines, 1);
    QCOMPARE(doc.editor()->state().firstLongLine, 1);
    QCOMPARE(doc.editor()->GetLongLineText(),
             QStringLiteral("Line 2 is over 10,000 characters long: shown wrapped, without colours or folding."));
  }

  // An edit in a 2 MB line reaches the host as the edit (a few units), and
  // the host's copy, changed in place, is the page's text.
  void longLineEdits_travelAsEdits_copyMatchesPage()
  {
    QString text = QStringLiteral("first\n") + ruleLine(2 * 1024 * 1024) + QStringLiteral("\nlast");
    setText(text);
    QVERIFY(ZarnikTest::waitFor([&] { return m_editor->shadowSnapshot().content.length() == text.size(); }, 20000));
    // Every message the page sends from now on is measured.
    eval(QStringLiteral("var t = qt.webChannelTransport; if (!t.$measured) { t.$measured = true; var send = t.send;"
                        " t.send = function (m) { window.largestSent = Math.max(window.largestSent, String(m).length);"
                        " return send.call(t, m); }; } window.largestSent = 0; 1"));
    // Typing at the start, the middle and the end; a removal across the
    // line's end; lines put into it and taken out again.
    eval(QStringLiteral("var s = editor.session, n = s.getLine(1).length, R = ace.require('ace/range').Range;"
                        "s.insert({row: 1, column: 0}, 'x'); s.insert({row: 1, column: 1000000}, 'yy');"
                        "s.insert({row: 1, column: n + 3}, 'z'); s.remove(new R(1, n, 2, 2));"
                        "s.insert({row: 1, column: 500}, 'one\\ntwo'); s.remove(new R(1, 500, 2, 3)); 1"));
    QString line = text.section(QLatin1Char('\n'), 1, 1);
    const int n = line.size();
    line.prepend(QLatin1Char('x'));
    line.insert(1000000, QStringLiteral("yy"));
    line.append(QLatin1Char('z'));
    line.remove(n, line.size() - n);
    const QString expected = QStringLiteral("first\n") + line + QStringLiteral("st");
    QVERIFY(ZarnikTest::waitFor([&] { return m_editor->shadowSnapshot().content.join(QStringLiteral("\n")) == expected; },
                                20000));
    QVERIFY2(eval(QStringLiteral("window.largestSent")).toInt() < 2000,
             qPrintable(eval(QStringLiteral("String(window.largestSent)")).toString()));
    QCOMPARE(ZarnikTest::pageText(m_editor), expected);
    QCOMPARE(m_editor->shadowText(), expected);
  }

  // Colours: a long row is one plain token (the line's own text), a short
  // row keeps the mode's tokens, and the row after the long one starts in
  // the state before it.
  void longRow_onePlainToken()
  {
    setPageText(QStringLiteral("\"a\" + \"b\";\\n' + 'x'.repeat(20000) + '\\nvar c = 1;"));
    QCOMPARE(eval(QStringLiteral("editor.session.getTokens(1).length")).toInt(), 1);
    QCOMPARE(eval(QStringLiteral("editor.session.getTokens(1)[0].type")).toString(), QStringLiteral("text"));
    QCOMPARE(eval(QStringLiteral("editor.session.getTokens(1)[0].value.length")).toInt(), 20000);
    QVERIFY(eval(QStringLiteral("editor.session.getTokens(0).length")).toInt() > 1);
    QVERIFY(eval(QStringLiteral("editor.session.getTokens(2).some(function (t) { return t.type === 'keyword'"
                                " || t.type === 'storage.type'; })")).toBool());
  }

  // Breaks of a long row: every screen row but the last is full, none is
  // wider than the wrap limit as the editor's own wrapping counts columns
  // (tabs to their stops, wide characters two), no pair is split, and the
  // line's end is on its last screen row.
  void longRow_breaksFillTheWidth_data()
  {
    QTest::addColumn<QString>("line"); // page expression
    QTest::newRow("plain") << "'abc '.repeat(5000)";
    QTest::newRow("tabs") << "('ab\\t' + 'x'.repeat(37)).repeat(400)";
    QTest::newRow("wide characters") << "('\\u4e2d\\u6587' + 'y'.repeat(13)).repeat(900)";
    QTest::newRow("surrogate pairs") << "('\\ud83d\\ude00' + 'z'.repeat(10)).repeat(1500)";
  }
  void longRow_breaksFillTheWidth()
  {
    QFETCH(QString, line);
    setPageText(QStringLiteral("' + ") + line + QStringLiteral(" + '"));
    const QString check = QStringLiteral(
      "(function () { var s = editor.session, line = s.getLine(0), limit = s.getWrapLimit();"
      " var splits = s.getRowSplitData(0), starts = [0].concat(splits), bad = [];"
      " for (var i = 0; i < starts.length; i++) {"
      "   var row = line.substring(starts[i], i + 1 < starts.length ? starts[i + 1] : line.length);"
      "   var width = s.$getDisplayTokens(row).length;"
      "   if (width > limit) bad.push('row ' + i + ' is ' + width + ' wide');"
      "   if (i + 1 < starts.length) {"
      "     var k = starts[i + 1], whole = /[\\ud800-\\udbff]/.test(line.charAt(k)) ? 2 : 1;"
      "     if (s.$getDisplayTokens(line.substring(starts[i], k + whole)).length <= limit)"
      "       bad.push('row ' + i + ' could hold one more');"
      "     if (/[\\udc00-\\udfff]/.test(line.charAt(starts[i + 1]))) bad.push('row ' + i + ' splits a pair');"
      "   }"
      " }"
      " var end = s.documentToScreenPosition(0, line.length);"
      " if (end.row !== splits.length) bad.push('end on screen row ' + end.row);"
      " return bad.slice(0, 3).join('; '); })()");
    QCOMPARE(eval(check).toString(), QString());
  }

  // Typing into a plain long row changes its breaks as a new layout would.
  void longRow_typingKeepsBreaksRight()
  {
    setPageText(QStringLiteral("' + 'q'.repeat(30000) + '"));
    const QString same = QStringLiteral(
      "(function () { var s = editor.session, kept = s.getRowSplitData(0).slice();"
      " s.$wrapData[0] = null; s.$updateWrapData(0, 0);"
      " return JSON.stringify(kept) === JSON.stringify(s.getRowSplitData(0)); })()");
    for (const QString &edit : {QStringLiteral("editor.session.insert({row: 0, column: 5}, 'abc')"),
                                QStringLiteral("editor.session.insert({row: 0, column: 0}, 'q'.repeat(500))"),
                                QStringLiteral("editor.session.remove(new (ace.require('ace/range').Range)(0, 10, 0, 900))"),
                                QStringLiteral("editor.session.insert({row: 0, column: 7}, '\\t')"),
                                QStringLiteral("editor.session.remove(new (ace.require('ace/range').Range)(0, 7, 0, 8))")}) {
      eval(edit + QStringLiteral("; 1"));
      QVERIFY2(eval(same).toBool(), qPrintable(edit));
    }
  }

  // Word Wrap off: the long line still wraps, the others do not, and the
  // setting reads "off"; when the last long line goes, the wrap mode goes
  // with it; wrap on again breaks every line.
  void wrapOff_onlyLongLinesBreak()
  {
    setPageText(QStringLiteral("' + 'w'.repeat(300) + '\\n' + 'v'.repeat(20000) + '"));
    eval(QStringLiteral("editor.setOption('wrap', false); 1"));
    QTRY_VERIFY(eval(QStringLiteral("editor.session.getUseWrapMode()")).toBool());
    QCOMPARE(eval(QStringLiteral("editor.session.getOption('wrap')")).toString(), QStringLiteral("off"));
    QCOMPARE(eval(QStringLiteral("editor.session.getRowLength(0)")).toInt(), 1);
    QVERIFY(eval(QStringLiteral("editor.session.getRowLength(1)")).toInt() > 100);
    QVERIFY(eval(QStringLiteral("editor.session.getScreenWidth()")).toInt() >= 300);
    eval(QStringLiteral("editor.session.doc.removeFullLines(1, 1); 1"));
    QTRY_VERIFY(!eval(QStringLiteral("editor.session.getUseWrapMode()")).toBool());
    eval(QStringLiteral("editor.undo(); 1"));
    QTRY_VERIFY(eval(QStringLiteral("editor.session.getUseWrapMode()")).toBool());
    QCOMPARE(eval(QStringLiteral("editor.session.getRowLength(0)")).toInt(), 1);
    eval(QStringLiteral("editor.setOption('wrap', true); 1"));
    QVERIFY(eval(QStringLiteral("editor.session.getRowLength(0)")).toInt() > 1);
    QCOMPARE(eval(QStringLiteral("editor.session.getOption('wrap')")).toString(), QStringLiteral("free"));
  }

  // The end of a long line is drawn, with the caret on it, and so is its
  // middle once scrolled to; only what is in view (and a screen either side)
  // is in the page, and the layers count from the screen row in view.
  void longLine_endAndMiddleDrawn_data()
  {
    QTest::addColumn<bool>("wrap");
    QTest::newRow("Word Wrap on") << true;
    QTest::newRow("Word Wrap off") << false;
  }
  void longLine_endAndMiddleDrawn()
  {
    QFETCH(bool, wrap);
    // Narrow, so that the line's screen rows reach past a million pixels.
    m_window.resize(420, 600);
    QVERIFY(ZarnikTest::waitFor([this] { return m_editor->width() <= 420; }, 5000));
    const auto wide = qScopeGuard([this] { m_window.resize(900, 600); });
    // Every unit's place shows in the text: "…|123456|…" marks column 123456.
    setPageText(QStringLiteral("' + (function () { var s = ''; for (var i = 0; s.length < 2400000; i += 10)"
                               " s += ('|' + i + '          ').substring(0, 10); return s; })() + '"));
    eval(QStringLiteral("editor.setOption('wrap', %1); 1").arg(wrap ? QStringLiteral("true") : QStringLiteral("false")));
    QTRY_VERIFY(eval(QStringLiteral("editor.session.getUseWrapMode()")).toBool());
    for (const QString &place : {QStringLiteral("editor.navigateFileEnd()"),
                                 QStringLiteral("editor.gotoLine(1, 1200000, false)")}) {
      eval(place + QStringLiteral("; editor.renderer.scrollCursorIntoView(null, 0.5); 1"));
      QVERIFY(waitDrawn());
      const int column = eval(QStringLiteral("editor.getCursorPosition().column")).toInt();
      // The text around the caret is drawn in view: inside the text area,
      // and inside the text layer's own box (a row past it is cut off).
      const QString mark = eval(QStringLiteral("(function () { var line = editor.session.getLine(0);"
                                               " var at = Math.floor((%1 - 5) / 10) * 10; return line.substr(at, 10); })()")
                                  .arg(column))
                             .toString();
      QCOMPARE(eval(QStringLiteral(
                      "(function (mark) { var layer = editor.renderer.$textLayer.element;"
                      " var walk = document.createTreeWalker(layer, NodeFilter.SHOW_TEXT), node;"
                      " while ((node = walk.nextNode()) && node.nodeValue.indexOf(mark) < 0) {}"
                      " if (!node) return 'not drawn';"
                      " var range = document.createRange(), at = node.nodeValue.indexOf(mark);"
                      " range.setStart(node, at); range.setEnd(node, at + mark.length);"
                      " var r = range.getBoundingClientRect(), box = layer.getBoundingClientRect();"
                      " var view = editor.renderer.scroller.getBoundingClientRect();"
                      " if (r.top < box.top || r.bottom > box.top + layer.offsetHeight) return 'cut off';"
                      " return r.top >= view.top && r.bottom <= view.bottom ? 'in view' : 'out of view'; })(%1)")
                      .arg(jsString(mark)))
                 .toString(),
               QStringLiteral("in view"));
      // The caret shows inside the text area.
      QVERIFY(eval(QStringLiteral(
                     "(function () { var c = editor.renderer.$cursorLayer.cursor.getBoundingClientRect();"
                     " var v = editor.renderer.scroller.getBoundingClientRect();"
                     " return c.height > 0 && c.top >= v.top && c.bottom <= v.bottom + 1 && c.left >= v.left"
                     " && c.left <= v.right; })()"))
                .toBool());
      // Bounded: a few screens of rows, whatever the line's length.
      QVERIFY(eval(QStringLiteral("editor.renderer.$textLayer.element.querySelectorAll('.ace_line').length")).toInt()
              < 300);
      QVERIFY(eval(QStringLiteral("editor.renderer.layerConfig.offset < editor.renderer.lineHeight")).toBool());
    }
  }

  // The caret and the mouse on a long row go by columns.
  void longRow_caretAndMouseByColumns()
  {
    setPageText(QStringLiteral("' + 'm'.repeat(50000) + '"));
    eval(QStringLiteral("editor.gotoLine(1, 25000, false); editor.renderer.scrollCursorIntoView(null, 0.5); 1"));
    QVERIFY(waitDrawn());
    QVERIFY(eval(QStringLiteral(
                   "(function () { var r = editor.renderer, s = editor.session;"
                   " var p = s.documentToScreenPosition(0, 25000);"
                   " var px = r.$cursorLayer.getPixelPosition({row: 0, column: 25000}, true);"
                   " return Math.abs(px.left - (r.$padding + p.column * r.characterWidth)) < 0.5; })()"))
              .toBool());
    // A click where the editor draws column 25,000 lands on it.
    QCOMPARE(eval(QStringLiteral("(function () { var r = editor.renderer;"
                                 " var xy = r.textToScreenCoordinates(0, 25000);"
                                 " var p = r.screenToTextCoordinates(xy.pageX + 1, xy.pageY + 2); return p.column; })()"))
               .toInt(),
             25000);
  }

  // On a long row with wide characters the caret is placed by measuring,
  // as on any such row: the element measured is that of its screen row.
  void longRow_measuredRowsFoundByScreenRow()
  {
    setPageText(QStringLiteral("' + ('\\u4e2d\\u6587' + 'y'.repeat(13)).repeat(2000) + '"));
    eval(QStringLiteral("editor.gotoLine(1, 15000, false); editor.renderer.scrollCursorIntoView(null, 0.5); 1"));
    QVERIFY(waitDrawn());
    QCOMPARE(eval(QStringLiteral(
                    "(function () { var r = editor.renderer, s = editor.session, p = s.documentToScreenPosition(0, 15000);"
                    " var splits = s.getRowSplitData(0), index = p.row - s.documentToScreenRow(0, 0);"
                    " var el = r.$fontMetrics.$findElementForScreenRow(p.row);"
                    " return el ? el.textContent === s.getLine(0).substring(splits[index - 1], splits[index]) : 'none'; })()"))
               .toString(),
             QStringLiteral("true"));
  }

  // The highlights of a search and of the selected word show at the end
  // of a long line too (Ace stopped at its first 500 matches), both one
  // unit under the bound and one over; only those in view are drawn.
  void highlights_atTheEndOfLongLines_data()
  {
    QTest::addColumn<int>("length");
    QTest::newRow("one under") << kExpectedLimit;
    QTest::newRow("one over") << kExpectedLimit + 1;
    QTest::newRow("2.4 MB") << 2400000;
  }
  void highlights_atTheEndOfLongLines()
  {
    QFETCH(int, length);
    setPageText(QStringLiteral("' + 'ab '.repeat(%1).substring(0, %2) + '").arg(length / 3 + 1).arg(length));
    // (A caret move sets the selected word's highlight: it comes after.)
    eval(QStringLiteral("editor.setOption('wrap', true); editor.navigateFileEnd();"
                        "editor.renderer.scrollCursorIntoView(null, 0.5); editor.session.highlight(/ab/g); 1"));
    QVERIFY(waitDrawn());
    QTRY_VERIFY(drawnHighlights() > 20);
    QVERIFY(drawnHighlights() < 2000);
    eval(QStringLiteral("editor.session.highlight(null); 1"));
  }

  // No fold starts on a long row; a short one keeps its widget.
  void folds_noneOnLongRows()
  {
    setPageText(QStringLiteral("function f() {\\n' + '{'.repeat(12000) + '\\n}"));
    QCOMPARE(eval(QStringLiteral("editor.session.getFoldWidget(0)")).toString(), QStringLiteral("start"));
    QCOMPARE(eval(QStringLiteral("editor.session.getFoldWidget(1)")).toString(), QString());
    QVERIFY(eval(QStringLiteral("editor.session.getFoldWidgetRange(1) === null")).toBool());
  }

  // A bracket's match on a long row is found within the bound, not past it;
  // on short rows as before.
  void brackets_matchedWithinTheBound_data()
  {
    QTest::addColumn<QString>("text"); // page expression, one line
    QTest::addColumn<int>("column");   // caret, after the bracket
    QTest::addColumn<QString>("match"); // "row,column", or "none"
    QTest::newRow("near, backwards") << "'x'.repeat(15000) + '(' + 'y'.repeat(100) + ')'" << 15102 << "0,15000";
    QTest::newRow("near, forwards") << "'(' + 'y'.repeat(100) + ')' + 'x'.repeat(15000)" << 1 << "0,101";
    QTest::newRow("nested") << "'x'.repeat(15000) + '((a)(b))'" << 15008 << "0,15000";
    QTest::newRow("beyond the bound") << "'(' + 'y'.repeat(12000) + ')' + 'x'.repeat(5000)" << 1 << "none";
    QTest::newRow("short row as before") << "'f(a, [1, 2])'" << 2 << "0,11";
  }
  void brackets_matchedWithinTheBound()
  {
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(QString, match);
    setPageText(QStringLiteral("' + ") + text + QStringLiteral(" + '"));
    const QString found =
      eval(QStringLiteral("(function () { var m = editor.session.findMatchingBracket({row: 0, column: %1});"
                          " return m ? m.row + ',' + m.column : 'none'; })()")
             .arg(column))
        .toString();
    QCOMPARE(found, match);
  }

  // Word completion on a long row takes its words from around the caret.
  void completion_wordsFromAroundTheCaret()
  {
    setPageText(QStringLiteral("' + 'farword ' + 'x '.repeat(20000) + 'nearword ' + 'x '.repeat(100) + 'ne"));
    const QString words = eval(QStringLiteral(
                                 "(function () { var got = []; var tc = ace.require('ace/autocomplete/text_completer');"
                                 " var line = editor.session.getLine(0);"
                                 " tc.getCompletions(editor, editor.session, {row: 0, column: line.length}, 'ne',"
                                 "   function (e, list) { got = list.map(function (c) { return c.value; }); });"
                                 " return got.sort().join(' '); })()"))
                            .toString();
    QVERIFY2(words.contains(QStringLiteral("nearword")), qPrintable(words));
    QVERIFY2(!words.contains(QStringLiteral("farword")), qPrintable(words));
  }

private:
  QVariant eval(const QString &script) { return ZarnikTest::evalIn(m_editor, script); }

  // The host's own way in (the shadow learns the text).
  void setText(const QString &text)
  {
    m_editor->SetText(text);
    QVERIFY(ZarnikTest::waitFor([&] { return eval(QStringLiteral("editor.getValue().length")).toInt() == text.size(); },
                                20000));
  }
  // A text made in the page: `body` goes between single quotes.
  void setPageText(const QString &body)
  {
    eval(QStringLiteral("editor.setValue('") + body + QStringLiteral("'); editor.clearSelection();"
                                                                     "editor.gotoLine(1, 0, false); 1"));
  }
  static QString jsString(const QString &text)
  {
    QString out = text;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
  }
  // Waits until the editor has drawn what it was asked to show.
  bool waitDrawn()
  {
    eval(QStringLiteral("window.drawnNow = 0; editor.renderer.once('afterRender', function () {"
                        " window.drawnNow = 1; }); editor.renderer.updateFull(); 1"));
    return ZarnikTest::waitFor([this] { return eval(QStringLiteral("window.drawnNow")).toInt() == 1; }, 10000);
  }
  // Highlight markers inside the text area.
  int drawnHighlights()
  {
    return eval(QStringLiteral("(function () { var v = editor.renderer.scroller.getBoundingClientRect();"
                               " return Array.prototype.filter.call("
                               "  editor.renderer.$markerBack.element.querySelectorAll('.ace_selected-word'),"
                               "  function (m) { var r = m.getBoundingClientRect();"
                               "    return r.bottom > v.top && r.top < v.bottom; }).length; })()"))
      .toInt();
  }

  QTemporaryDir m_dir;
  QMainWindow m_window;
  CCodeEditor *m_editor = nullptr;
};

ZARNIK_TEST_MAIN(TestLongLines)
#include "tst_longlines.moc"
