// Console of the output pane: colours, line breaks, coalescing, typed keys.
#include "common/testenv.h"

#include "core/console.h"
#include "run/messagewnd.h"
#include "run/shellthread.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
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

// Walks the blocks and, inside them, the fragments. The break between two blocks is glued to the
// run before it whatever its colour, so a blue "a" over a red "b" gives ("a\n", blue), ("b", red).
// An empty document gives an empty list.
QList<Styled> styledRuns(QTextDocument *document)
{
  QList<Styled> runs;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    if (block != document->begin()) {
      // With empty blocks at the start there is no run to take the break yet, so a black one is
      // begun for it. Black text that follows joins that run.
      if (!runs.isEmpty())
        runs.last().text += QLatin1Char('\n');
      else
        runs.append({QStringLiteral("\n"), QColor(0, 0, 0)});
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QColor colour = fragment.charFormat().foreground().color();
      // A document may hold text of one colour as several fragments. Merging them keeps the
      // comparisons independent of how the text was inserted.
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
// QtTest calls this to print a run when a comparison fails. It frees the result with delete[], so
// the string has to come from qstrdup and not from a temporary.
template <>
char *toString(const Styled &run)
{
  return qstrdup(QStringLiteral("(%1, %2)").arg(run.text, run.colour.name()).toUtf8().constData());
}
} // namespace QTest

// The cases make a console of their own. Text handed to it waits in a queue and enters the
// document on flushPendingText or on a later pass of the event loop, so a case that looks at the
// document flushes or waits first.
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
  void typedLine_editedThenSent_data();
  void typedLine_editedThenSent();
  void typedLine_staysAfterOutput();
  void copyAndNavigation_stayWithTheConsole();
};

// Maps the colour codes to the colours expected in the document. Echoed input shares black with
// code 0, so the two cannot be told apart by their runs.
void TestMessageWnd::colours_data()
{
  QTest::addColumn<int>("code");
  QTest::addColumn<QColor>("colour");
  QTest::newRow("black") << 0 << QColor(0, 0, 0);
  QTest::newRow("red") << 1 << QColor(255, 0, 0);
  QTest::newRow("yellow") << 2 << QColor(255, 255, 0);
  QTest::newRow("echo") << 3 << QColor(0, 0, 0);
  QTest::newRow("blue") << 4 << QColor(0, 0, 255);
  // Codes without a colour of their own fall back to black, both above the known range and below
  // zero.
  QTest::newRow("unknown") << 7 << QColor(0, 0, 0);
  QTest::newRow("negative") << -1 << QColor(0, 0, 0);
}

void TestMessageWnd::colours()
{
  QFETCH(int, code);
  QFETCH(QColor, colour);
  CMessageWnd console;
  // A blue run goes first, so the text under test has a neighbour and a colour leaking from one
  // chunk into the next would show.
  AppendConsoleText(QStringLiteral("before "), ConsoleBlue);
  // Markup characters, quotes and a backslash must arrive literally. Inserting the chunk as HTML
  // would swallow or change them.
  AppendConsoleText(QStringLiteral("x<&>'\"\\"), code);
  console.flushPendingText();
  const QList<Styled> runs = styledRuns(console.document());
  // In the blue row both chunks have the same colour and styledRuns merges them into one run. In
  // the other rows two runs are expected.
  const QList<Styled> expected =
      colour == QColor(0, 0, 255)
          ? QList<Styled>{{QStringLiteral("before x<&>'\"\\"), colour}}
          : QList<Styled>{{QStringLiteral("before "), QColor(0, 0, 255)}, {QStringLiteral("x<&>'\"\\"), colour}};
  QCOMPARE(runs, expected);
}

