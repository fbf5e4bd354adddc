// What the folder search reads and writes as text: ripgrep's JSON (columns
// from bytes to UTF-16 units, text and base64 data, pieces cut anywhere),
// the rows it makes (bounded context at a line's start and end, markup
// escaped), and the file filter given to ripgrep.
#include "core/findresultrow.h"
#include "core/foldersearch.h"
#include "search/ripgrepjson.h"

#include <QTest>

using Message = RipgrepJsonReader::Message;

namespace {
// `lines` and `path` are JSON fragments that bring their own key, so a test can pass "text" or
// "bytes" for either. `start` and `end` count bytes of the decoded line. The submatch's own text
// is always x, whatever the offsets cover, so the tests take the match from the offsets.
QByteArray matchLine(const QByteArray &lines, int start, int end, const QByteArray &path = "\"text\":\"/p/a.txt\"")
{
  return "{\"type\":\"match\",\"data\":{\"path\":{" + path + "},\"lines\":{" + lines +
         "},\"line_number\":7,\"absolute_offset\":0,\"submatches\":[{\"match\":{\"text\":\"x\"},\"start\":" +
         QByteArray::number(start) + ",\"end\":" + QByteArray::number(end) + "}]}}\n";
}

// Cuts every submatch out of the converted line, joined by |. The offsets index a QString here, so
// one still counted in bytes would give the wrong text after a multibyte character.
QString spans(const Message &message)
{
  QStringList out;
  for (const RipgrepJsonReader::Submatch &s : message.submatches)
    out << message.line.mid(s.start, s.end - s.start);
  return out.join(QLatin1Char('|'));
}
} // namespace

class TestFolderSearchText : public QObject
{
  Q_OBJECT

private slots:
  // Qt Test calls a slot ending in _data once to fill the table, then runs the slot it is named
  // after once for each row.
  void match_columnsInUtf16_data();
  void match_columnsInUtf16();
  void read_piecesCutAnywhere();
  void read_beginEndSummaryAndJunk();
  void rows_boundedContext_data();
  void rows_boundedContext();
  void row_escapesMarkupAndKeepsPlace();
  void filter_patternsAndGlobs_data();
  void filter_patternsAndGlobs();
};

void TestFolderSearchText::match_columnsInUtf16_data()
{
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<QString>("expectedLine");
  QTest::addColumn<int>("column");
  QTest::addColumn<QString>("matched");
  // "é" is two bytes, "€" three, the emoji four (and two UTF-16 units).
  QTest::newRow("ascii") << QByteArray(matchLine("\"text\":\"say color\\n\"", 4, 9)) << "say color" << 4 << "color";
  // The match starts at byte 2 + 3 + 4 + 1 = 10, the last 1 being the blank. In UTF-16 units the
  // same place is 1 + 1 + 2 + 1 = 5.
  QTest::newRow("multibyte before") << QByteArray(matchLine("\"text\":\"\u00e9\u20ac\U0001F600 color\\n\"", 10, 15))
                                    << QStringLiteral("\u00e9\u20ac\U0001F600 color") << 5 << "color";
  QTest::newRow("crlf") << QByteArray(matchLine("\"text\":\"a color\\r\\n\"", 2, 7)) << "a color" << 2 << "color";
  // Not UTF-8 (Latin-1 "é" is one byte): the line comes as base64; the
  // stray byte reads as one replacement character.
  QTest::newRow("bytes") << QByteArray(matchLine("\"bytes\":\"" + QByteArray("\xe9 color\n").toBase64() + "\"", 2, 7))
                         << QStringLiteral("\ufffd color") << 2 << "color";
}

void TestFolderSearchText::match_columnsInUtf16()
{
  QFETCH(QByteArray, line);
  QFETCH(QString, expectedLine);
  QFETCH(int, column);
  QFETCH(QString, matched);
  RipgrepJsonReader reader;
  const QList<Message> messages = reader.read(line);
  // A failed QCOMPARE leaves the function, so first() below is not reached with an empty list.
  QCOMPARE(messages.size(), 1);
  const std::optional<Message> message = messages.first();
  QCOMPARE(message->type, Message::Type::Match);
  QCOMPARE(message->path, QStringLiteral("/p/a.txt"));
  QCOMPARE(message->lineNumber, 7);
  QCOMPARE(message->line, expectedLine);
  QCOMPARE(message->submatches.size(), 1);
  QCOMPARE(int(message->submatches.first().start), column);
  QCOMPARE(spans(*message), matched);
}

