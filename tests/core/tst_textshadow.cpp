// The host's copy of the page text, fed by the page's change deltas, and the
// decoding of source files.
#include "common/testenv.h"

#include "core/sourcetext.h"
#include "core/textshadow.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

// Checks the host's copy of the page text, and the line storage below it, by feeding in edits and
// comparing the result with a text worked out by hand or kept by a simpler model. The TextShadow
// tests share one order: reset with a start text, apply a delta or a batch, then look at text()
// and isInStep(), which has to turn false once a delta is refused. ShadowText is driven directly,
// with edits that all fit. Each test builds its own objects, so none depends on another having
// run. The last ones turn bytes and files into text.
class TestTextShadow : public QObject
{
  Q_OBJECT

private slots:
  // Each row: start text, one delta, expected text.
  void apply_data()
  {
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<QList<int>>("range"); // startRow, startColumn, endRow, endColumn
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected");
    // Without a break the end column is the start column plus the inserted length: 1 + 2 = 3.
    QTest::newRow("insert in a line") << "abc\ndef" << true << QList<int>{1, 1, 1, 3} << QStringList{"XY"} << "abc\ndXYef";
    QTest::newRow("insert line break") << "abc" << true << QList<int>{0, 1, 1, 0} << QStringList{"", ""} << "a\nbc";
    // A list of n strings holds n - 1 breaks, so three strings that start on row 0 end on row 2.
    // The end column is then the length of the last string alone, 1, without the start column; the
    // old tail "b" follows it there.
    QTest::newRow("insert several lines") << "ab" << true << QList<int>{0, 1, 2, 1} << QStringList{"1", "2", "3"} << "a1\n2\n3b";
    QTest::newRow("insert at end") << "ab\n" << true << QList<int>{1, 0, 1, 3} << QStringList{"end"} << "ab\nend";
    QTest::newRow("remove in a line") << "abcdef" << false << QList<int>{0, 1, 0, 4} << QStringList{"bcd"} << "aef";
    QTest::newRow("remove across lines") << "ab\ncd\nef" << false << QList<int>{0, 1, 2, 1} << QStringList{"b", "cd", "e"} << "af";
    QTest::newRow("remove everything") << "ab\ncd" << false << QList<int>{0, 0, 1, 2} << QStringList{"ab", "cd"} << "";
    // Columns count UTF-16 units, not characters: the emoji is a surrogate pair and runs from
    // column 1 to column 3.
    QTest::newRow("surrogate pair columns") << "a\U0001F600b" << false << QList<int>{0, 1, 0, 3} << QStringList{"\U0001F600"} << "ab";
  }
  void apply()
  {
    QFETCH(QString, start);
    QFETCH(bool, insert);
    QFETCH(QList<int>, range);
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    TextShadow shadow;
    shadow.reset(start);
    QVERIFY(shadow.apply(insert, range[0], range[1], range[2], range[3], lines));
    QCOMPARE(shadow.text(), expected);
    QVERIFY(shadow.isInStep());
  }

  void deltaOutOfRange_marksOutOfStep()
  {
    TextShadow shadow;
    shadow.reset(QStringLiteral("one\ntwo"));
    // Only the place is wrong: the text has rows 0 and 1, while the end does fit one character
    // inserted at row 5, column 0.
    QVERIFY(!shadow.apply(true, 5, 0, 5, 1, {QStringLiteral("x")}));
    QVERIFY(!shadow.isInStep());
    QCOMPARE(shadow.text(), QStringLiteral("one\ntwo")); // nothing half-applied
  }