// The chunks are what is appended call by call, and the text is what the console must hold
// afterwards, with "\n" as its one kind of line break.
void TestMessageWnd::lineBreaks_data()
{
  QTest::addColumn<QStringList>("chunks");
  QTest::addColumn<QString>("text");
  QTest::newRow("lf") << QStringList{QStringLiteral("a\nb\n")} << QStringLiteral("a\nb\n");
  QTest::newRow("crlf") << QStringList{QStringLiteral("a\r\nb")} << QStringLiteral("a\nb");
  QTest::newRow("lone cr") << QStringList{QStringLiteral("a\rb")} << QStringLiteral("a\nb");
  // The CR ends one chunk and its LF starts the next, yet they are one break. The console has to
  // remember the CR between two appends.
  QTest::newRow("crlf split") << QStringList{QStringLiteral("a\r"), QStringLiteral("\nb")}
                              << QStringLiteral("a\nb");
  // The first LF completes the CR of the chunk before it, and the second LF stands alone. That
  // makes two breaks; forgetting the CR would make three, remembering it too long would make one.
  QTest::newRow("cr then lf alone") << QStringList{QStringLiteral("a\r"), QStringLiteral("\n"), QStringLiteral("\nb")}
                                    << QStringLiteral("a\n\nb");
  // The first CR is a break by itself and the second forms a pair with the LF, so two breaks
  // remain of three characters.
  QTest::newRow("cr cr lf") << QStringList{QStringLiteral("a\r\r\nb")} << QStringLiteral("a\n\nb");
  // An empty chunk between two others adds nothing, and blanks and tabs at the ends of chunks
  // stay.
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
  // There was no flush before this, so consoleText has to account for text that is still queued.
  QCOMPARE(console.consoleText(), text);
  // Empties the console for the second pass, which must build the same text from nothing.
  console.clearConsole();
  for (const QString &chunk : chunks) {
    console.appendConsoleText(chunk, ConsoleRed);
    // Flushing after every chunk puts a CR and the LF that belongs to it into two separate
    // inserts, so the pairing must also survive a flush.
    console.flushPendingText();
  }
  QCOMPARE(console.consoleText(), text);
}

void TestMessageWnd::registration_followsLifetime()
{
  AppendConsoleText(QStringLiteral("nobody listens"), ConsoleBlack); // no console: no effect
  {
    // The inner scope ends the console's life before the checks that follow it.
    CMessageWnd console;
    // Constructing the console is enough to register it; no further call is made.
    QCOMPARE(RegisteredConsoleSink(), static_cast<ConsoleSink *>(&console));
    AppendConsoleText(QStringLiteral("one"), ConsoleBlack);
    // The text appears without any explicit flush, on the next loop pass.
    QTRY_COMPARE(console.toPlainText(), QStringLiteral("one"));
    // The free functions reach the console through the registered sink, so this must empty the
    // same console the text went to.
    ClearConsole();
    QCOMPARE(console.consoleText(), QString());
  }
  // The destructor has to take the registration back. Otherwise the next append would go through a
  // pointer to a destroyed console.
  QCOMPARE(RegisteredConsoleSink(), nullptr);
  AppendConsoleText(QStringLiteral("after"), ConsoleBlack);
  ClearConsole();
}

// Clears while one text is already in the document and another still waits in the queue; neither
// may come back.
void TestMessageWnd::clear_dropsQueuedText()
{
  CMessageWnd console;
  console.appendConsoleText(QStringLiteral("old\n"), ConsoleBlue);
  console.flushPendingText();
  console.appendConsoleText(QStringLiteral("queued"), ConsoleRed);
  console.clearConsole();
  console.appendConsoleText(QStringLiteral("new"), ConsoleBlack);
  // Waiting runs the event loop, so a flush scheduled before the clear also gets its turn. Had the
  // clear left "queued" in place, it would now stand in front of "new".
  QTRY_VERIFY(!console.hasPendingText());
  QCOMPARE(console.toPlainText(), QStringLiteral("new"));
  // The run must also be black: the red of the dropped text may not stick to what comes after it.
  QCOMPARE(styledRuns(console.document()), (QList<Styled>{{QStringLiteral("new"), QColor(0, 0, 0)}}));
}

void TestMessageWnd::flood_isCoalescedAndExact()
{
  CMessageWnd console;
  console.resize(600, 300);
  console.show();
  // The signal count stands for the number of inserts and is compared with the number of chunks
  // further down.
  QSignalSpy shown(&console, &CMessageWnd::textShown);
  QString expected;
  const int chunks = 20000;
  // The loop does not return to the event loop, so the chunks pile up in the queue. Chunks go in
  // with CRLF and are expected with LF, and the last character takes two UTF-16 code units.
  for (int i = 0; i < chunks; ++i) {
    const QString chunk = QStringLiteral("line %1 \u00e9\U0001F600\r\n").arg(i);
    // Even lines are red and odd ones blue, so neighbouring chunks differ in colour and cannot
    // simply be joined into one insert format.
    console.appendConsoleText(chunk, i % 2 ? ConsoleBlue : ConsoleRed);
    expected += QStringLiteral("line %1 \u00e9\U0001F600\n").arg(i);
  }
  // A very long line after it is inserted in steps and still arrives whole.
  const QString longLine = QString(3 * CMessageWnd::FlushStepChars + 7, QLatin1Char('x')) +
                           QStringLiteral("\U0001F600");
  // The line is three times FlushStepChars plus 9 code units long: 7 more letters and a surrogate
  // pair at the very end.
  console.appendConsoleText(longLine, ConsoleBlack);
  expected += longLine;
  QTRY_VERIFY_WITH_TIMEOUT(!console.hasPendingText(), 30000);
  // Far fewer inserts than chunks, and the document holds exactly what came.
  QVERIFY2(shown.count() < 20, qPrintable(QString::number(shown.count())));
  QCOMPARE(console.consoleText(), expected);
  // characterCount includes the separator that ends the last block, so the end of the text is one
  // less. The caret must have followed the output there.
  QCOMPARE(console.textCursor().position(), console.document()->characterCount() - 1);
  // Alternating colours survived the coalescing, run by run.
  QTextBlock block = console.document()->findBlockByNumber(101);
  QCOMPARE(block.begin().fragment().charFormat().foreground().color(), QColor(0, 0, 255));
  block = console.document()->findBlockByNumber(100);
  QCOMPARE(block.begin().fragment().charFormat().foreground().color(), QColor(255, 0, 0));
}