void TestFolderSearchText::read_piecesCutAnywhere()
{
  // The same output given whole and cut at every byte: the same messages.
  const QByteArray bytesPath = "\"bytes\":\"" + QByteArray("/p/\xff").toBase64() + "\"";
  const QByteArray output =
      matchLine("\"text\":\"\u00e9t\u00e9 color\\n\"", 6, 11) + matchLine("\"text\":\"x\\n\"", 0, 1, bytesPath);
  // Both ends count: a cut at 0 or at the full size makes one piece empty. Other cuts split a
  // two-byte character, an escape or a number, so the reader has to keep the bytes of an
  // unfinished line until the rest comes. A new reader for each cut starts with nothing kept.
  for (int cut = 0; cut <= output.size(); ++cut) {
    RipgrepJsonReader reader;
    QList<Message> messages = reader.read(QByteArrayView(output).first(cut));
    messages += reader.read(QByteArrayView(output).sliced(cut));
    QCOMPARE(messages.size(), 2);
    QCOMPARE(spans(messages.at(0)), QStringLiteral("color"));
    QCOMPARE(messages.at(1).path, QFile::decodeName("/p/\xff"));
    QCOMPARE(reader.pendingBytes(), 0);
  }
}

void TestFolderSearchText::read_beginEndSummaryAndJunk()
{
  RipgrepJsonReader reader;
  const QList<Message> messages = reader.read(
      "{\"type\":\"begin\",\"data\":{\"path\":{\"text\":\"/p/b.bin\"}}}\n"
      "not json\n"
      "{\"type\":\"context\",\"data\":{\"path\":{\"text\":\"/p/b.bin\"}}}\n"
      "{\"type\":\"end\",\"data\":{\"path\":{\"text\":\"/p/b.bin\"},\"binary_offset\":12,"
      "\"stats\":{\"matches\":3}}}\n"
      "{\"type\":\"end\",\"data\":{\"path\":{\"text\":\"/p/c\"},\"binary_offset\":null,\"stats\":{\"matches\":1}}}\n"
      "{\"data\":{\"stats\":{\"matches\":4}},\"type\":\"summary\"}\n"
      "{\"type\":\"begin\"");
  // Seven lines go in. The begin, both ends and the summary become messages, the junk and the
  // context line count as skipped, and the last one has no newline yet. The summary puts its data
  // before its type, so the order of the keys must not matter.
  QCOMPARE(messages.size(), 4);
  QCOMPARE(messages.at(0).type, Message::Type::Begin);
  QCOMPARE(messages.at(1).type, Message::Type::End);
  // The flag follows binary_offset: 12 in the first end sets it, null in the second does not.
  QVERIFY(messages.at(1).binary);
  QVERIFY(!messages.at(2).binary);
  QCOMPARE(messages.at(3).type, Message::Type::Summary);
  QCOMPARE(messages.at(3).matches, 4);
  QCOMPARE(reader.skippedLines(), 2);
  QVERIFY(reader.pendingBytes() > 0); // the unfinished last line waits
}