  // Deltas come from the page: one that cannot be what the page did (a line
  // holding a line break, an end that does not match the lines, removed
  // lines that are not the text there, an unknown separator) is refused and
  // the shadow says it is out of step, its text left as it was.
  void deltaThatCannotBe_marksOutOfStep_data()
  {
    QTest::addColumn<QString>("newline");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<QList<int>>("range");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("lf in an inserted line, crlf separator")
      << "\r\n" << true << QList<int>{0, 1, 0, 1} << QStringList{QString(64, QLatin1Char('\n'))};
    // The end fits the three characters, 1 + 3 = 4, so the line feed alone is the reason to
    // refuse.
    QTest::newRow("lf in an inserted line") << "\n" << true << QList<int>{0, 1, 0, 4} << QStringList{"x\ny"};
    QTest::newRow("cr in an inserted line") << "\n" << true << QList<int>{0, 0, 0, 2} << QStringList{"\rx"};
    QTest::newRow("insert end beyond its lines") << "\n" << true << QList<int>{0, 1, 0, 9} << QStringList{"xy"};
    QTest::newRow("insert end on another row") << "\n" << true << QList<int>{0, 1, 1, 0} << QStringList{"xy"};
    QTest::newRow("removed lines not the text") << "\n" << false << QList<int>{0, 0, 0, 2} << QStringList{"zz"};
    // The range crosses one break and so needs two strings, "abc" and "d"; a single string cannot
    // describe it.
    QTest::newRow("removed lines of another shape") << "\n" << false << QList<int>{0, 0, 1, 1} << QStringList{"abc"};
    QTest::newRow("lf in a removed line") << "\n" << false << QList<int>{0, 0, 1, 1} << QStringList{"abc\nd", "d"};
    QTest::newRow("no lines") << "\n" << true << QList<int>{0, 0, 0, 0} << QStringList{};
  }
  void deltaThatCannotBe_marksOutOfStep()
  {
    QFETCH(QString, newline);
    QFETCH(bool, insert);
    QFETCH(QList<int>, range);
    QFETCH(QStringList, lines);
    TextShadow shadow;
    shadow.reset(QStringLiteral("abc\ndef"), newline);
    QVERIFY(!shadow.apply(insert, range[0], range[1], range[2], range[3], lines));
    QVERIFY(!shadow.isInStep());
    QCOMPARE(shadow.lineCount(), 2);
    // The rows are joined with the separator given to reset, not with the break that stood in the
    // start text: "\r\n" gives "abc\r\ndef".
    QCOMPARE(shadow.text(), QStringLiteral("abc") + newline + QStringLiteral("def"));
  }

  void separatorOtherThanALineEnd_marksOutOfStep()
  {
    TextShadow shadow;
    shadow.reset(QStringLiteral("a\nb"));
    // A list that begins with 2 changes the separator instead of the lines. The explicit QVariant
    // keeps the braces from being taken as a copy of the inner list, which would lose a level.
    QVERIFY(!shadow.applyBatch(QVariantList{QVariant(QVariantList{2, QStringLiteral("x")})}));
    QVERIFY(!shadow.isInStep());
    QCOMPARE(shadow.text(), QStringLiteral("a\nb"));
  }

  void batch_andNewlineOfThePage()
  {
    TextShadow shadow;
    shadow.reset(QStringLiteral("a\r\nb"), QStringLiteral("\r\n"));
    // The fields are 1 for insert or 0 for remove, start row and column, end row and column, then
    // the lines. The first delta makes the rows a, b, c; the second takes out the "a" and leaves
    // an empty first row.
    const QVariantList batch{QVariantList{1, 1, 1, 2, 1, QStringList{QString(), QStringLiteral("c")}},
                             QVariantList{0, 0, 0, 0, 1, QStringList{QStringLiteral("a")}}};
    QVERIFY(shadow.applyBatch(batch));
    QCOMPARE(shadow.text(), QStringLiteral("\r\nb\r\nc"));
    // The page took other line ends: the same lines, joined its new way.
    QVERIFY(shadow.applyBatch(QVariantList{QVariant(QVariantList{2, QStringLiteral("\n")})}));
    QCOMPARE(shadow.text(), QStringLiteral("\nb\nc"));
    QVERIFY(shadow.isInStep());
    QVERIFY(!shadow.applyBatch({QVariantList{1, 0}}));
    QVERIFY(!shadow.isInStep());
  }

  void split_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << QString() << QStringList{QString()};
    QTest::newRow("one") << QStringLiteral("a") << QStringList{"a"};
    QTest::newRow("trailing lf") << QStringLiteral("a\n") << QStringList{"a", ""};
    QTest::newRow("crlf is one end") << QStringLiteral("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("lone cr") << QStringLiteral("a\rb\r") << QStringList{"a", "b", ""};
    QTest::newRow("lf then cr is two") << QStringLiteral("a\n\rb") << QStringList{"a", "", "b"};
    QTest::newRow("only ends") << QStringLiteral("\r\n\r\n") << QStringList{"", "", ""};
    QTest::newRow("beyond latin-1") << QStringLiteral("\u00e9\r\n\u4e2d\U0001F600") << QStringList{"\u00e9", "\u4e2d\U0001F600"};
  }
  void split()
  {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    const ShadowText split = ShadowText::fromText(text);
    QStringList got;
    for (int row = 0; row < split.lineCount(); ++row)
      got << split.line(row);
    QCOMPARE(got, lines);
    QCOMPARE(split.join(QStringLiteral("\r\n")), lines.join(QStringLiteral("\r\n")));
  }