// The rows place the end of a line on, just past and far past DisplayLineChars, the longest line
// the view may show as one block.
void TestMessageWnd::longLines_shownContinuedCopiedWhole_data()
{
  QTest::addColumn<QStringList>("chunks");
  const int limit = CMessageWnd::DisplayLineChars;
  const QString x(limit, QLatin1Char('x'));
  // A line of exactly the limit needs no continuation, and the break after it must still count as
  // a real one.
  QTest::newRow("exactly the limit") << QStringList{x + QStringLiteral("\nnext\n")};
  // One character too many makes a continuation of a single "y". The empty line later on must not
  // be mistaken for such a cut.
  QTest::newRow("one over, then lines") << QStringList{QStringLiteral("head\n") + x + QStringLiteral("y\nnext\n\nlast")};
  // The line grows over three chunks: limit - 3, then limit + 3, then 2 * limit + 3 characters.
  // The console has to know how long its last shown line already is.
  QTest::newRow("grown over chunks") << QStringList{x.left(limit - 3), QStringLiteral("abcdef"), x, QStringLiteral("\r\nz")};
  // After limit - 1 letters, the first emoji's two code units lie on both sides of the limit. A
  // cut by count alone would tear the pair apart.
  QTest::newRow("surrogate at the cut") << QStringList{x.left(limit - 1) + QStringLiteral("\U0001F600\U0001F600")};
  // 5 * limit + 11 characters need at least six shown lines, and the real break comes in a chunk
  // of its own.
  QTest::newRow("many times the limit") << QStringList{QString(5 * limit + 11, QLatin1Char('q')), QStringLiteral("\n")};
}

void TestMessageWnd::longLines_shownContinuedCopiedWhole()
{
  QFETCH(QStringList, chunks);
  CMessageWnd console;
  QString expected;
  int colour = 0;
  for (const QString &chunk : chunks) {
    // Chunks alternate in colour starting with red, so a line grown over several chunks also
    // crosses changes of format.
    console.appendConsoleText(chunk, (colour++) % 2 ? ConsoleBlue : ConsoleRed);
    expected += chunk;
  }
  // The rows contain no lone CR and no CRLF split over two chunks, so this replacement gives the
  // whole expected text.
  expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // The breaks added for display must not appear in the console's text.
  QCOMPARE(console.consoleText(), expected);
  // A block's length counts its separator, hence the minus one. No shown line may be longer than
  // the limit.
  for (QTextBlock block = console.document()->begin(); block.isValid(); block = block.next())
    QVERIFY2(block.length() - 1 <= CMessageWnd::DisplayLineChars, qPrintable(QString::number(block.blockNumber())));
  console.selectAll();
  // Emptied first, so text left by an earlier copy cannot pass for the result of this one.
  QGuiApplication::clipboard()->clear();
  console.copy();
  QCOMPARE(QGuiApplication::clipboard()->text(), expected);
  // A selection that starts and ends inside the text.
  QTextCursor cursor(console.document());
  // Leaves out the first character. The end is set two below characterCount, one for the closing
  // separator and one for the last character, which matches mid(1, size - 2) below.
  cursor.setPosition(1);
  cursor.setPosition(console.document()->characterCount() - 2, QTextCursor::KeepAnchor);
  console.setTextCursor(cursor);
  console.copy();
  QCOMPARE(QGuiApplication::clipboard()->text(), expected.mid(1, expected.size() - 2));
}

