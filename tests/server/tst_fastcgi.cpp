// The FastCGI client's wire format and the reading of a script's header
// block, byte for byte; and one request straight to a real php-cgi -b.

#include "common/testenv.h"

#include "server/cgiresponse.h"
#include "server/fastcgi.h"

#include <QFile>
#include <QScopeGuard>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::string_literals;

// Appends records, name-value pairs and streams to a std::string, checks the bytes, and feeds most
// of them back through RecordReader or a parser to see that they survive the round trip. A pair or
// stream may spread over several records, so contents are joined in order before parsing. Header
// blocks go to CgiResponse::parseHead, which fills a Head and leaves the body in the buffer it was
// given. The cases share no state: each builds its own strings and readers. The last case joins
// the parts in the order a client needs: begin, parameters, input, then reading until the end
// record.
Q_DECLARE_METATYPE(std::string)

class TestFastCgi : public QObject
{
  Q_OBJECT

private slots:
  // QtTest finds a table by name: the slot ending in _data runs first, then its partner runs once
  // for each row. Renaming one of the two without the other breaks the pair.
  void record_isPaddedToEight_data();
  void record_isPaddedToEight();
  void nameValue_lengthsOfOneOrFourBytes_data();
  void nameValue_lengthsOfOneOrFourBytes();
  void params_longerThanARecord_areSplitAndEnded();
  void stream_cutAtMaxContent();
  void reader_takesRecordsInAnyCut();
  void reader_refusesAnotherVersion();
  void endRequest_parsed();
  void head_parsedAsCgiSaysIt_data();
  void head_parsedAsCgiSaysIt();
  void realPhpCgi_answersOneRequest();
};

// The expected padding is what brings the content up to a multiple of 8: nine bytes need 7 more to
// make 16, eight need none.
void TestFastCgi::record_isPaddedToEight_data()
{
  QTest::addColumn<int>("length");
  QTest::addColumn<int>("padding");
  QTest::newRow("empty") << 0 << 0;
  QTest::newRow("one") << 1 << 7;
  QTest::newRow("seven") << 7 << 1;
  QTest::newRow("eight") << 8 << 0;
  QTest::newRow("nine") << 9 << 7;
  // 65535 is the most that the header's two length bytes can state. 65535 % 8 is 7, so one byte of
  // padding follows and the record takes 8 + 65535 + 1 = 65544 bytes.
  QTest::newRow("largest") << 65535 << 1;
}

void TestFastCgi::record_isPaddedToEight()
{
  QFETCH(int, length);
  QFETCH(int, padding);
  std::string out;
  // The two bytes of the id 0x1234 differ, so writing them in the wrong order would show up below
  // as 0x3412.
  FastCgi::appendRecord(out, FastCgi::Stdin, 0x1234, std::string(size_t(length), 'x'));
  QCOMPARE(out.size(), size_t(8 + length + padding));
  // The cast matters where char is signed: a length byte of 0xFF would otherwise read as -1 and
  // spoil the sums below.
  const auto byte = [&](size_t i) { return int(static_cast<unsigned char>(out[i])); };
  QCOMPARE(byte(0), 1);                 // version
  QCOMPARE(byte(1), int(FastCgi::Stdin));
  QCOMPARE(byte(2) << 8 | byte(3), 0x1234);
  QCOMPARE(byte(4) << 8 | byte(5), length);
  QCOMPARE(byte(6), padding);
  QCOMPARE(byte(7), 0);
  // With no padding this substr starts exactly at the end of the string, which is allowed and
  // gives an empty string.
  QCOMPARE(out.substr(8 + size_t(length)), std::string(size_t(padding), '\0'));
}

// prefixBytes counts both length fields together, one or four bytes each. A name of 3 with a value
// of 70000 takes 1 + 4 = 5, while 300 with 200 takes 4 + 4 = 8.
void TestFastCgi::nameValue_lengthsOfOneOrFourBytes_data()
{
  QTest::addColumn<int>("nameLength");
  QTest::addColumn<int>("valueLength");
  QTest::addColumn<int>("prefixBytes");
  QTest::newRow("short both") << 4 << 9 << 2;
  // 127 is the largest length that leaves the top bit of a single byte clear; from 128 on, that
  // bit marks the four-byte form.
  QTest::newRow("127 fits one byte") << 127 << 0 << 2;
  QTest::newRow("128 takes four") << 128 << 1 << 5;
  QTest::newRow("long value") << 3 << 70000 << 5;
  QTest::newRow("both long") << 300 << 200 << 8;
}

