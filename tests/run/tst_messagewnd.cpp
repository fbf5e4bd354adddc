// Console of the output pane: colours, line breaks, coalescing, typed keys.
#include "common/testenv.h"

#include "core/console.h"
#include "run/messagewnd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>

namespace {
// The document as (text, colour code) runs, adjacent equal colours merged.
struct Styled
{
  QString text;
  QColor colour;
  bool operator==(const Styled &o) const { return text == o.text && colour == o.colour; }
};

// Rebuilds the text from blocks and fragments. The break between two blocks is in no fragment, so
// it is added as "\n" to the run before it: blue "a" and blue "b" on two lines give the single run
// "a\nb".
QList<Styled> styledRuns(QTextDocument *document)
{
  QList<Styled> runs;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    if (block != document->begin()) {
      // When the document begins with an empty block there is no run to extend, so the break opens
      // a black one.
      if (!runs.isEmpty())
        runs.last().text += QLatin1Char('\n');
      else
        runs.append({QStringLiteral("\n"), QColor(0, 0, 0)});
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      // Text without a colour of its own counts as black, the colour of a default brush.
      const QColor colour = fragment.charFormat().foreground().color();
      // Merging makes the result independent of how many inserts the text came in.
      if (!runs.isEmpty() && runs.last().colour == colour)
        runs.last().text += fragment.text();
      else
        runs.append({fragment.text(), colour});
    }
  }
  return runs;
}
} // namespace

namespace QTest {
template <>
char *toString(const Styled &run)
{
  // Qt Test frees the string with delete[], so it has to be a copy made by qstrdup and not a
  // pointer into the temporary bytes.
  return qstrdup(QStringLiteral("(%1, %2)").arg(run.text, run.colour.name()).toUtf8().constData());
}
} // namespace QTest

// Each test makes its own console, which registers itself as the sink for AppendConsoleText.
// Appended text is queued first and reaches the document on flushPendingText() or on a later pass
// of the event loop. The tests therefore look at two things: consoleText(), which already covers
// text that was not flushed, and the document, which holds what is shown.
class TestMessageWnd : public QObject
{
  Q_OBJECT

private slots:
  void colours_data();
  void colours();
  void lineBreaks_data();
  void lineBreaks();
  void registration_followsLifetime();
  void clear_dropsQueuedText();
  void flood_isCoalescedAndExact();
  void longLines_shownContinuedCopiedWhole_data();
  void longLines_shownContinuedCopiedWhole();
  void typedKeys_goToRunnerNotText();
};

// Only 1, 2 and 4 give a colour other than black. The echo code and codes outside the known range,
// such as 7 and -1, give black.
void TestMessageWnd::colours_data()
{
  QTest::addColumn<int>("code");
  QTest::addColumn<QColor>("colour");
  QTest::newRow("black") << 0 << QColor(0, 0, 0);
  QTest::newRow("red") << 1 << QColor(255, 0, 0);
  QTest::newRow("yellow") << 2 << QColor(255, 255, 0);
  QTest::newRow("echo") << 3 << QColor(0, 0, 0);
  QTest::newRow("blue") << 4 << QColor(0, 0, 255);
  QTest::newRow("unknown") << 7 << QColor(0, 0, 0);
  QTest::newRow("negative") << -1 << QColor(0, 0, 0);
}

void TestMessageWnd::colours()
{
  QFETCH(int, code);
  QFETCH(QColor, colour);
  CMessageWnd console;
  // Blue text stands before the tested piece, to show that the piece takes its own colour and does
  // not go on in the last one.
  AppendConsoleText(QStringLiteral("before "), ConsoleBlue);
  // Characters with a meaning in HTML must arrive as they are, not as markup.
  AppendConsoleText(QStringLiteral("x<&>'\"\\"), code);
  console.flushPendingText();
  const QList<Styled> runs = styledRuns(console.document());
  // Neighbouring runs of one colour merge, so the blue row expects a single run and the others
  // two.
  const QList<Styled> expected =
      colour == QColor(0, 0, 255)
          ? QList<Styled>{{QStringLiteral("before x<&>'\"\\"), colour}}
          : QList<Styled>{{QStringLiteral("before "), QColor(0, 0, 255)}, {QStringLiteral("x<&>'\"\\"), colour}};
  QCOMPARE(runs, expected);
}

void TestMessageWnd::lineBreaks_data()
{
  QTest::addColumn<QStringList>("chunks");
  QTest::addColumn<QString>("text");
  QTest::newRow("lf") << QStringList{QStringLiteral("a\nb\n")} << QStringLiteral("a\nb\n");
  QTest::newRow("crlf") << QStringList{QStringLiteral("a\r\nb")} << QStringLiteral("a\nb");
  QTest::newRow("lone cr") << QStringList{QStringLiteral("a\rb")} << QStringLiteral("a\nb");
  // The CR ends one chunk and its LF begins the next; together they are still one break.
  QTest::newRow("crlf split") << QStringList{QStringLiteral("a\r"), QStringLiteral("\nb")}
                              << QStringLiteral("a\nb");
  // Only the first LF belongs to the CR before it. The second is a break of its own, which makes
  // two.
  QTest::newRow("cr then lf alone") << QStringList{QStringLiteral("a\r"), QStringLiteral("\n"), QStringLiteral("\nb")}
                                    << QStringLiteral("a\n\nb");
  // The first CR stands alone and the second pairs with the LF, so there are two breaks, not
  // three.
  QTest::newRow("cr cr lf") << QStringList{QStringLiteral("a\r\r\nb")} << QStringLiteral("a\n\nb");
  QTest::newRow("nothing trimmed") << QStringList{QStringLiteral("  x \t"), QString(), QStringLiteral(" ")}
                                   << QStringLiteral("  x \t ");
}