namespace {

// Types `keys` into `console`: "<BS>", "<DEL>", "<L>", "<R>", "<H>", "<E>",
// "<RET>" and "^D" are those keys, "\t" is Tab, anything else is typed text.
void typeKeys(QWidget *console, const QString &keys)
{
  // Names are tried from top to bottom at the current place. None is the beginning of another, so
  // their order does not change the result, and a "<" that starts no name is typed as text.
  static const QList<QPair<QString, QPair<Qt::Key, Qt::KeyboardModifiers>>> named{
    {QStringLiteral("<BS>"), {Qt::Key_Backspace, Qt::NoModifier}}, {QStringLiteral("<DEL>"), {Qt::Key_Delete, Qt::NoModifier}},
    {QStringLiteral("<L>"), {Qt::Key_Left, Qt::NoModifier}},       {QStringLiteral("<R>"), {Qt::Key_Right, Qt::NoModifier}},
    {QStringLiteral("<H>"), {Qt::Key_Home, Qt::NoModifier}},       {QStringLiteral("<E>"), {Qt::Key_End, Qt::NoModifier}},
    {QStringLiteral("<RET>"), {Qt::Key_Return, Qt::NoModifier}},   {QStringLiteral("^D"), {Qt::Key_D, Qt::ControlModifier}},
    {QStringLiteral("\t"), {Qt::Key_Tab, Qt::NoModifier}}};
  qsizetype at = 0;
  while (at < keys.size()) {
    bool matched = false;
    for (const auto &key : named) {
      if (keys.mid(at).startsWith(key.first)) {
        QTest::keyClick(console, key.second.first, key.second.second);
        at += key.first.size();
        matched = true;
        break;
      }
    }
    if (matched)
      continue;
    // One character (two code units beyond the basic plane) as a key with text.
    const qsizetype length = keys.at(at).isHighSurrogate() ? 2 : 1;
    // The key code is 0 and the character travels in the event's text alone, so the console must
    // take typed characters from there. Sending the event directly also carries characters beyond
    // Latin-1.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, keys.mid(at, length));
    // sendEvent delivers before it returns, so the event can live on the stack.
    QCoreApplication::sendEvent(console, &press);
    at += length;
  }
}

} // namespace

void TestMessageWnd::typedLine_editedThenSent_data()
{
  QTest::addColumn<QString>("keys");
  QTest::addColumn<QStringList>("sent"); // "L:" a line, "E:" the end of input, with their text
  QTest::addColumn<QString>("left");     // the line still being typed
  QTest::newRow("a line") << "hi<RET>" << QStringList{"L:hi"} << "";
  QTest::newRow("an empty line") << "<RET>" << QStringList{"L:"} << "";
  QTest::newRow("two lines") << "a<RET>b<RET>" << QStringList{"L:a", "L:b"} << "";
  QTest::newRow("backspace") << "hx<BS>i<RET>" << QStringList{"L:hi"} << "";
  // Nothing stands before the caret, so the key has no effect and typing goes on as usual.
  QTest::newRow("backspace at the start") << "<BS>a<RET>" << QStringList{"L:a"} << "";
  // The caret moves from 4 to 3, and the "l" goes in between "hel" and "o".
  QTest::newRow("left, then typed in between") << "helo<L>l<RET>" << QStringList{"L:hello"} << "";
  QTest::newRow("home, delete, end") << "xab<H><DEL><E>c<RET>" << QStringList{"L:abc"} << "";
  // Two steps left reach 0, and three to the right stop at 2, the end of the line, so "c" is
  // appended.
  QTest::newRow("right stops at the end") << "ab<L><L><R><R><R>c<RET>" << QStringList{"L:abc"} << "";
  // Backspace removes both code units of the emoji, and the step left passes "b". The second emoji
  // lands between "a" and "b".
  QTest::newRow("a pair of code units is one character") << QStringLiteral("a\U0001F600<BS>b<L>\U0001F600<RET>")
                                                        << QStringList{QStringLiteral("L:a\U0001F600b")} << "";
  QTest::newRow("tab typed") << "a\tb<RET>" << QStringList{"L:a\tb"} << "";
  // Without Return nothing is handed over, and the line is reported whole although the caret
  // stands inside it.
  QTest::newRow("not ended yet") << "abc<L>" << QStringList{} << "abc";
  // Once the end of input is handed over the input is closed, so "xyz" and Return are neither kept
  // nor sent.
  QTest::newRow("ctrl+d hands over and ends") << "abc^Dxyz<RET>" << QStringList{"E:abc"} << "";
  QTest::newRow("ctrl+d alone") << "^D" << QStringList{"E:"} << "";
}