void TestFastCgi::nameValue_lengthsOfOneOrFourBytes()
{
  QFETCH(int, nameLength);
  QFETCH(int, valueLength);
  QFETCH(int, prefixBytes);
  const std::string name(size_t(nameLength), 'n');
  const std::string value(size_t(valueLength), 'v');
  std::string out;
  FastCgi::appendNameValue(out, name, value);
  QCOMPARE(out.size(), size_t(prefixBytes + nameLength + valueLength));
  if (nameLength >= 128) {
    QCOMPARE(int(static_cast<unsigned char>(out[0])) & 0x80, 0x80);
    // The low two of the four length bytes are enough for the names in the table: 300 is 0x012C,
    // so out[2] holds 1 and out[3] holds 0x2C.
    QCOMPARE(int(static_cast<unsigned char>(out[3])) | int(static_cast<unsigned char>(out[2])) << 8, nameLength);
  } else {
    QCOMPARE(int(out[0]), nameLength);
  }
  // The same bytes are read back, so writer and parser have to agree on where the name stops and
  // the value starts.
  FastCgi::Pairs back;
  QVERIFY(FastCgi::parseNameValues(out, back));
  QCOMPARE(back.size(), size_t(1));
  QVERIFY(back[0].first == name && back[0].second == value);
  // Cut short, it is refused rather than read past its end.
  QVERIFY(!FastCgi::parseNameValues(std::string_view(out).substr(0, out.size() - 1), back));
}

// The first pair takes 2 + 15 + 10 = 27 bytes and the second 5 + 11 + 100000 = 100016. Together
// that is 100043, more than one record can hold, so the cookie's value runs across a record
// border.
void TestFastCgi::params_longerThanARecord_areSplitAndEnded()
{
  const FastCgi::Pairs params = {{"SCRIPT_FILENAME", "/srv/a.php"}, {"HTTP_COOKIE", std::string(100000, 'c')}};
  std::string out;
  FastCgi::appendParams(out, 1, params);
  FastCgi::RecordReader reader;
  reader.feed(out.data(), out.size());
  std::string stream;
  FastCgi::Record record;
  int records = 0;
  bool ended = false;
  while (reader.next(record)) {
    QCOMPARE(int(record.type), int(FastCgi::Params));
    QVERIFY(record.content.size() <= FastCgi::MaxContent);
    ++records;
    if (record.content.empty())
      ended = true;
    // Contents are joined before parsing because a single record may stop in the middle of a pair.
    stream += record.content;
  }
  QCOMPARE(records, 3); // two with the pairs, the empty one that ends them
  QVERIFY(ended);
  FastCgi::Pairs back;
  QVERIFY(FastCgi::parseNameValues(stream, back));
  QVERIFY(back == params);
}

void TestFastCgi::stream_cutAtMaxContent()
{
  std::string out;
  // Two full records and a remainder of 10 are expected, then the empty record from
  // appendStreamEnd.
  FastCgi::appendStream(out, FastCgi::Stdin, 1, std::string(FastCgi::MaxContent * 2 + 10, 'b'));
  FastCgi::appendStreamEnd(out, FastCgi::Stdin, 1);
  FastCgi::RecordReader reader;
  reader.feed(out.data(), out.size());
  FastCgi::Record record;
  std::vector<size_t> sizes;
  while (reader.next(record))
    sizes.push_back(record.content.size());
  // The extra parentheses keep the commas in the braces from being taken as separate arguments of
  // the macro.
  QVERIFY((sizes == std::vector<size_t>{FastCgi::MaxContent, FastCgi::MaxContent, 10, 0}));
  // An empty stream record means the end of the stream, so appending no data must write nothing at
  // all. Otherwise an empty chunk would end the input early; ending it is left to appendStreamEnd.
  std::string none;
  FastCgi::appendStream(none, FastCgi::Stdin, 1, std::string());
  QVERIFY(none.empty());
}

