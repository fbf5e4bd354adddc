// Encodings of source files: detection, decoding, and bytes that come back
// unchanged when the decoded text is encoded again.
#include "common/testenv.h"

#include "core/textencoding.h"

namespace {
// Checks that source bytes decode to the expected text and encoding, and that encoding this text
// again, with the encoding the decoder returned, gives the bytes to be saved. Each data slot fills
// the table for the slot of the same name, which runs once per row. The later tests take encodings
// by name instead of detecting them, and cover characters that do not fit, unknown names and the
// list offered for choice. Rows pass through a helper that measures a literal up to its first nul,
// so bytes with a nul inside need an explicit count.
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
    QTest::newRow("utf-8 mark kept aside") << b("\xef\xbb\xbfx") << QStringLiteral("UTF-8") << QStringLiteral("x");
    QTest::newRow("utf-8 mark twice") << b("\xef\xbb\xbf\xef\xbb\xbfx") << QStringLiteral("UTF-8") << QStringLiteral("\ufeffx");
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
    // Invalid bytes after a UTF-8 mark are kept as markers...
    QTest::newRow("utf-8 mark, stray continuation byte") << b("\xef\xbb\xbf\xbbi") << QString() << "UTF-8" << true;
    QTest::newRow("utf-8 mark, lone 0x90") << b("\xef\xbb\xbf\x90") << QString() << "UTF-8" << true;
    QTest::newRow("utf-8 mark, cr and 0x85") << b("\xef\xbb\xbf\r\x85") << QString() << "UTF-8" << true;
    // ... unless the file holds a marker character (U+EF80) of its own.
    QTest::newRow("utf-8 mark, invalid byte and a marker") << b("\xef\xbb\xbf\x90\xee\xbe\x80") << QString() << "UTF-8"
                                                           << false;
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
    QTest::newRow("utf-8 chosen, invalid byte") << b("a\xff") << "UTF-8" << "UTF-8" << true;
    QTest::newRow("utf-8 chosen, utf-16 mark") << b("\xff\xfe" "a\0", 4) << "UTF-8" << "UTF-8" << true;
    QTest::newRow("utf-8 chosen, invalid byte and markers") << b("\xe9\xee\xbf\xbf") << "UTF-8" << "UTF-8" << false;
    QTest::newRow("utf-8 chosen, markers alone") << b("\xee\xbe\x80") << "UTF-8" << "UTF-8" << true;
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
    // Exact means the save gives the bytes back.
    QCOMPARE(EncodeSourceText(decoded.text, decoded.encoding, decoded.lineEnds.main()).bytes == bytes, exact);
  }

  // UTF-8 with a few bytes that are not: read as UTF-8, each invalid byte a
  // marker of its own, and written back byte for byte. A file in another
  // code page, whose bytes rarely make valid UTF-8, is still found as such.
  void mostlyUtf8_readsAsUtf8AndKeepsItsBytes_data()
  {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("text");
    const QString m80 = QString(QChar(0xef80));
    const QString mFF = QString(QChar(0xefff));
    const QString mE9 = QString(QChar(0xef80 + 0x69));
    QTest::newRow("one invalid byte among accents")
      << b("caf\xc3\xa9 \xff cr\xc3\xa8me\n") << "UTF-8" << QStringLiteral("caf\u00e9 ") + mFF + QStringLiteral(" cr\u00e8me\n");
    QTest::newRow("latin-1 letter in utf-8") << b("\xc3\xa9t\xe9") << "UTF-8" << QStringLiteral("\u00e9t") + mE9;
    QTest::newRow("character cut in half") << b("\xe2\x82\xac = \xe2\x82") << "UTF-8"
                                           << QStringLiteral("\u20ac = ") + QChar(0xef80 + 0x62) + QChar(0xef82);
    QTest::newRow("overlong and surrogate forms") << b("\xc3\xa9\xc0\x80\xed\xa0\x80\xc3\xa9") << "UTF-8"
                                                  << QStringLiteral("\u00e9") + QChar(0xef80 + 0x40) + m80
                                                       + QChar(0xef80 + 0x6d) + QChar(0xef80 + 0x20) + m80
                                                       + QStringLiteral("\u00e9");
    QTest::newRow("emoji and a stray byte") << b("\xf0\x9f\x98\x80\x80") << "UTF-8" << QStringLiteral("\U0001F600") + m80;
    QTest::newRow("crlf and a stray byte") << b("\xc3\xa9\r\n\xff") << "UTF-8" << QStringLiteral("\u00e9\n") + mFF;
    QTest::newRow("latin-1, no valid sequence") << b("caf\xe9 cr\xe8me") << "ISO-8859-1" << QStringLiteral("caf\u00e9 cr\u00e8me");
    QTest::newRow("windows-1252, one sequence by chance")
      << b("\xc3\xa9 \xe9t\xe9 \xe0 \xe8") << "windows-1252" << QStringLiteral("\u00c3\u00a9 \u00e9t\u00e9 \u00e0 \u00e8");
  }
  void mostlyUtf8_readsAsUtf8AndKeepsItsBytes()
  {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    QFETCH(QString, text);
    const DecodedSource decoded = DecodeSourceFile(bytes);
    QCOMPARE(decoded.encoding.name, encoding);
    QCOMPARE(decoded.text, text);
    QVERIFY(decoded.exact);
    QCOMPARE(decoded.encoding.rawBytes, encoding == QLatin1String("UTF-8"));
    QByteArray saved = bytes;
    saved.replace("\r\n", "\n");
    QCOMPARE(EncodeSourceText(decoded.text, decoded.encoding).bytes, saved);
    // Typing keeps the invalid bytes and adds only what was typed.
    QCOMPARE(EncodeSourceText(QStringLiteral("x") + decoded.text, decoded.encoding).bytes, "x" + saved);
  }

  // Marker characters are text in a file read without invalid bytes, and a
  // file that holds both reads as UTF-8 but is told as not exact.
  void markerCharacters_ofTheFile()
  {
    const QByteArray icons("\xee\xbe\x80 \xc3\xa9"); // U+EF80, as an icon font would use it
    const DecodedSource plain = DecodeSourceFile(icons);
    QCOMPARE(plain.text, QString(QChar(0xef80)) + QStringLiteral(" \u00e9"));
    QVERIFY(plain.exact);
    QVERIFY(!plain.encoding.rawBytes);
    QCOMPARE(EncodeSourceText(plain.text, plain.encoding).bytes, icons);

    const QByteArray both = icons + "\xff";
    const DecodedSource mixed = DecodeSourceFile(both);
    QCOMPARE(mixed.encoding.name, QStringLiteral("UTF-8"));
    QVERIFY(mixed.encoding.rawBytes);
    QVERIFY(!mixed.exact);
    QVERIFY(EncodeSourceText(mixed.text, mixed.encoding).bytes != both);
  }

  // The text holds every break as LF; written in the file's main style it
  // gives the file back, unless the file mixed styles.
  void lineEnds_keptInEveryEncoding_data()
  {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("mixed");
    QTest::newRow("utf-8 lf") << b("a\nb\n") << QStringLiteral("a\nb\n") << "LF" << false;
    QTest::newRow("utf-8 cr lf") << b("a\r\nb\r\n") << QStringLiteral("a\nb\n") << "CRLF" << false;
    QTest::newRow("utf-8 cr") << b("a\rb\r") << QStringLiteral("a\nb\n") << "CR" << false;
    QTest::newRow("no break") << b("abc") << QStringLiteral("abc") << "LF" << false;
    QTest::newRow("latin-1 cr lf") << b("\xe9\r\n\xe8") << QStringLiteral("\u00e9\n\u00e8") << "CRLF" << false;
    QTest::newRow("utf-16le cr lf") << b("\xff\xfe" "a\0\r\0\n\0", 8) << QStringLiteral("a\n") << "CRLF" << false;
    QTest::newRow("utf-8 mark, cr lf") << b("\xef\xbb\xbf" "a\r\n") << QStringLiteral("a\n") << "CRLF" << false;
    QTest::newRow("mostly cr lf") << b("a\r\nb\r\nc\nd") << QStringLiteral("a\nb\nc\nd") << "CRLF" << true;
    QTest::newRow("mostly lf, a lone cr") << b("a\nb\rc\n") << QStringLiteral("a\nb\nc\n") << "LF" << true;
    QTest::newRow("cr before cr lf") << b("a\r\r\nb") << QStringLiteral("a\n\nb") << "CRLF" << true;
  }
  void lineEnds_keptInEveryEncoding()
  {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, style);
    QFETCH(bool, mixed);
    const DecodedSource decoded = DecodeSourceFile(bytes);
    QCOMPARE(decoded.text, text);
    QCOMPARE(LineEndName(decoded.lineEnds.main()), style);
    QCOMPARE(decoded.lineEnds.mixed(), mixed);
    QVERIFY(decoded.exact);
    QCOMPARE(EncodeSourceText(decoded.text, decoded.encoding, decoded.lineEnds.main()).bytes == bytes, !mixed);
  }

  // Written in a style, every break of the text takes it, however the
  // text held it; an index the encoding cannot store is one of the text.
  void encode_writesEveryBreakInTheStyle()
  {
    const QString text = QStringLiteral("a\nb\r\nc\rd");
    QCOMPARE(EncodeSourceText(text, SourceEncoding::utf8(), LineEnd::CrLf).bytes, b("a\r\nb\r\nc\r\nd"));
    QCOMPARE(EncodeSourceText(text, SourceEncoding::utf8(), LineEnd::Lf).bytes, b("a\nb\nc\nd"));
    QCOMPARE(EncodeSourceText(text, SourceEncoding::utf8(), LineEnd::Cr).bytes, b("a\rb\rc\rd"));
    const EncodedSource latin1 =
      EncodeSourceText(QStringLiteral("a\nb\n\u20ac"), *EncodingByName(QStringLiteral("ISO-8859-1")), LineEnd::CrLf);
    QVERIFY(!latin1.complete);
    QCOMPARE(int(latin1.firstUnencodable), 4);
  }

  // The UTF-8 mark is not text: it is noted, written back, and offered
  // with and without.
  void utf8Mark_keptAsideAndWrittenBack()
  {
    const DecodedSource decoded = DecodeSourceFile(b("\xef\xbb\xbfvar a;\n"));
    QCOMPARE(decoded.text, QStringLiteral("var a;\n"));
    QVERIFY(decoded.encoding.bom);
    QCOMPARE(decoded.encoding.displayName(), QStringLiteral("UTF-8 BOM"));
    QCOMPARE(EncodeSourceText(QStringLiteral("X") + decoded.text, decoded.encoding).bytes, b("\xef\xbb\xbfXvar a;\n"));
    SourceEncoding plain = decoded.encoding;
    plain.bom = false;
    QCOMPARE(EncodeSourceText(decoded.text, plain).bytes, b("var a;\n"));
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
    // ICU's converters drop it without an error.
    QTest::newRow("unassigned character in windows-1252") << QStringLiteral("windows-1252") << QStringLiteral("a\ufff7b") << 1;
    QTest::newRow("unassigned character in shift-jis") << QStringLiteral("Shift_JIS") << QStringLiteral("\ufff7") << 0;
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
    // 0xe9 is U+0418 in KOI8-R, while the ASCII "t" reads the same in both.
    QCOMPARE(DecodeSourceAs(bytes, *EncodingByName(QStringLiteral("KOI8-R")))->text, QStringLiteral("\u0418t\u0418"));
    // A UTF-16 mark is noted, not kept in the text.
    const auto utf16 = DecodeSourceAs(b("\xff\xfe" "a\0", 4), *EncodingByName(QStringLiteral("UTF-16LE")));
    QCOMPARE(utf16->text, QStringLiteral("a"));
    QVERIFY(utf16->encoding.bom);
    // Filled by hand, so the bad name reaches both functions without a lookup. Decoding gives no
    // result; encoding gives one marked incomplete.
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
    QVERIFY(names.contains(QStringLiteral("UTF-8 BOM")));
    QCOMPARE(names.indexOf(QStringLiteral("UTF-8 BOM")), names.indexOf(QStringLiteral("UTF-8")) + 1);
  }
};

ZARNIK_TEST_MAIN(TestTextEncoding)
#include "tst_textencoding.moc"