void TestMessageWnd::lineBreaks()
{
  QFETCH(QStringList, chunks);
  QFETCH(QString, text);
  CMessageWnd console;
  // Once coalesced into one batch, once inserted chunk by chunk: same text.
  for (const QString &chunk : chunks)
    console.appendConsoleText(chunk, ConsoleBlack);
  QCOMPARE(console.consoleText(), text);
  console.clearConsole();
  for (const QString &chunk : chunks) {
    console.appendConsoleText(chunk, ConsoleRed);
    console.flushPendingText();
  }
  QCOMPARE(console.consoleText(), text);
}

void TestMessageWnd::registration_followsLifetime()
{
  AppendConsoleText(QStringLiteral("nobody listens"), ConsoleBlack); // no console: no effect
  {
    CMessageWnd console;
    // QCOMPARE wants the same type on both sides, and the cast also gives the address of the sink
    // part of the widget.
    QCOMPARE(RegisteredConsoleSink(), static_cast<ConsoleSink *>(&console));
    AppendConsoleText(QStringLiteral("one"), ConsoleBlack);
    // The text appears without any explicit flush, on the next loop pass.
    QTRY_COMPARE(console.toPlainText(), QStringLiteral("one"));
    ClearConsole();
    QCOMPARE(console.consoleText(), QString());
  }
  // The destructor has taken the registration back, so the calls below find no console and do
  // nothing.
  QCOMPARE(RegisteredConsoleSink(), nullptr);
  AppendConsoleText(QStringLiteral("after"), ConsoleBlack);
  ClearConsole();
}

void TestMessageWnd::clear_dropsQueuedText()
{
  CMessageWnd console;
  console.appendConsoleText(QStringLiteral("old\n"), ConsoleBlue);
  console.flushPendingText();
  console.appendConsoleText(QStringLiteral("queued"), ConsoleRed);
  console.clearConsole();
  console.appendConsoleText(QStringLiteral("new"), ConsoleBlack);
  // Waits for the queue to empty by itself instead of flushing, so that a pass planned before the
  // clear would show up if it brought "queued" back.
  QTRY_VERIFY(!console.hasPendingText());
  QCOMPARE(console.toPlainText(), QStringLiteral("new"));
  QCOMPARE(styledRuns(console.document()), (QList<Styled>{{QStringLiteral("new"), QColor(0, 0, 0)}}));
}

void TestMessageWnd::flood_isCoalescedAndExact()
{
  CMessageWnd console;
  console.resize(600, 300);
  console.show();
  QSignalSpy shown(&console, &CMessageWnd::textShown);
  QString expected;
  const int chunks = 20000;
  for (int i = 0; i < chunks; ++i) {
    // Every line has a surrogate pair and a CR LF, which must stay whole when chunks are joined
    // into batches.
    const QString chunk = QStringLiteral("line %1 \u00e9\U0001F600\r\n").arg(i);
    console.appendConsoleText(chunk, i % 2 ? ConsoleBlue : ConsoleRed);
    expected += QStringLiteral("line %1 \u00e9\U0001F600\n").arg(i);
  }
  // A very long line after it is inserted in steps and still arrives whole.
  const QString longLine = QString(3 * CMessageWnd::FlushStepChars + 7, QLatin1Char('x')) +
                           QStringLiteral("\U0001F600");
  // Three full flush steps and seven characters more, then a surrogate pair, so the text needs
  // more than three steps.
  console.appendConsoleText(longLine, ConsoleBlack);
  expected += longLine;
  QTRY_VERIFY_WITH_TIMEOUT(!console.hasPendingText(), 30000);
  // Far fewer inserts than chunks, and the document holds exactly what came.
  QVERIFY2(shown.count() < 20, qPrintable(QString::number(shown.count())));
  QCOMPARE(console.consoleText(), expected);
  // characterCount() includes the final block separator, so the last cursor position is one less:
  // the cursor stands at the end of the output.
  QCOMPARE(console.textCursor().position(), console.document()->characterCount() - 1);
  // Alternating colours survived the coalescing, run by run.
  QTextBlock block = console.document()->findBlockByNumber(101);
  QCOMPARE(block.begin().fragment().charFormat().foreground().color(), QColor(0, 0, 255));
  block = console.document()->findBlockByNumber(100);
  QCOMPARE(block.begin().fragment().charFormat().foreground().color(), QColor(255, 0, 0));
}