// The reader has to keep an unfinished header or content between calls of feed and give out the
// same four records however the bytes arrive.
void TestFastCgi::reader_takesRecordsInAnyCut()
{
  std::string wire;
  FastCgi::appendRecord(wire, FastCgi::Stdout, 1, "Content-Type: text/html\r\n\r\nhello");
  FastCgi::appendRecord(wire, FastCgi::Stderr, 1, "warning");
  FastCgi::appendRecord(wire, FastCgi::Stdout, 1, std::string(70, 'z'));
  // The exit status is the first four bytes, highest first, so this reads as 3. The view made from
  // it needs its explicit length, since the array begins with a zero byte.
  const char end[8] = {0, 0, 0, 3, 0, 0, 0, 0};
  FastCgi::appendRecord(wire, FastCgi::EndRequest, 1, std::string_view(end, 8));
  // One byte at a time cuts everywhere, 8 is exactly one header, 3 and 13 cut across headers and
  // contents, and the full size hands over the four records at once.
  for (size_t piece : {size_t(1), size_t(3), size_t(8), size_t(13), wire.size()}) {
    FastCgi::RecordReader reader;
    std::vector<FastCgi::Record> records;
    for (size_t at = 0; at < wire.size(); at += piece) {
      // The last piece may be shorter: the wire is 40 + 16 + 80 + 16 = 152 bytes, so with pieces
      // of 13 the twelfth has 9.
      reader.feed(wire.data() + at, std::min(piece, wire.size() - at));
      FastCgi::Record record;
      // One feed can complete several records or none, so the reader is drained before it gets
      // more.
      while (reader.next(record))
        records.push_back(record);
    }
    QCOMPARE(records.size(), size_t(4));
    QCOMPARE(records[0].content, "Content-Type: text/html\r\n\r\nhello"s);
    QCOMPARE(int(records[1].type), int(FastCgi::Stderr));
    QCOMPARE(records[2].content, std::string(70, 'z'));
    FastCgi::EndRequestBody body;
    QVERIFY(FastCgi::parseEndRequest(records[3].content, body));
    QCOMPARE(body.appStatus, 3u);
  }
}

// The first byte is 'H' where a record has version 1. next() returns false here just as it does
// when bytes are still lacking; broken() is what tells the two apart.
void TestFastCgi::reader_refusesAnotherVersion()
{
  FastCgi::RecordReader reader;
  const std::string notFastCgi = "HTTP/1.1 200 OK\r\n\r\n";
  reader.feed(notFastCgi.data(), notFastCgi.size());
  FastCgi::Record record;
  QVERIFY(!reader.next(record));
  QVERIFY(reader.broken());
}

void TestFastCgi::endRequest_parsed()
{
  // 0x012C in the first four bytes is 300; the fifth byte is the protocol status, and the other
  // three are reserved.
  const char content[8] = {0, 0, 1, 0x2c, 3, 0, 0, 0};
  FastCgi::EndRequestBody body;
  QVERIFY(FastCgi::parseEndRequest(std::string_view(content, 8), body));
  QCOMPARE(body.appStatus, 300u);
  QCOMPARE(int(body.protocolStatus), 3);
  // Five bytes would already cover both fields, but a body shorter than eight is still refused.
  QVERIFY(!FastCgi::parseEndRequest(std::string_view(content, 5), body));
}

