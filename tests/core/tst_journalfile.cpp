// Crash journal entries on disk: what is written is read back whole (texts
// UTF-8 cannot hold, the flag of a file not read exactly), and an entry that
// was cut or changed is refused.
#include "common/testenv.h"

#include "core/journalfile.h"

#include <QFile>
#include <QTemporaryDir>

class TestJournalFile : public QObject
{
  Q_OBJECT

private slots:
  void roundTrip_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("exact");
    QTest::newRow("plain") << QStringLiteral("a\nb\r\n\u00e9\U0001F600") << true;
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("nul and line separator") << QString::fromUtf16(u"a\u0000b\u2028", 4) << true;
    QTest::newRow("lone surrogates") << QStringLiteral("x") + QChar(0xd800) + QChar(0xdfff) + QStringLiteral("y") << true;
    QTest::newRow("not read exactly") << QStringLiteral("\ufffd") << false;
    // A text of an older version, whose UTF-8 mark was U+FEFF at its start.
    QTest::newRow("mark at the start") << QStringLiteral("\ufeffkept") << true;
  }
  void roundTrip()
  {
    QFETCH(QString, text);
    QFETCH(bool, exact);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc-1.entry"));
    JournalEntry entry;
    entry.path = QStringLiteral("\ufeff/tmp/odd name");
    entry.title = QStringLiteral("\ufeffSource1");
    entry.encoding = QStringLiteral("UTF-16LE");
    entry.encodingBom = true;
    entry.decodeExact = exact;
    entry.encodingRawBytes = true;
    entry.lineEnd = LineEnd::CrLf;
    entry.mixedLineEnds.crlf = 5;
    entry.mixedLineEnds.lf = 2;
    entry.row = 3;
    entry.column = 7;
    QString why;
    QVERIFY2(WriteJournalEntry(file, entry, text, &why), qPrintable(why));
    const auto back = ReadJournalEntry(file, &why);
    QVERIFY2(back, qPrintable(why));
    QCOMPARE(back->text, text);
    QCOMPARE(back->path, entry.path);
    QCOMPARE(back->title, entry.title);
    QCOMPARE(back->decodeExact, exact);
    QCOMPARE(back->encoding, entry.encoding);
    QVERIFY(back->encodingBom);
    QVERIFY(back->encodingRawBytes);
    QCOMPARE(back->lineEnd, LineEnd::CrLf);
    QCOMPARE(back->mixedLineEnds.crlf, qsizetype(5));
    QCOMPARE(back->mixedLineEnds.lf, qsizetype(2));
    QCOMPARE(back->mixedLineEnds.cr, qsizetype(0));
    QCOMPARE(back->row, 3);
    QCOMPARE(back->column, 7);
  }

  void damaged_refused_data()
  {
    QTest::addColumn<int>("cut");     // bytes taken off the end
    QTest::addColumn<int>("flip");    // offset from the end of a byte changed; -1: none
    QTest::addColumn<QString>("why");
    QTest::newRow("truncated") << 2 << -1 << QStringLiteral("truncated");
    QTest::newRow("text changed") << 0 << 1 << QStringLiteral("damaged text");
  }
  void damaged_refused()
  {
    QFETCH(int, cut);
    QFETCH(int, flip);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc-1.entry"));
    QVERIFY(WriteJournalEntry(file, JournalEntry(), QStringLiteral("some text")));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    bytes.chop(cut);
    if (flip >= 0)
      bytes[bytes.size() - 1 - flip] = 'X';
    QVERIFY(!ZarnikTest::writeFile(file, bytes).isEmpty());
    QString reason;
    QVERIFY(!ReadJournalEntry(file, &reason));
    QCOMPARE(reason, why);
  }
};

ZARNIK_TEST_MAIN(TestJournalFile)
#include "tst_journalfile.moc"