void TestMessageWnd::longLines_shownContinuedCopiedWhole_data()
{
  QTest::addColumn<QStringList>("chunks");
  const int limit = CMessageWnd::DisplayLineChars;
  const QString x(limit, QLatin1Char('x'));
  QTest::newRow("exactly the limit") << QStringList{x + QStringLiteral("\nnext\n")};
  // The "y" is the one character too many; the empty line after "next" must survive beside the
  // continued line.
  QTest::newRow("one over, then lines") << QStringList{QStringLiteral("head\n") + x + QStringLiteral("y\nnext\n\nlast")};
  // The first two chunks make limit + 3 characters, so the limit is reached in the middle of the
  // second, although no chunk alone is over it.
  QTest::newRow("grown over chunks") << QStringList{x.left(limit - 3), QStringLiteral("abcdef"), x, QStringLiteral("\r\nz")};
  // After limit - 1 letters there is room for one code unit, but the emoji needs two, so the limit
  // falls between its halves.
  QTest::newRow("surrogate at the cut") << QStringList{x.left(limit - 1) + QStringLiteral("\U0001F600\U0001F600")};
  QTest::newRow("many times the limit") << QStringList{QString(5 * limit + 11, QLatin1Char('q')), QStringLiteral("\n")};
}

// The document may break a long line to keep its blocks within the limit, but consoleText() and
// copied text must not contain those extra breaks.
void TestMessageWnd::longLines_shownContinuedCopiedWhole()
{
  QFETCH(QStringList, chunks);
  CMessageWnd console;
  QString expected;
  int colour = 0;
  for (const QString &chunk : chunks) {
    // Alternating colours make a continued line consist of differently coloured pieces.
    console.appendConsoleText(chunk, (colour++) % 2 ? ConsoleBlue : ConsoleRed);
    expected += chunk;
  }
  expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QCOMPARE(console.consoleText(), expected);
  // The length of a block includes its separator, hence the 1 taken off.
  for (QTextBlock block = console.document()->begin(); block.isValid(); block = block.next())
    QVERIFY2(block.length() - 1 <= CMessageWnd::DisplayLineChars, qPrintable(QString::number(block.blockNumber())));
  console.selectAll();
  // Emptied first, so that text from an earlier row cannot pass for the copy.
  QGuiApplication::clipboard()->clear();
  console.copy();
  QCOMPARE(QGuiApplication::clipboard()->text(), expected);
  // A selection that starts and ends inside the text.
  QTextCursor cursor(console.document());
  cursor.setPosition(1);
  // The end of the text is at characterCount() - 1, so this selection leaves out one character at
  // each side, just as mid(1, size - 2) does.
  cursor.setPosition(console.document()->characterCount() - 2, QTextCursor::KeepAnchor);
  console.setTextCursor(cursor);
  console.copy();
  QCOMPARE(QGuiApplication::clipboard()->text(), expected.mid(1, expected.size() - 2));
}

void TestMessageWnd::typedKeys_goToRunnerNotText()
{
  CMessageWnd console;
  console.appendConsoleText(QStringLiteral("prompt> "), ConsoleBlue);
  console.flushPendingText();
  console.show();
  QList<QPair<uint, int>> sent;
  // The input is shared by all consoles and holds a reference to the local list, so it is replaced
  // before the test ends.
  CMessageWnd::setRunnerInput([&sent](uint code, int repeat) { sent.append({code, repeat}); });
  QTest::keyClicks(&console, QStringLiteral("a1 "));
  QTest::keyClick(&console, Qt::Key_Return);
  QTest::keyClick(&console, Qt::Key_Tab);
  QTest::keyClick(&console, Qt::Key_Backspace);
  QTest::keyClick(&console, Qt::Key_Left);
  QTest::keyClick(&console, Qt::Key_Escape);
  // A character outside the basic plane goes as its two code units.
  QKeyEvent emoji(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("\U0001F600"));
  QCoreApplication::sendEvent(&console, &emoji);
  // Return arrives as 13, Tab as 9 and Escape as 27. Backspace and Left were pressed between Tab
  // and Escape and leave no entry.
  const QList<QPair<uint, int>> expected{{'a', 1},  {'1', 1},    {' ', 1},   {13, 1},
                                         {9, 1},    {27, 1},     {0xD83D, 1}, {0xDE00, 1}};
  QCOMPARE(sent, expected);
  QCOMPARE(console.consoleText(), QStringLiteral("prompt> "));

  // Copy stays with the console.
  console.selectAll();
  sent.clear();
  QTest::keyClick(&console, Qt::Key_C, Qt::ControlModifier);
  // Ctrl+C must not reach the runner as a typed key.
  QVERIFY(sent.isEmpty());

  CMessageWnd::setRunnerInput({});
  QTest::keyClicks(&console, QStringLiteral("zz")); // dropped without a runner
  QCOMPARE(console.consoleText(), QStringLiteral("prompt> "));
}

ZARNIK_TEST_MAIN(TestMessageWnd)
#include "tst_messagewnd.moc"