  // Many edits at scattered places (the gap moves back and forth and grows),
  // a character beyond Latin-1 half way (the text widens), and a removal of
  // nearly everything (the room is given back), against a plain list of lines.
  void edits_matchAListOfLines()
  {
    QStringList model;
    for (int i = 0; i < 3000; ++i)
      model << QStringLiteral("line %1 of the text").arg(i);
    ShadowText text = ShadowText::fromText(model.join(QLatin1Char('\n')));
    QVERIFY(text.isNarrow());
    const ShadowText before = text; // a copy taken by a writer stays as it was

    // A fixed seed makes every run take the same edits, so a failure can be repeated.
    QRandomGenerator random(21);
    const auto pick = [&](int below) { return int(random.bounded(below)); };
    for (int step = 0; step < 4000; ++step) {
      const int row = pick(model.size());
      const int column = pick(model.at(row).size() + 1);
      if (pick(3) > 0) {
        // The wide character goes in only if step 2000 is an insertion, which the seed decides.
        // Another seed, or one random draw more or less before it, can make that step a removal,
        // and the isNarrow check after the loop would fail.
        QStringList lines{step == 2000 ? QStringLiteral("\u4e2d") : QStringLiteral("ab")};
        for (int extra = pick(3); extra > 0; --extra)
          lines << QString(pick(40), QLatin1Char('x'));
        QVERIFY(text.insert(row, column, lines));
        // The tail is taken before the row is cut. With "abcd", column 1 and the lines "X" and
        // "Y", it is "bcd"; the rows become "aX" and "Y", and the tail turns the second into
        // "Ybcd". With one string no row is added and the tail returns to the same row.
        const QString tail = model.at(row).mid(column);
        model[row] = model.at(row).left(column) + lines.first();
        model.insert(row + 1, lines.size() - 1, QString());
        for (int i = 1; i < lines.size(); ++i)
          model[row + i] = lines.at(i);
        model[row + lines.size() - 1] += tail;
      } else {
        const int endRow = std::min<int>(model.size() - 1, row + pick(3));
        // On a single row the end is counted from the start column, so it cannot lie before it;
        // where the two are equal, the removal is empty.
        const int endColumn = endRow == row ? column + pick(model.at(row).size() - column + 1)
                                            : pick(model.at(endRow).size() + 1);
        QVERIFY(text.remove(row, column, endRow, endColumn));
        // The rest of the end row is joined on before that row is dropped. The start row itself
        // stays, so the model keeps at least one row and pick() gets a positive bound.
        model[row] = model.at(row).left(column) + model.at(endRow).mid(endColumn);
        model.remove(row + 1, endRow - row);
      }
    }
    QVERIFY(!text.isNarrow());
    QCOMPARE(text.lineCount(), model.size());
    QCOMPARE(text.join(QStringLiteral("\n")), model.join(QLatin1Char('\n')));
    for (int row : {0, int(model.size() / 2), int(model.size() - 1)})
      QCOMPARE(text.line(row), model.at(row));
    // The digest has to follow from the text alone: a text built afresh has none of the edits
    // behind it and must still give the same value.
    QCOMPARE(text.digest(QStringLiteral("\n")), ShadowText::fromText(model.join(QLatin1Char('\n'))).digest("\n"));

    const int last = text.lineCount() - 1;
    QVERIFY(text.remove(0, 1, last, text.lineLength(last)));
    QCOMPARE(text.join(QStringLiteral("\n")), model.first().left(1));
    QVERIFY(text.insert(0, 1, {QStringLiteral("b"), QStringLiteral("c")}));
    QCOMPARE(text.join(QStringLiteral("\r\n")), model.first().left(1) + QStringLiteral("b\r\nc"));

    QCOMPARE(before.lineCount(), 3000);
    QCOMPARE(before.line(2999), QStringLiteral("line 2999 of the text"));
  }

  void decode_data()
  {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("crlf to lf, lone cr kept") << QByteArray("a\r\nb\rc\n") << QStringLiteral("a\nb\rc\n");
    QTest::newRow("bom kept") << QByteArray("\xEF\xBB\xBFx") << QStringLiteral("\uFEFFx");
    // A broken sequence becomes one U+FFFD and does not swallow the byte that broke it: the "("
    // after 0xC3 and after 0xF0 is kept.
    QTest::newRow("invalid sequences") << QByteArray("a\xC3(b\xF0\x28") << QStringLiteral("a\uFFFD(b\uFFFD(");
    QTest::newRow("nul passes") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\u0000b", 3);
    QTest::newRow("empty") << QByteArray() << QString();
  }
  void decode()
  {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(DecodeSourceBytes(bytes), expected);
  }

  void readSource_missingFileGivesNothing()
  {
    QTemporaryDir dir;
    QVERIFY(!ReadSourceText(dir.filePath(QStringLiteral("none.txt"))).has_value());
    QVERIFY(!ReadSourceText(dir.path()).has_value()); // a folder is not a file
  }
};

ZARNIK_TEST_MAIN(TestTextShadow)
#include "tst_textshadow.moc"
