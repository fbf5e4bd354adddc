// Encodings of source files: detection, decoding, and bytes that come back
// unchanged when the decoded text is encoded again.
#include "common/testenv.h"

#include "core/textencoding.h"

namespace {
QByteArray b(const char *bytes, int size = -1) { return size < 0 ? QByteArray(bytes) : QByteArray(bytes, size); }
} // namespace

class TestTextEncoding : public QObject
{
  Q_OBJECT

private slots:
  void detect_roundTrips_data()
  {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << b("plain\n") << QStringLiteral("UTF-8") << QStringLiteral("plain\n");
    QTest::newRow("utf-8") << b("caf\xc3\xa9\n") << QStringLiteral("UTF-8") << QStringLiteral("caf\u00e9\n");
    QTest::newRow("utf-8 with a nul byte") << b("a\0b\n", 4) << QStringLiteral("UTF-8")
                                          << QString::fromUtf16(u"a\u0000b\n", 4);
    QTest::newRow("utf-8 bom stays in the text") << b("\xef\xbb\xbfx") << QStringLiteral("UTF-8") << QStringLiteral("\ufeffx");
    QTest::newRow("latin-1") << b("<?php\n// Fran\xe7ois \xe0 la plage, \xe9t\xe9 \xe0 Z\xfcrich\n")
                             << QStringLiteral("ISO-8859-1")
                             << QStringLiteral("<?php\n// Fran\u00e7ois \u00e0 la plage, \u00e9t\u00e9 \u00e0 Z\u00fcrich\n");
    QTest::newRow("windows-1252 curly quotes") << b("\x93quoted\x94 and \x91single\x92 \x85\n")
                                               << QStringLiteral("windows-1252")
                                               << QStringLiteral("\u201cquoted\u201d and \u2018single\u2019 \u2026\n");
    QTest::newRow("shift-jis") << b("\x93\xfa\x96{\x8c\xea\x82\xcc\x83""e\x83L\x83X\x83g\n") << QStringLiteral("Shift_JIS")
                               << QStringLiteral("\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8\n");
    QTest::newRow("utf-16le bom") << b("\xff\xfe" "a\0\xe9\0\n\0", 8) << QStringLiteral("UTF-16LE")
                                  << QStringLiteral("a\u00e9\n");
    QTest::newRow("utf-16be bom") << b("\xfe\xff\0a\0\n", 6) << QStringLiteral("UTF-16BE") << QStringLiteral("a\n");
    // Bytes no code page maps still come back: Latin-1 holds every byte.
    QTest::newRow("undefined in windows-1252") << b("\x81\x8d\x8f\x90\x9d\xff") << QString() << QString();
  }
  void detect_roundTrips()
  {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    QFETCH(QString, text);
    const DecodedSource decoded = DecodeSourceFile(bytes);
    if (!encoding.isEmpty()) {
      QCOMPARE(decoded.encoding.name, encoding);
      QCOMPARE(decoded.text, text);
    }
    QVERIFY(decoded.exact);
    const EncodedSource back = EncodeSourceText(decoded.text, decoded.encoding);
    QVERIFY(back.complete);
    QCOMPARE(back.bytes, bytes);
  }

