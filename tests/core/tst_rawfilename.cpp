// File names as bytes: which are not UTF-8, how they are shown, and the
// UTF-8 name proposed for them.
#include "common/testenv.h"

#include "core/rawfilename.h"

class TestRawFileName : public QObject
{
  Q_OBJECT

private slots:
  void names_data()
  {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("ascii") << QByteArray("plain.txt") << true << QStringLiteral("plain.txt") << QStringLiteral("plain.txt");
    QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9.txt") << true << QStringLiteral("caf\u00e9.txt")
                           << QStringLiteral("caf\u00e9.txt");
    // The bytes FF and FE never occur in UTF-8. They are shown as escapes, but the proposed name
    // takes them as the characters with those codes.
    QTest::newRow("two bytes not utf-8") << QByteArray("bad\xff\xfename.txt") << false
                                         << QStringLiteral("bad\\xFF\\xFEname.txt") << QStringLiteral("bad\u00ff\u00fename.txt");
    // 93, 94 and 80 are curly quotes and the euro sign in windows-1252 but control characters in
    // Latin-1, so this row tells the two decodings apart.
    QTest::newRow("windows-1252 quote and euro") << QByteArray("\x93q\x94 \x80.txt") << false
                                                 << QStringLiteral("\\x93q\\x94 \\x80.txt")
                                                 << QStringLiteral("\u201cq\u201d \u20ac.txt");
    // 81 has no character in windows-1252, so an underscore takes its place. The literal is split
    // because a hex escape would otherwise take the following b as one more digit.
    QTest::newRow("undefined in windows-1252") << QByteArray("a\x81" "b") << false << QStringLiteral("a\\x81b")
                                               << QStringLiteral("a_b");
    // Only the stray byte is replaced. Decoding the whole name as windows-1252 would also break up
    // the valid pair C3 A9 into two characters.
    QTest::newRow("utf-8 beside a stray byte") << QByteArray("\xc3\xa9t\xe9") << false << QStringLiteral("\u00e9t\\xE9")
                                               << QStringLiteral("\u00e9t\u00e9");
    // A private-use character of the name's own stays what it is.
    QTest::newRow("private-use character") << QByteArray("\xee\xbe\x80\xff") << false
                                           << QString(QChar(0xef80)) + QStringLiteral("\\xFF")
                                           << QString(QChar(0xef80)) + QStringLiteral("\u00ff");
  }
  void names()
  {
    QFETCH(QByteArray, name);
    QFETCH(bool, exact);
    QFETCH(QString, shown);
    QFETCH(QString, proposed);
    QCOMPARE(RawFileName::isExact(name), exact);
    QCOMPARE(RawFileName::shown(name), shown);
    QCOMPARE(RawFileName::proposed(name), proposed);
    // Whatever bytes came in, the proposal must itself be valid as UTF-8, or renaming to it would
    // leave the same problem.
    QVERIFY(RawFileName::isExact(RawFileName::proposed(name).toUtf8()));
  }
};

ZARNIK_TEST_MAIN(TestRawFileName)
#include "tst_rawfilename.moc"
