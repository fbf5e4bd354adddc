// ctest-labels: web
// The program as installed: `cmake --install` into a temporary prefix puts
// every file where the desktop looks for it, and the installed executable,
// started offscreen with a file, finds its page under share/zarnik and shows
// the file there.
#include "common/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebSocket>

#include "common/http.h"

namespace {

// The id comes from the build as a macro. The desktop entry, metainfo and icon rows below are
// named after it.
const QString kAppId = QStringLiteral(ZARNIK_APP_ID);

// Asks a page for the value of `expression` over the engine's remote
// debugging socket; an invalid value when there was no answer.
QVariant evaluateOverDevTools(const QUrl &socketUrl, const QString &expression)
{
  // Both handlers capture these locals by reference. They run while the wait below turns the event
  // loop, so the function has to stay in that wait until the answer is in.
  QWebSocket socket;
  QVariant result;
  bool answered = false;
  QObject::connect(&socket, &QWebSocket::connected, &socket, [&] {
    // Sent from the connected handler, since a message sent before the handshake is done goes
    // nowhere. returnByValue puts the value itself in the reply instead of a handle to an object
    // in the page.
    const QJsonObject call{{QStringLiteral("id"), 1},
                           {QStringLiteral("method"), QStringLiteral("Runtime.evaluate")},
                           {QStringLiteral("params"), QJsonObject{{QStringLiteral("expression"), expression},
                                                                  {QStringLiteral("returnByValue"), true}}}};
    socket.sendTextMessage(QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact)));
  });
  QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [&](const QString &message) {
    const QJsonObject reply = QJsonDocument::fromJson(message.toUtf8()).object();
    // The protocol also sends events, which have no id. For those toInt() gives 0, so only the
    // answer to call 1 gets past this.
    if (reply.value(QStringLiteral("id")).toInt() != 1)
      return;
    answered = true;
    // The answer is nested twice, as in
    // {"id":1,"result":{"result":{"type":"string","value":"..."}}}. A missing level reads as an
    // empty object, which leaves the result invalid.
    const QJsonObject value = reply.value(QStringLiteral("result")).toObject().value(QStringLiteral("result")).toObject();
    result = value.value(QStringLiteral("value")).toVariant();
  });
  socket.open(socketUrl);
  // A timeout is not reported here: result stays invalid, and the caller, which polls, simply asks
  // again.
  ZarnikTest::waitFor([&] { return answered; }, 10000);
  socket.close();
  return result;
}

} // namespace

class TestInstall : public QObject
{
  Q_OBJECT

private slots:
  // QtTest runs this once before the other slots and skips them all if it fails, so they can count
  // on a complete installation under m_prefix.
  void initTestCase()
  {
    QVERIFY(m_prefix.isValid());
    QProcess install;
    // Errors go into the same stream as the normal output, so that readAll() below shows both when
    // the installation fails.
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(ZARNIK_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(ZARNIK_BUILD_DIR), QStringLiteral("--prefix"),
                   m_prefix.path()});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitCode() == 0, install.readAll().constData());
  }

  void install_placesEveryFile_data()
  {
    // Paths are relative to the prefix. With the id org.example.App, the desktop entry row reads
    // share/applications/org.example.App.desktop.
    QTest::addColumn<QString>("path");
    QTest::newRow("executable") << "bin/zarnik-edit";
    QTest::newRow("CGI helper") << "libexec/zarnik/zarnik-cgi-exec";
    QTest::newRow("recorder's encoder") << "lib/zarnik/zarnik-wmv.so";
    QTest::newRow("editor page") << "share/zarnik/scripts/index.html";
    QTest::newRow("ace") << "share/zarnik/scripts/ace/ace.js";
    QTest::newRow("command pictures") << "share/zarnik/icons/device-floppy.svg";
    QTest::newRow("their licence") << "share/zarnik/icons/LICENSE";
    QTest::newRow("runtime configuration") << "share/zarnik/xmlconfig/runtime_config.xml";
    QTest::newRow("desktop entry") << QStringLiteral("share/applications/%1.desktop").arg(kAppId);
    QTest::newRow("metainfo") << QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kAppId);
    QTest::newRow("application icon") << QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(kAppId);
    QTest::newRow("copyright") << "share/doc/zarnik-edit/copyright";
  }
  void install_placesEveryFile()
  {
    QFETCH(QString, path);
    const QFileInfo file(m_prefix.filePath(path));
    QVERIFY2(file.isFile(), qPrintable(file.filePath()));
    QVERIFY(file.size() > 0);
    if (path.startsWith(QLatin1String("bin/")))
      QVERIFY(file.isExecutable());
  }

  void installedProgram_startsWithAFileFromItsDataFolder()
  {
    QTemporaryDir work;
    const QString text = QStringLiteral("const installed_and_running = 1;\n");
    const QString path = ZarnikTest::writeFile(work, QStringLiteral("hello.js"), text.toUtf8());
    QVERIFY(!path.isEmpty());
    // The port is picked here because both sides need it: the program gets it through its
    // environment and the test asks for the page list on it.
    const int port = ZarnikTest::freeFourDigitPort();
    QVERIFY(port > 0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // As a user starts it: nothing points it at the build folder.
    env.remove(QStringLiteral("ZARNIK_APP_DIR"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"), QStringLiteral("127.0.0.1:%1").arg(port));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(work.path());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(m_prefix.filePath(QStringLiteral("bin/zarnik-edit")), {path});
    QVERIFY(program.waitForStarted());

    // The editor page it shows is the installed one.
    const QUrl pageUrl = QUrl::fromLocalFile(m_prefix.filePath(QStringLiteral("share/zarnik/scripts/index.html")));
    QNetworkAccessManager network;
    QUrl socketUrl;
    // The wait also ends when the program has stopped, so that a crash at start does not cost the
    // full minute. That is why listed alone proves nothing and the state is checked first
    // afterwards.
    const bool listed = ZarnikTest::waitFor([&] {
      if (program.state() != QProcess::Running)
        return true;
      const ZarnikTest::HttpReply reply =
        ZarnikTest::fetch(network, QUrl(QStringLiteral("http://127.0.0.1:%1/json").arg(port)));
      // Until the port answers, the body does not parse as an array; the loop then has nothing to
      // visit and the next round asks again.
      for (const QJsonValue &page : QJsonDocument::fromJson(reply.body).array()) {
        if (QUrl(page[QStringLiteral("url")].toString()) == pageUrl)
          socketUrl = QUrl(page[QStringLiteral("webSocketDebuggerUrl")].toString());
      }
      return socketUrl.isValid();
    }, 60000);
    QVERIFY2(program.state() == QProcess::Running, "the installed program ended");
    QVERIFY2(listed && socketUrl.isValid(), qPrintable(QStringLiteral("no page at ") + pageUrl.toString()));

    // And it holds the file's text.
    QString shown;
    ZarnikTest::waitFor([&] {
      // The typeof test keeps the expression from throwing while the page has not yet defined
      // editor.
      shown = evaluateOverDevTools(socketUrl, QStringLiteral("typeof editor === 'object' ? editor.getValue() : ''"))
                .toString();
      return shown == text;
    }, 30000);
    QCOMPARE(shown, text);

    // The program is asked to end first and killed only after ten seconds. If a check above leaves
    // early, the destructor of QProcess kills it instead.
    program.terminate();
    if (!program.waitForFinished(10000)) {
      program.kill();
      program.waitForFinished(5000);
    }
  }

private:
  // Shared by all slots; the installed tree is removed together with the test object.
  QTemporaryDir m_prefix;
};

ZARNIK_TEST_MAIN(TestInstall)
#include "tst_install.moc"
