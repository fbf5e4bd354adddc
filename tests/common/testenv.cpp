/*
 * Gives each test program a throwaway profile through environment variables, then offers helpers
 * for page scripts, files and ports. The environment has to be prepared before the application
 * object is built, because Qt reads the platform choice while constructing it. Page helpers funnel
 * into evalInPage, which turns the engine's asynchronous script call into a blocking one by
 * running the event loop through waitFor.
 */
#include "testenv.h"

#include "core/engineflags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QStringDecoder>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace ZarnikTest {

QString prepareEnvironment()
{
  // Static, so the folder outlives this call and goes when the program exits; a second call gets
  // the same folder.
  static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/zarnik-test-XXXXXX"));
  const QByteArray path = QFile::encodeName(home.path());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  if (geteuid() == 0)
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            "--disable-gpu --disable-background-networking --disable-component-update "
            "--no-first-run --disable-sync");
  // The switches the program starts the engine with.
  PrepareWebEngineFlags();
  if (qEnvironmentVariableIsEmpty("ZARNIK_APP_DIR")) {
    // Test programs live in <build>/tests; the page and configuration in <build>.
    const QFileInfo self(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    qputenv("ZARNIK_APP_DIR", QFile::encodeName(self.dir().absolutePath() + QStringLiteral("/..")));
  }
  // Set unconditionally, unlike the variables above, where a value from the caller wins.
  qputenv("HOME", path);
  qputenv("XDG_CONFIG_HOME", path + "/.config");
  qputenv("XDG_DATA_HOME", path + "/.local/share");
  qputenv("XDG_CACHE_HOME", path + "/.cache");
  qputenv("XDG_DOCUMENTS_DIR", path + "/Documents");
  qputenv("XDG_RUNTIME_DIR", path + "/runtime");
  QDir(home.path()).mkpath(QStringLiteral("runtime"));
  // The XDG rules want the runtime folder open to its owner alone (0700).
  QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QDir(home.path()).mkpath(QStringLiteral("Documents"));
  return home.path();
}

QString dataDir()
{
  const QString fromEnv = qEnvironmentVariable("ZARNIK_TEST_DATA");
  return fromEnv.isEmpty() ? QStringLiteral(ZARNIK_SOURCE_DIR "/tests/data") : fromEnv;
}

QVariant evalInPage(QWebEnginePage *page, const QString &script)
{
  // Shared with the callback, which may come after this frame gave up.
  struct Answer
  {
    QVariant value;
    bool done = false;
  };
  auto answer = std::make_shared<Answer>();
  page->runJavaScript(script, [answer](const QVariant &value) {
    answer->value = value;
    answer->done = true;
  });
  if (!waitFor([&] { return answer->done; }, 10000))
    qWarning("script timed out: %s", qPrintable(script));
  // Still an invalid QVariant after a time-out.
  return answer->value;
}

QVariant evalIn(QWebEngineView *view, const QString &script)
{
  return evalInPage(view->page(), script);
}

QString pageText(QWebEngineView *view)
{
  // Percent-encoded on the way: the engine's transport drops U+FEFF.
  const QString encoded = evalIn(view, QStringLiteral("encodeURIComponent(editor.getValue())")).toString();
  // ConvertInitialBom keeps a U+FEFF at the start of the text, which the decoder would otherwise
  // strip.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
  return utf8.decode(QByteArray::fromPercentEncoding(encoded.toLatin1()));
}

QString writeFile(const QString &path, const QByteArray &content, QFileDevice::Permissions extra)
{
  QFile file(path);
  // A short write counts as failure too; empty content passes, as 0 bytes written equals size 0.
  if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
    return {};
  file.close();
  // Or-ed with the present permissions, so `extra` only adds; with none given this step is
  // skipped.
  if (extra && !file.setPermissions(file.permissions() | extra))
    return {};
  return path;
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
  return writeFile(dir.filePath(name), content);
}

int freeFourDigitPort()
{
  for (int attempt = 0; attempt < 200; ++attempt) {
    // The upper bound is exclusive: 2000 to 9999.
    const int port = QRandomGenerator::global()->bounded(2000, 10000);
    // Closed at the end of each round, which releases the port for the caller to bind.
    QTcpServer probe;
    if (probe.listen(QHostAddress::LocalHost, quint16(port)))
      return port;
  }
  return 0;
}

} // namespace ZarnikTest