void TestFolderSearchText::rows_boundedContext_data()
{
  QTest::addColumn<QString>("line");
  QTest::addColumn<int>("start");
  QTest::addColumn<int>("end");
  QTest::addColumn<QString>("shown"); // before [match] after
  const QChar e = FindResultRow::Ellipsis;
  const QString emoji = QStringLiteral("\U0001F600");
  QTest::newRow("short line") << "a color b" << 2 << 7 << "a [color] b";
  QTest::newRow("line start") << QStringLiteral("color") + QString(150, QLatin1Char('a')) << 0 << 5
                              << QStringLiteral("[color]") + QString(100, QLatin1Char('a')) + e;
  QTest::newRow("line end") << QString(150, QLatin1Char('b')) + QStringLiteral("color") << 150 << 155
                            << e + QString(100, QLatin1Char('b')) + QStringLiteral("[color]");
  const QString cs(100, QLatin1Char('c'));
  const QString ds(100, QLatin1Char('d'));
  // With exactly 100 units on either side nothing is left out, so no ellipsis appears.
  QTest::newRow("exactly the context") << cs + QStringLiteral("x") + ds << 100 << 101
                                       << cs + QStringLiteral("[x]") + ds;
  // Sixty emoji take 120 units, so x is unit 120 and the match y is unit 121. A hundred units back
  // is 21, the second half of the pair at 20 and 21, so the cut moves back to 20 and shows 50
  // emoji and the x, 101 units. After the match, 100 units are 50 whole emoji.
  QTest::newRow("pair at the cut") << emoji.repeated(60) + QStringLiteral("xy") + emoji.repeated(60) << 121 << 122
                                   << e + emoji.repeated(50) + QStringLiteral("x[y]") + emoji.repeated(50) + e;
  // A long match is cut too, after 300 units, and its ellipsis belongs to the match, inside the
  // brackets.
  QTest::newRow("long match") << QString(400, QLatin1Char('m')) << 0 << 400
                              << QStringLiteral("[") + QString(300, QLatin1Char('m')) + e + QStringLiteral("]");
}

void TestFolderSearchText::rows_boundedContext()
{
  QFETCH(QString, line);
  QFETCH(int, start);
  QFETCH(int, end);
  QFETCH(QString, shown);
  const FindResultRow::Pieces pieces = FindResultRow::contextPieces(line, start, end);
  QCOMPARE(pieces.before + QLatin1Char('[') + pieces.match + QLatin1Char(']') + pieces.after, shown);
}

void TestFolderSearchText::row_escapesMarkupAndKeepsPlace()
{
  const QString row = FindResultRow::row(QStringLiteral("<a href='x'>\t& color"), {3, 15, 20, 4}, 0,
                                         QStringLiteral("/p/\"q\" <r>.html"));
  // The match starts at unit 15: the tag takes 12, then come the tab, the & and the blank. The col
  // attribute keeps that zero-based column, while the visible text counts from one and says 16.
  // The tab becomes four non-breaking blanks.
  QCOMPARE(row, QStringLiteral("<tr data-session=\"0\"><td class=\"find-result-anchor\" data-index=\"4\" ln=\"3\" "
                               "col=\"15\" uniqueDocId=\"0\" data-path=\"/p/&quot;q&quot; &lt;r&gt;.html\">(3,16) "
                               "&lt;a&nbsp;href=&#039;x&#039;&gt;&nbsp;&nbsp;&nbsp;&nbsp;&amp;&nbsp;"
                               "<span class=\"hyperace-match\">color</span></td></tr>"));
  QCOMPARE(FindResultRow::header(2, QStringLiteral("/p/<b>.css")),
           QStringLiteral("<tr><td style=\"background:#fff8e1;color:#000;\"><strong>2 hits in /p/&lt;b&gt;.css "
                          "</strong></td></tr>"));
}

void TestFolderSearchText::filter_patternsAndGlobs_data()
{
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QStringList>("globs");
  QTest::newRow("empty") << "" << QStringList{};
  QTest::newRow("semicolons") << "*.php;*.css" << QStringList{"*.php", "*.css"};
  QTest::newRow("commas, blanks, empty pieces") << " *.cpp , ,*.h;" << QStringList{"*.cpp", "*.h"};
  // Of these characters the ? alone stays a wildcard; brackets, braces, ! and the backslash each
  // get a backslash before them.
  QTest::newRow("glob characters stand for themselves") << "x[1]{a}!b\\c?.txt"
                                                        << QStringList{"x\\[1\\]\\{a\\}\\!b\\\\c?.txt"};
}

void TestFolderSearchText::filter_patternsAndGlobs()
{
  QFETCH(QString, filter);
  QFETCH(QStringList, globs);
  QStringList made;
  for (const QString &pattern : FolderSearch::filterPatterns(filter))
    made << FolderSearch::globForWildcard(pattern);
  QCOMPARE(made, globs);
}

QTEST_GUILESS_MAIN(TestFolderSearchText)
#include "tst_foldersearchtext.moc"
