// ctest-labels: web x11
// Typing into the real page with real key events: what a key does is the
// same as ever (typing over a selection, Enter keeping the indent, a held
// key repeating, input methods, undo), while the work a key sets off beyond
// its character waits for the frame that shows it: the live completion
// popup, the caret's place on plain lines, the syntax worker's look. Runs on
// the X11 platform under Xvfb.
#include "common/testenv.h"

#include "editor/codeeditor.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QRegularExpression>

namespace {

constexpr int kLoadTimeout = 60000;

// Page expressions.
const QString kPopupOpen =
  QStringLiteral("(editor.completer && editor.completer.popup && editor.completer.popup.isOpen) ? 1 : 0");

} // namespace

class TestTyping : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase()
  {
    m_window.resize(900, 600);
    m_editor = new CCodeEditor(&m_window);
    m_editor->setDocumentTitle(QStringLiteral("typing.js"));
    m_window.setCentralWidget(m_editor);
    m_window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    QVERIFY(ZarnikTest::waitFor([this] { return m_editor->isLoaded(); }, kLoadTimeout));
    m_window.activateWindow();
    eval(QStringLiteral("editor.focus(); 1"));
    QVERIFY(ZarnikTest::waitFor([this] { return proxy() && proxy()->hasFocus(); }, 10000));
  }

  void init()
  {
    setMode(QStringLiteral("ace/mode/javascript"));
    eval(QStringLiteral("editor.setOption('enableLiveAutocompletion', true); 1"));
    closePopup();
  }

  // Keys as a person types them: what reaches the text is what Ace made of
  // them before.
  void keys_editAsBefore_data()
  {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("place"); // page script putting caret and selection
    QTest::addColumn<QString>("keys");  // typed; "\n" is Enter, "\b" BackSpace, "\x1a" Ctrl+Z
    QTest::addColumn<QString>("expected");

    QTest::newRow("over a selection") << "text" << "hello world"
                                      << "editor.selection.setRange(new (ace.require('ace/range').Range)(0, 6, 0, 11))"
                                      << "there" << "hello there";
    QTest::newRow("Enter keeps the indent") << "javascript" << "function f() {\n    var a = 1;"
                                            << "editor.navigateFileEnd()" << "\nb"
                                            << "function f() {\n    var a = 1;\n    b";
    QTest::newRow("Enter inside braces") << "javascript" << "if (a) {}" << "editor.moveCursorTo(0, 8)" << "\n"
                                         << "if (a) {\n    \n}";
    QTest::newRow("BackSpace") << "text" << "abc" << "editor.navigateFileEnd()" << "\b\b" << "a";
    QTest::newRow("undo takes the word back") << "text" << "one " << "editor.navigateFileEnd()"
                                              << QStringLiteral("two\x1a") << "one ";
  }

  void keys_editAsBefore()
  {
    QFETCH(QString, mode);
    QFETCH(QString, text);
    QFETCH(QString, place);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    setMode(QStringLiteral("ace/mode/") + mode);
    setText(text);
    eval(place + QStringLiteral("; 1"));
    for (const QChar c : keys) {
      if (c == QLatin1Char('\n'))
        QTest::keyClick(proxy(), Qt::Key_Return);
      else if (c == QLatin1Char('\b'))
        QTest::keyClick(proxy(), Qt::Key_Backspace);
      else if (c == QChar(0x1a))
        QTest::keyClick(proxy(), Qt::Key_Z, Qt::ControlModifier);
      else
        QTest::keyClick(proxy(), c.toLatin1());
      // Each key after the last one's frame: a completion popup that opens
      // on the way takes Enter as a person would see it do.
      closePopupAfterFrames();
    }
    QTRY_COMPARE(ZarnikTest::pageText(m_editor), expected);
  }

  // A key held down comes as repeated presses and one release.
  void heldKey_repeats()
  {
    setMode(QStringLiteral("ace/mode/text"));
    setText(QString());
    for (int i = 0; i < 5; ++i) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"), i > 0);
      QCoreApplication::sendEvent(proxy(), &press);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"), false);
    QCoreApplication::sendEvent(proxy(), &release);
    QTRY_COMPARE(ZarnikTest::pageText(m_editor), QStringLiteral("-----"));
  }

  // An input method's committed text lands like typed text.
  void inputMethod_commitLands()
  {
    setMode(QStringLiteral("ace/mode/text"));
    setText(QStringLiteral("caf"));
    eval(QStringLiteral("editor.navigateFileEnd(); 1"));
    QInputMethodEvent preedit(QStringLiteral("e"), {});
    QCoreApplication::sendEvent(proxy(), &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u00e9"));
    QCoreApplication::sendEvent(proxy(), &commit);
    QTRY_COMPARE(ZarnikTest::pageText(m_editor), QStringLiteral("caf\u00e9"));
  }

  // The live popup opens after the frame that shows the typed letter, and
  // its list takes the arrow keys and Enter.
  void liveCompletion_opensAfterTheLetter_takesArrowsAndEnter()
  {
    setText(QStringLiteral("var alpha = 1, alphabet = 2;\n"));
    eval(QStringLiteral("editor.navigateFileEnd(); 1"));
    // The letter is in the text and on its way to the screen before the
    // popup has been looked for.
    QCOMPARE(eval(QStringLiteral("window.seenAtFrame = null;"
                                 "editor.session.once('change', function () {"
                                 "  editor.renderer.once('afterRender', function () {"
                                 "    window.seenAtFrame = [editor.getValue().slice(-1), ")
                  + kPopupOpen + QStringLiteral("];"
                                                "  });"
                                                "}); 1"))
               .toInt(),
             1);
    QTest::keyClick(proxy(), 'a');
    QTest::keyClick(proxy(), 'l');
    QTRY_COMPARE(eval(kPopupOpen).toInt(), 1);
    const QStringList seen = eval(QStringLiteral("window.seenAtFrame ? window.seenAtFrame.join('|') : ''"))
                               .toString().split(QLatin1Char('|'));
    QCOMPARE(seen.size(), 2);
    QVERIFY(seen.at(0) == QLatin1String("a") || seen.at(0) == QLatin1String("l"));
    QVERIFY2(seen.at(1) == QLatin1String("0"), "the popup was open in the letter's own frame");

    QCOMPARE(eval(QStringLiteral("editor.completer.popup.getRow()")).toInt(), 0);
    QTest::keyClick(proxy(), Qt::Key_Down);
    QTRY_COMPARE(eval(QStringLiteral("editor.completer.popup.getRow()")).toInt(), 1);
    // The arrow moved the choice, not the caret.
    QCOMPARE(eval(QStringLiteral("editor.getCursorPosition().column")).toInt(), 2);
    const QString chosen = eval(QStringLiteral("editor.completer.popup.getData(1).value")).toString();
    QVERIFY(chosen.startsWith(QLatin1String("al")));
    QTest::keyClick(proxy(), Qt::Key_Return);
    QTRY_COMPARE(ZarnikTest::pageText(m_editor), QStringLiteral("var alpha = 1, alphabet = 2;\n") + chosen);
  }

  // Ctrl+Space opens at once; Escape typed before a live popup came drops
  // it; with the option off, typing opens none.
  void liveCompletion_explicitAtOnce_droppedByEscape_offByOption()
  {
    setText(QStringLiteral("var alpha = 1, alphabet = 2;\n"));
    eval(QStringLiteral("editor.navigateFileEnd(); 1"));
    QCOMPARE(eval(QStringLiteral("editor.insert('al'); editor.execCommand('startAutocomplete'); ") + kPopupOpen)
               .toInt(),
             1);
    closePopup();

    QTest::keyClick(proxy(), 'p');
    QTest::keyClick(proxy(), Qt::Key_Escape);
    closePopupAfterFrames(false);
    QCOMPARE(eval(kPopupOpen).toInt(), 0);
    QCOMPARE(ZarnikTest::pageText(m_editor), QStringLiteral("var alpha = 1, alphabet = 2;\nalp"));

    m_editor->SetOption(QStringLiteral("Enable Auto Completion"), false);
    QTRY_COMPARE(eval(QStringLiteral("editor.getOption('enableLiveAutocompletion') ? 1 : 0")).toInt(), 0);
    QTest::keyClick(proxy(), 'h');
    QTRY_COMPARE(ZarnikTest::pageText(m_editor), QStringLiteral("var alpha = 1, alphabet = 2;\nalph"));
    closePopupAfterFrames(false);
    QCOMPARE(eval(kPopupOpen).toInt(), 0);
  }

  // A list longer than the popup scrolls, and each row's kind ("local",
  // "keyword") shows whole beside the scroll bar. Closed, the popup is hidden;
  // opened again, it shows its new list.
  void completionPopup_rowsWholeBesideItsScrollBar_hiddenWhenClosed()
  {
    QString words;
    for (int i = 0; i < 12; ++i)
      words += QStringLiteral("var rest%1 = %1;\n").arg(i);
    setText(words);
    eval(QStringLiteral("editor.navigateFileEnd(); 1"));
    QCOMPARE(eval(QStringLiteral("editor.insert('rest'); editor.execCommand('startAutocomplete'); ") + kPopupOpen)
               .toInt(),
             1);
    // The rows are clipped where the popup's scrolling area ends, left of
    // its scroll bar.
    const QString rowEnds = QStringLiteral(
      "(function () {"
      "  var popup = editor.completer.popup;"
      "  var kinds = popup.container.querySelectorAll('.ace_completion-meta');"
      "  if (!popup.renderer.scrollBarV.isVisible || kinds.length < 8) return 'not drawn yet';"
      "  var clip = popup.renderer.scroller.getBoundingClientRect().right;"
      "  for (var i = 0; i < kinds.length; i++)"
      "    if (kinds[i].getBoundingClientRect().right > clip + 0.5) return 'cut off';"
      "  return 'whole';"
      "})()");
    QTRY_COMPARE(eval(rowEnds).toString(), QStringLiteral("whole"));

    closePopup();
    QCOMPARE(eval(QStringLiteral("getComputedStyle(editor.completer.popup.container).visibility")).toString(),
             QStringLiteral("hidden"));
    QCOMPARE(eval(QStringLiteral("editor.insert('1'); editor.execCommand('startAutocomplete'); ") + kPopupOpen)
               .toInt(),
             1);
    QCOMPARE(eval(QStringLiteral("getComputedStyle(editor.completer.popup.container).visibility")).toString(),
             QStringLiteral("visible"));
    QTRY_VERIFY(eval(QStringLiteral("editor.completer.popup.getData(0).value")).toString().startsWith(
      QLatin1String("rest1")));
  }

  // Opened again with the list it showed, after its choice went down the
  // list, the popup shows the list from the top with the first row chosen,
  // and Enter takes that row; opening it again and again draws no more
  // markers than the first time.
  void completionPopup_openedAgainWithTheSameList()
  {
    QString words;
    for (int i = 0; i < 12; ++i)
      words += QStringLiteral("var rest%1 = %1;\n").arg(i);
    setText(words);
    eval(QStringLiteral("editor.navigateFileEnd(); editor.insert('rest'); 1"));
    const QString open = QStringLiteral("editor.execCommand('startAutocomplete'); ") + kPopupOpen;
    const QString markers = QStringLiteral("Object.keys(editor.completer.popup.session.getMarkers(false)).length");
    const QString firstShown = QStringLiteral("editor.completer.popup.renderer.getFirstVisibleRow()");
    QCOMPARE(eval(open).toInt(), 1);
    for (int i = 0; i < 10; ++i)
      QTest::keyClick(proxy(), Qt::Key_Down);
    QTRY_COMPARE(eval(QStringLiteral("editor.completer.popup.getRow()")).toInt(), 10);
    QTRY_VERIFY(eval(firstShown).toInt() > 0);
    QTest::keyClick(proxy(), Qt::Key_Escape);
    QTRY_COMPARE(eval(kPopupOpen).toInt(), 0);
    const int drawn = eval(markers).toInt();

    for (int i = 0; i < 5; ++i) {
      QCOMPARE(eval(open).toInt(), 1);
      closePopupAfterFrames(i < 4);
    }
    QCOMPARE(eval(QStringLiteral("editor.completer.popup.getRow()")).toInt(), 0);
    QTRY_COMPARE(eval(firstShown).toInt(), 0);
    QCOMPARE(eval(markers).toInt(), drawn);
    const QString first = eval(QStringLiteral("editor.completer.popup.getData(0).value")).toString();
    QVERIFY(first.startsWith(QLatin1String("rest")));
    QTRY_COMPARE(eval(QStringLiteral("editor.completer.popup.container.querySelector('.ace_line').textContent"))
                   .toString()
                   .startsWith(first),
                 true);
    QTest::keyClick(proxy(), Qt::Key_Return);
    QTRY_COMPARE(ZarnikTest::pageText(m_editor), words + first);
  }

  // The live popup offers a word written far from the caret since it last
  // opened, and no longer one deleted; opened after the editor's theme
  // changed, it takes the new theme.
  void liveCompletion_followsEditsFarAway_andTheTheme()
  {
    QString text;
    for (int i = 0; i < 1000; ++i)
      text += QStringLiteral("var filler%1 = %1;\n").arg(i);
    setText(text);
    eval(QStringLiteral("editor.navigateFileEnd(); 1"));
    const QString offered = QStringLiteral("((%1) && editor.completer.popup.data.some(function (w) {"
                                           "  return w.value === 'quagmire'; })) ? 1 : 0")
                              .arg(kPopupOpen);
    typeAndSettle("fil");
    QTRY_COMPARE(eval(kPopupOpen).toInt(), 1);
    QCOMPARE(eval(offered).toInt(), 0);
    QTest::keyClick(proxy(), Qt::Key_Escape);
    eval(QStringLiteral("editor.session.insert({row: 2, column: 0}, 'quagmire '); 1"));
    typeAndSettle("\b\b\bqua");
    QTRY_COMPARE(eval(offered).toInt(), 1);
    QTest::keyClick(proxy(), Qt::Key_Escape);
    eval(QStringLiteral("editor.session.remove(new (ace.require('ace/range').Range)(2, 0, 2, 9)); 1"));
    typeAndSettle("\b\b\bqua");
    QCOMPARE(eval(offered).toInt(), 0);
    closePopup();

    const QString theme = eval(QStringLiteral("editor.getTheme()")).toString();
    eval(QStringLiteral("editor.setTheme('ace/theme/monokai'); 1"));
    QTRY_COMPARE(eval(QStringLiteral("editor.renderer.theme && editor.renderer.theme.cssClass")).toString(),
                 QStringLiteral("ace-monokai"));
    typeAndSettle("\b\b\bfil");
    QTRY_COMPARE(eval(kPopupOpen).toInt(), 1);
    QCOMPARE(eval(QStringLiteral("editor.completer.popup.container.classList.contains('ace-monokai')"
                                 " && editor.completer.popup.container.classList.contains('ace_dark') ? 1 : 0"))
               .toInt(),
             1);
    closePopup();
    eval(QStringLiteral("editor.setTheme('%1'); 1").arg(theme));
    QTRY_VERIFY(eval(QStringLiteral("editor.renderer.theme.cssClass")).toString() != QLatin1String("ace-monokai"));
  }

  // Emmet's Tab expands an abbreviation typed in an HTML document. (An open
  // completion popup takes Tab for itself, as it always did: Escape first.)
  void emmetTab_expands()
  {
    setMode(QStringLiteral("ace/mode/html"));
    QTRY_COMPARE_WITH_TIMEOUT(eval(QStringLiteral("typeof window.emmet")).toString(), QStringLiteral("object"),
                              10000);
    setText(QString());
    for (const char c : QByteArray("ul>li*2")) {
      QTest::keyClick(proxy(), c);
      closePopupAfterFrames(false);
    }
    QTRY_COMPARE(ZarnikTest::pageText(m_editor), QStringLiteral("ul>li*2"));
    QTest::keyClick(proxy(), Qt::Key_Escape);
    QTRY_COMPARE(eval(kPopupOpen).toInt(), 0);
    QTest::keyClick(proxy(), Qt::Key_Tab);
    QTRY_COMPARE(ZarnikTest::pageText(m_editor).remove(QRegularExpression(QStringLiteral("\\s"))),
                 QStringLiteral("<ul><li></li><li></li></ul>"));
  }

  // On a plain line the caret's place is the column times the character
  // width, as measured on the page; other lines are measured as before.
  void caretPlace_plainLinesByColumns_data()
  {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("plain");
    QTest::newRow("code") << "function f(a, b) { return a * 2 + b; } // x" << true;
    QTest::newRow("tabs and blanks") << "\t\tif (x)  {\ty = '~';" << true;
    QTest::newRow("accented") << "caf\u00e9 cr\u00e8me" << false;
    QTest::newRow("wide characters") << "\u65e5\u672c\u8a9e abc" << false;
    QTest::newRow("emoji") << "a \U0001F600 b" << false;
  }

  void caretPlace_plainLinesByColumns()
  {
    QFETCH(QString, line);
    QFETCH(bool, plain);
    setMode(QStringLiteral("ace/mode/text"));
    eval(QStringLiteral("editor.setOption('wrap', false); 1"));
    setText(line);
    eval(QStringLiteral("editor.renderer.updateFull(true); 1"));
    // For every column: the width the page now gives, the width a DOM range
    // measures, and whether the two were reached alike.
    const QString script = QStringLiteral(R"(
      (function () {
        var fm = editor.renderer.$fontMetrics, worst = 0, same = true;
        var end = editor.session.documentToScreenPosition(0, editor.session.getLine(0).length).column;
        for (var col = 0; col <= end; col++) {
          var given = fm.textWidth(0, col);
          var measured = fm.$measureLineToColumn(fm.$findElementForScreenRow(0), col);
          worst = Math.max(worst, Math.abs(given - measured));
          same = same && given === measured;
        }
        return worst + '|' + same;
      })()
    )");
    const QStringList result = eval(script).toString().split(QLatin1Char('|'));
    QCOMPARE(result.size(), 2);
    QVERIFY2(result.at(0).toDouble() <= 0.5, qPrintable(QStringLiteral("off by %1 px").arg(result.at(0))));
    if (!plain)
      QCOMPARE(result.at(1), QStringLiteral("true"));
    eval(QStringLiteral("editor.setOption('wrap', true); 1"));
  }

  // Without wrapping, the text is as wide as its widest line drawn: plain
  // lines are counted in columns, the others measured.
  void textWidth_widestLineDrawn_data() { caretPlace_plainLinesByColumns_data(); }

  void textWidth_widestLineDrawn()
  {
    QFETCH(QString, line);
    setMode(QStringLiteral("ace/mode/text"));
    eval(QStringLiteral("editor.setOption('wrap', false); 1"));
    setText(QStringLiteral("short\n") + line.repeated(8) + QStringLiteral("\nend"));
    const QString script = QStringLiteral(R"(
      (function () {
        var renderer = editor.renderer, range = document.createRange(), widest = 0;
        renderer.updateFull(true);
        renderer.$textLayer.$lines.cells.forEach(function (cell) {
          range.selectNodeContents(cell.element);
          widest = Math.max(widest, range.getBoundingClientRect().width);
        });
        return Math.abs(renderer.$getLongestRenderedLine() - widest);
      })()
    )");
    const double off = eval(script).toDouble();
    QVERIFY2(off <= 0.5, qPrintable(QStringLiteral("off by %1 px").arg(off)));
    eval(QStringLiteral("editor.setOption('wrap', true); 1"));
  }

  // The syntax worker gets the changes once the text has rested: two
  // changes a tenth of a second apart reach it together.
  void syntaxWorker_getsChangesOnceTheTextRests()
  {
    setText(QStringLiteral("var a = 1;\n"));
    // The worker is up and has been sent everything so far.
    QVERIFY(ZarnikTest::waitFor(
      [this] {
        return eval(QStringLiteral("(editor.session.$worker && !editor.session.$worker.deltaQueue) ? 1 : 0")).toInt();
      },
      10000));
    eval(QStringLiteral(R"(
      window.workerBatches = [];
      window.typingDone = false;
      var worker = editor.session.$worker, emit = worker.emit;
      worker.emit = function (event, data) {
        if (event === 'change')
          window.workerBatches.push(data.data.length / 2);
        return emit.apply(this, arguments);
      };
      editor.navigateFileEnd();
      editor.insert('b');
      setTimeout(function () {
        editor.insert('c');
        setTimeout(function () { window.typingDone = true; }, 1500);
      }, 100);
      1
    )"));
    QVERIFY(ZarnikTest::waitFor([this] { return eval(QStringLiteral("window.typingDone")).toBool(); }, 20000));
    QCOMPARE(eval(QStringLiteral("window.workerBatches.join(',')")).toString(), QStringLiteral("2"));
  }

private:
  QWidget *proxy() const { return m_editor->focusProxy(); }
  QVariant eval(const QString &script) { return ZarnikTest::evalIn(m_editor, script); }

  void setMode(const QString &mode) { eval(QStringLiteral("editor.session.setMode('%1'); 1").arg(mode)); }
  void setText(const QString &text)
  {
    m_editor->SetText(text);
    QVERIFY(ZarnikTest::waitFor([&] { return ZarnikTest::pageText(m_editor) == text; }, 10000));
  }
  void closePopup() { eval(QStringLiteral("if (editor.completer) editor.completer.detach(); 1")); }
  // Types `keys` ("\b" is BackSpace), each after the last one's frame, and
  // waits for the frames after the last: a live popup is open by then.
  void typeAndSettle(const QString &keys)
  {
    for (const QChar c : keys) {
      if (c == QLatin1Char('\b'))
        QTest::keyClick(proxy(), Qt::Key_Backspace);
      else
        QTest::keyClick(proxy(), c.toLatin1());
      closePopupAfterFrames(false);
    }
  }
  // Waits until the page has drawn two frames and run what waited for them;
  // then closes a popup that opened meanwhile unless told to leave it.
  void closePopupAfterFrames(bool close = true)
  {
    eval(QStringLiteral("window.framesSeen = 0; requestAnimationFrame(function () {"
                        "  requestAnimationFrame(function () { setTimeout(function () { window.framesSeen = 1; }, 0); });"
                        "}); 1"));
    QVERIFY(ZarnikTest::waitFor([this] { return eval(QStringLiteral("window.framesSeen")).toInt() == 1; }, 10000));
    if (close)
      closePopup();
  }

  QMainWindow m_window;
  CCodeEditor *m_editor = nullptr;
};

ZARNIK_TEST_MAIN(TestTyping)
#include "tst_typing.moc"