// The lines column is what is left of the headers, each ended by CR LF; rest is what stays in the
// buffer after the blank line. Rows that are not Complete carry fillers in the other columns,
// which the test does not compare.
void TestFastCgi::head_parsedAsCgiSaysIt_data()
{
  QTest::addColumn<QByteArray>("input");
  QTest::addColumn<int>("result"); // CgiResponse::Parse
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("reason");
  QTest::addColumn<QByteArray>("lines");
  QTest::addColumn<QByteArray>("rest");
  const int complete = int(CgiResponse::Parse::Complete);
  QTest::newRow("plain") << QByteArray("Content-type: text/html\r\n\r\n<p>") << complete << 200 << QByteArray("OK")
                         << QByteArray("Content-type: text/html\r\n") << QByteArray("<p>");
  // Bare line feeds are accepted and the lines rewritten: "X-B:2" comes out as "X-B: 2" with CR
  // LF.
  QTest::newRow("line feeds only") << QByteArray("X-A: 1\nX-B:2\n\nbody") << complete << 200 << QByteArray("OK")
                                   << QByteArray("X-A: 1\r\nX-B: 2\r\n") << QByteArray("body");
  // Status sets the code and the reason and is taken out of the lines passed on.
  QTest::newRow("status with reason") << QByteArray("Status: 404 Nothing here\r\nX-A: 1\r\n\r\n") << complete << 404
                                      << QByteArray("Nothing here") << QByteArray("X-A: 1\r\n") << QByteArray();
  QTest::newRow("status without reason") << QByteArray("Status: 503\r\n\r\n") << complete << 503
                                         << QByteArray("Service Unavailable") << QByteArray() << QByteArray();
  // Location without Status turns the default 200 into 302; unlike Status, it stays in the lines.
  QTest::newRow("location is a redirect") << QByteArray("Location: /next.php\r\n\r\n") << complete << 302
                                          << QByteArray("Found") << QByteArray("Location: /next.php\r\n") << QByteArray();
  QTest::newRow("location with status") << QByteArray("Status: 301 Moved Permanently\r\nLocation: /x\r\n\r\n")
                                        << complete << 301 << QByteArray("Moved Permanently")
                                        << QByteArray("Location: /x\r\n") << QByteArray();
  // These two headers concern a single connection, not the document, so they must not be passed on
  // from the script.
  QTest::newRow("hop-by-hop dropped") << QByteArray("Connection: close\r\nTransfer-Encoding: chunked\r\nX: y\r\n\r\n")
                                      << complete << 200 << QByteArray("OK") << QByteArray("X: y\r\n") << QByteArray();
  // Without the blank line the block may still be arriving, so the answer is Incomplete and not an
  // error.
  QTest::newRow("not finished") << QByteArray("Content-type: text/html\r\n") << int(CgiResponse::Parse::Incomplete)
                                << 0 << QByteArray() << QByteArray() << QByteArray();
  QTest::newRow("no colon") << QByteArray("hello world\r\n\r\n") << int(CgiResponse::Parse::Malformed) << 0
                            << QByteArray() << QByteArray() << QByteArray();
  QTest::newRow("bad status") << QByteArray("Status: abc\r\n\r\n") << int(CgiResponse::Parse::Malformed) << 0
                              << QByteArray() << QByteArray() << QByteArray();
  // These 20003 bytes have no line end. Malformed instead of Incomplete puts a bound on how much a
  // caller gathers while waiting for the block to finish.
  QTest::newRow("too big") << QByteArray("X: ") + QByteArray(20000, 'x') << int(CgiResponse::Parse::Malformed) << 0
                           << QByteArray() << QByteArray() << QByteArray();
}

void TestFastCgi::head_parsedAsCgiSaysIt()
{
  QFETCH(QByteArray, input);
  QFETCH(int, result);
  QFETCH(int, status);
  QFETCH(QByteArray, reason);
  QFETCH(QByteArray, lines);
  QFETCH(QByteArray, rest);
  // parseHead works on this string itself and cuts the head off it, which is why the body can be
  // compared at the end.
  std::string buffer = input.toStdString();
  CgiResponse::Head head;
  QCOMPARE(int(CgiResponse::parseHead(buffer, head)), result);
  if (result != int(CgiResponse::Parse::Complete))
    return;
  QCOMPARE(head.status, status);
  QCOMPARE(QByteArray::fromStdString(head.reason), reason);
  QCOMPARE(QByteArray::fromStdString(head.lines), lines);
  QCOMPARE(QByteArray::fromStdString(buffer), rest);
}