void TestMessageWnd::typedLine_editedThenSent()
{
  QFETCH(QString, keys);
  CMessageWnd console;
  console.show();
  QStringList sent;
  // Stands in for the runner and answers true, as if it had taken the message. The prefix keeps a
  // line apart from the end of input in the expected lists.
  console.setRunnerInput([&sent](int message, const QString &text) {
    sent.append((message == RunnerMessage::Line ? QStringLiteral("L:") : QStringLiteral("E:")) + text);
    return true;
  });
  // Keys are ignored until the input is opened, as the next case shows.
  console.setInputOpen(true);
  typeKeys(&console, keys);
  QTEST(sent, "sent");
  QTEST(console.inputLine(), "left");
  // The log takes nothing of it: the runner echoes what it takes.
  QCOMPARE(console.consoleText(), QString());
  // The callback refers to the local list, which is destroyed before the console. It is taken out
  // so the console cannot call into it on the way down.
  console.setRunnerInput({});
}

// The line being typed stays at the end, after output that comes meanwhile,
// with the caret where typing goes; it is not part of the log's text.
void TestMessageWnd::typedLine_staysAfterOutput()
{
  CMessageWnd console;
  console.show();
  QStringList sent;
  console.setRunnerInput([&sent](int, const QString &text) {
    sent.append(text);
    return true;
  });
  // Closed: nothing shows, nothing goes.
  typeKeys(&console, QStringLiteral("zz<RET>"));
  QVERIFY(sent.isEmpty());
  QCOMPARE(console.document()->toPlainText(), QString());

  console.setInputOpen(true);
  console.appendConsoleText(QStringLiteral("Name: "), ConsoleBlue);
  console.flushPendingText();
  typeKeys(&console, QStringLiteral("bob<L>"));
  console.appendConsoleText(QStringLiteral("tick\n"), ConsoleBlue);
  console.flushPendingText();
  // The output continues "Name: ", the last line of the log, and "bob" moves behind it. Inserting
  // at the end of the document would have given "Name: bobtick".
  QCOMPARE(console.document()->toPlainText(), QStringLiteral("Name: tick\nbob"));
  QCOMPARE(console.consoleText(), QStringLiteral("Name: tick\n"));
  // The caret stays between "bo" and "b" at 6 + 5 + 2 = 13, though the output moved the line by
  // five characters.
  QCOMPARE(console.textCursor().position(), int(QStringLiteral("Name: tick\nbo").size()));
  // Typed text shows in the echo colour.
  QTextCursor at(console.document());
  // The document has 14 characters and characterCount says 15, so this is position 13, in front of
  // the final "b". Selecting one to the right makes charFormat report that letter.
  at.setPosition(console.document()->characterCount() - 2);
  at.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor);
  QCOMPARE(at.charFormat().foreground().color(), CMessageWnd::colourForCode(ConsoleEcho));

  // Clear keeps the line being typed; closing the input drops it.
  console.clearConsole();
  QCOMPARE(console.document()->toPlainText(), QStringLiteral("bob"));
  // Closing drops the line without handing it over, so the callback still has received nothing.
  console.setInputOpen(false);
  QCOMPARE(console.document()->toPlainText(), QString());
  QCOMPARE(console.inputLine(), QString());
  QVERIFY(sent.isEmpty());
  console.setRunnerInput({});
}

// Copying stays with the console; keys never go into the log as text.
void TestMessageWnd::copyAndNavigation_stayWithTheConsole()
{
  CMessageWnd console;
  console.appendConsoleText(QStringLiteral("prompt> "), ConsoleBlue);
  console.flushPendingText();
  console.show();
  QStringList sent;
  console.setRunnerInput([&sent](int, const QString &text) {
    sent.append(text);
    return true;
  });
  console.setInputOpen(true);
  console.selectAll();
  QTest::keyClick(&console, Qt::Key_C, Qt::ControlModifier);
  // With the input open but nothing typed, selecting all and copying gives exactly the log.
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("prompt> "));
  // Neither Escape nor PageUp may leave anything in the typed line, send a message or change the
  // log.
  QTest::keyClick(&console, Qt::Key_Escape);
  QTest::keyClick(&console, Qt::Key_PageUp);
  QCOMPARE(console.inputLine(), QString());
  QVERIFY(sent.isEmpty());
  QCOMPARE(console.consoleText(), QStringLiteral("prompt> "));
  console.setRunnerInput({});
}

ZARNIK_TEST_MAIN(TestMessageWnd)
#include "tst_messagewnd.moc"