  // A decode that would not give the bytes back says so, whichever way the
  // encoding was chosen: by a mark, by detection or by the user (Reopen with
  // Encoding, "" for detection). Each row is a file the old code saved with
  // other bytes while calling the save complete.
  void decode_notExact_isTold_data()
  {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<bool>("exact");
    QTest::newRow("utf-8 mark, stray continuation byte") << b("\xef\xbb\xbf\xbbi") << QString() << "UTF-8" << false;
    QTest::newRow("utf-8 mark, lone 0x90") << b("\xef\xbb\xbf\x90") << QString() << "UTF-8" << false;
    QTest::newRow("utf-8 mark, cr and 0x85") << b("\xef\xbb\xbf\r\x85") << QString() << "UTF-8" << false;
    QTest::newRow("utf-16le mark, odd length") << b("\xff\xfe" "a\0b", 5) << QString() << "UTF-16LE" << false;
    QTest::newRow("utf-32le mark, utf-16 text with nul") << b("\xff\xfe\0\0a\0", 6) << QString() << "UTF-16LE" << true;
    QTest::newRow("utf-16be, one byte") << b("\n") << "UTF-16BE" << "UTF-16BE" << false;
    QTest::newRow("utf-16le, odd length") << b("a\0b", 3) << "UTF-16LE" << "UTF-16LE" << false;
    QTest::newRow("utf-16le, lone surrogate comes back") << b("\x00\xd8", 2) << "UTF-16LE" << "UTF-16LE" << true;
    QTest::newRow("euc-jp, broken pair") << b("\xd2\n") << "EUC-JP" << "EUC-JP" << false;
    QTest::newRow("shift_jis, broken pair") << b("\x81\n") << "Shift_JIS" << "Shift_JIS" << false;
    QTest::newRow("shift_jis, twin mapping") << b("\xed\xc4") << "Shift_JIS" << "Shift_JIS" << false;
    QTest::newRow("euc-jp, twin mapping") << b("\xfc\xfb") << "EUC-JP" << "EUC-JP" << false;
    QTest::newRow("big5, twin mapping") << b("\xf9\xfd") << "Big5" << "Big5" << false;
    QTest::newRow("utf-8 chosen, invalid byte") << b("a\xff") << "UTF-8" << "UTF-8" << false;
    QTest::newRow("utf-8 chosen, utf-16 mark") << b("\xff\xfe" "a\0", 4) << "UTF-8" << "UTF-8" << false;
    QTest::newRow("utf-8 chosen, valid") << b("caf\xc3\xa9") << "UTF-8" << "UTF-8" << true;
    QTest::newRow("shift_jis chosen, valid") << b("\x93\xfa\x96{") << "Shift_JIS" << "Shift_JIS" << true;
    QTest::newRow("koi8-r chosen, any byte") << b("\xe9t\xe9") << "KOI8-R" << "KOI8-R" << true;
  }
  void decode_notExact_isTold()
  {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, chosen);
    QFETCH(QString, encoding);
    QFETCH(bool, exact);
    const DecodedSource decoded = chosen.isEmpty() ? DecodeSourceFile(bytes)
                                                   : *DecodeSourceAs(bytes, *EncodingByName(chosen));
    QCOMPARE(decoded.encoding.name, encoding);
    QCOMPARE(decoded.exact, exact);
    // Exact means the save gives the bytes back (none of these has CR LF).
    QCOMPARE(EncodeSourceText(decoded.text, decoded.encoding).bytes == bytes, exact);
  }

  void crlf_becomesLf_inEveryEncoding_data()
  {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("utf-8") << b("a\r\nb\rc") << b("a\nb\rc");
    QTest::newRow("latin-1") << b("\xe9\r\n\xe8") << b("\xe9\n\xe8");
    QTest::newRow("utf-16le") << b("\xff\xfe" "a\0\r\0\n\0", 8) << b("\xff\xfe" "a\0\n\0", 6);
  }
  void crlf_becomesLf_inEveryEncoding()
  {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, saved);
    const DecodedSource decoded = DecodeSourceFile(bytes);
    QCOMPARE(EncodeSourceText(decoded.text, decoded.encoding).bytes, saved);
  }

  void encode_unstorableCharacter_isFound_data()
  {
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("first");
    QTest::newRow("euro in latin-1") << QStringLiteral("ISO-8859-1") << QStringLiteral("ab\u20acc") << 2;
    QTest::newRow("cjk in windows-1252") << QStringLiteral("windows-1252") << QStringLiteral("x\u65e5") << 1;
    QTest::newRow("euro in windows-1252 is fine") << QStringLiteral("windows-1252") << QStringLiteral("\u20ac") << -1;
    QTest::newRow("emoji in shift-jis") << QStringLiteral("Shift_JIS") << QStringLiteral("\u65e5\U0001F600") << 1;
    QTest::newRow("anything in utf-16") << QStringLiteral("UTF-16LE") << QStringLiteral("\U0001F600") << -1;
    // Half a surrogate pair: UTF-16 holds it, UTF-8 and UTF-32 cannot.
    QTest::newRow("lone surrogate in utf-16") << QStringLiteral("UTF-16BE") << QString(QChar(0xdc00)) << -1;
    QTest::newRow("lone surrogate in utf-8") << QStringLiteral("UTF-8") << QStringLiteral("ab") + QChar(0xd800) << 2;
    QTest::newRow("lone surrogate in utf-32") << QStringLiteral("UTF-32LE") << QChar(0xdc00) + QStringLiteral("\U0001F600") << 0;
    QTest::newRow("pair in utf-8 is fine") << QStringLiteral("UTF-8") << QStringLiteral("\U0001F600") << -1;
  }
  void encode_unstorableCharacter_isFound()
  {
    QFETCH(QString, encoding);
    QFETCH(QString, text);
    QFETCH(int, first);
    const auto e = EncodingByName(encoding);
    QVERIFY(e);
    const EncodedSource out = EncodeSourceText(text, *e);
    QCOMPARE(out.complete, first < 0);
    QCOMPARE(int(out.firstUnencodable), first);
  }

  void decodeAs_choosesTheEncoding()
  {
    // The same bytes read as two code pages.
    const QByteArray bytes("\xe9t\xe9");
    QCOMPARE(DecodeSourceAs(bytes, *EncodingByName(QStringLiteral("ISO-8859-1")))->text, QStringLiteral("\u00e9t\u00e9"));
    QCOMPARE(DecodeSourceAs(bytes, *EncodingByName(QStringLiteral("KOI8-R")))->text, QStringLiteral("\u0418t\u0418"));
    // A UTF-16 mark is noted, not kept in the text.
    const auto utf16 = DecodeSourceAs(b("\xff\xfe" "a\0", 4), *EncodingByName(QStringLiteral("UTF-16LE")));
    QCOMPARE(utf16->text, QStringLiteral("a"));
    QVERIFY(utf16->encoding.bom);
    SourceEncoding unknown;
    unknown.name = QStringLiteral("no-such-encoding");
    QVERIFY(!DecodeSourceAs(bytes, unknown));
    QVERIFY(!EncodeSourceText(QStringLiteral("x"), unknown).complete);
  }

  void choosable_haveStandardNames()
  {
    QStringList names;
    for (const SourceEncoding &e : ChoosableEncodings())
      names << e.displayName();
    QVERIFY2(names.contains(QStringLiteral("UTF-8")), qPrintable(names.join(u',')));
    QVERIFY(names.contains(QStringLiteral("Windows-1252")));
    QVERIFY(names.contains(QStringLiteral("Shift_JIS")));
    QVERIFY(names.contains(QStringLiteral("EUC-JP")));
    QVERIFY(names.contains(QStringLiteral("UTF-16LE BOM")));
  }
};

ZARNIK_TEST_MAIN(TestTextEncoding)
#include "tst_textencoding.moc"