void TestFastCgi::realPhpCgi_answersOneRequest()
{
  const QString phpCgi = QStandardPaths::findExecutable(QStringLiteral("php-cgi"));
  if (phpCgi.isEmpty())
    QSKIP("php-cgi is not installed (tools/install-deps installs it)");
  // Declared before the process and its guard, so it is destroyed after them: php-cgi has stopped
  // by the time its script and socket are removed.
  QTemporaryDir dir;
  // The script uses each channel once: a header built from a parameter, a line to the error log,
  // and the reversed input as its output.
  const QString script = ZarnikTest::writeFile(dir, QStringLiteral("echo.php"),
                                               "<?php header('X-Seen: ' . $_SERVER['REQUEST_METHOD']);\n"
                                               "error_log('to stderr');\n"
                                               "echo strrev(file_get_contents('php://input'));\n");
  QVERIFY(!script.isEmpty());
  const QString socketPath = dir.filePath(QStringLiteral("php.sock"));
  QProcess php;
  QProcessEnvironment environment;
  // With 0 children php-cgi answers in the process started here, so killing that process leaves no
  // workers behind. The environment holds nothing but this variable.
  environment.insert(QStringLiteral("PHP_FCGI_CHILDREN"), QStringLiteral("0"));
  php.setProcessEnvironment(environment);
  php.start(phpCgi, {QStringLiteral("-b"), socketPath});
  QVERIFY(php.waitForStarted());
  const auto stop = qScopeGuard([&] {
    php.kill();
    php.waitForFinished();
  });

  int fd = -1;
  // The socket appears some time after the process has started, so connecting is retried for up to
  // ten seconds. Each try uses a new descriptor and closes it on failure.
  QVERIFY(ZarnikTest::waitFor([&] {
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath);
    // The extra byte copies the terminating zero of the path.
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
      return true;
    ::close(fd);
    return false;
  }, 10000));
  const auto closeSocket = qScopeGuard([&] { ::close(fd); });

  const std::string body = "!olleh";
  std::string request;
  FastCgi::appendBeginRequest(request, 1, false);
  FastCgi::appendParams(request, 1,
                        {{"GATEWAY_INTERFACE", "CGI/1.1"},
                         {"REQUEST_METHOD", "POST"},
                         {"SCRIPT_FILENAME", QFile::encodeName(script).toStdString()},
                         {"CONTENT_LENGTH", std::to_string(body.size())},
                         {"REDIRECT_STATUS", "200"}});
  FastCgi::appendStream(request, FastCgi::Stdin, 1, body);
  FastCgi::appendStreamEnd(request, FastCgi::Stdin, 1);
  // MSG_NOSIGNAL turns a connection closed by php-cgi into a failed comparison instead of a
  // SIGPIPE that would end the test program.
  QCOMPARE(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));

  FastCgi::RecordReader reader;
  std::string out;
  std::string errors;
  bool ended = false;
  // The end record finishes the loop, not the closing of the socket: recv returning 0 before it is
  // a failure. The limit of 100 reads keeps a stream without an end record from running on.
  for (int reads = 0; !ended && reads < 100; ++reads) {
    pollfd watch{fd, POLLIN, 0};
    QVERIFY(::poll(&watch, 1, 10000) == 1);
    char buffer[4096];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    QVERIFY(got > 0);
    reader.feed(buffer, size_t(got));
    FastCgi::Record record;
    while (reader.next(record)) {
      QCOMPARE(int(record.requestId), 1);
      if (record.type == FastCgi::Stdout)
        out += record.content;
      else if (record.type == FastCgi::Stderr)
        errors += record.content;
      else if (record.type == FastCgi::EndRequest)
        ended = true;
    }
  }
  QVERIFY(ended);
  CgiResponse::Head head;
  // out holds headers and body as php-cgi sent them; parseHead removes the headers, so the
  // comparison with "hello!" below sees the body alone.
  QCOMPARE(CgiResponse::parseHead(out, head), CgiResponse::Parse::Complete);
  QVERIFY2(head.lines.find("X-Seen: POST\r\n") != std::string::npos, head.lines.c_str());
  QCOMPARE(out, "hello!"s);
  QVERIFY2(errors.find("to stderr") != std::string::npos, errors.c_str());
}

ZARNIK_TEST_MAIN(TestFastCgi)
#include "tst_fastcgi.moc"
