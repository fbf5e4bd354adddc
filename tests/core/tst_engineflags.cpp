// The web engine's start-up switches: ours are added to what the user set,
// never twice, features to turn off join the user's list, and the zygote is
// left out only where the sandbox is off.
#include "core/engineflags.h"

#include <QTest>

// Checks what PrepareWebEngineFlags leaves in QTWEBENGINE_CHROMIUM_FLAGS. Each row sets the
// sandbox variable and the flags, makes the call and compares the whole string, so the order of
// the switches and the blanks between them count too. Both variables belong to the process and
// outlive a row, which is why merge sets or clears them every time.
class TestEngineFlags : public QObject
{
  Q_OBJECT

private slots:
  void merge_data();
  void merge();
};

void TestEngineFlags::merge_data()
{
  QTest::addColumn<bool>("sandboxOffByEnvironment");
  QTest::addColumn<QByteArray>("present");
  QTest::addColumn<QByteArray>("expected");
  const QByteArray off = "--disable-features=CompressParkableStrings";
  const QByteArray sandboxed = "--process-per-site " + off;
  const QByteArray unsandboxed = "--process-per-site --no-zygote " + off;
  QTest::newRow("none") << false << QByteArray() << sandboxed;
  QTest::newRow("user's switches kept first") << false << QByteArray("--disable-gpu")
                                              << QByteArray("--disable-gpu ") + sandboxed;
  // Feeding the function its own result must change nothing, so a second call is harmless.
  QTest::newRow("already there") << false << sandboxed << sandboxed;
  QTest::newRow("user's script-engine switches kept")
    << false << QByteArray("--js-flags=--max-old-space-size=512")
    << QByteArray("--js-flags=--max-old-space-size=512 ") + sandboxed;
  // The existing list is extended where it stands, so there is still one --disable-features
  // switch; only --process-per-site goes to the end.
  QTest::newRow("user's features to turn off joined")
    << false << QByteArray("--disable-features=Foo,Bar --disable-gpu")
    << QByteArray("--disable-features=Foo,Bar,CompressParkableStrings --disable-gpu --process-per-site");
  QTest::newRow("feature already turned off by the user")
    << false << QByteArray("--disable-features=CompressParkableStrings,Foo")
    << QByteArray("--disable-features=CompressParkableStrings,Foo --process-per-site");
  QTest::newRow("sandbox off by the environment") << true << QByteArray() << unsandboxed;
  // The user's --no-sandbox counts as much as the environment variable, so --no-zygote is added
  // here as well.
  QTest::newRow("sandbox off by the user's switch")
    << false << QByteArray("--no-sandbox") << QByteArray("--no-sandbox ") + unsandboxed;
  QTest::newRow("no zygote already asked") << true << QByteArray("--no-zygote")
                                           << QByteArray("--no-zygote --process-per-site ") + off;
}

void TestEngineFlags::merge()
{
  QFETCH(bool, sandboxOffByEnvironment);
  QFETCH(QByteArray, present);
  QFETCH(QByteArray, expected);
  if (sandboxOffByEnvironment)
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  else
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", present);
  PrepareWebEngineFlags();
  QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), expected);
}

// No application object is created, so PrepareWebEngineFlags has to work without one.
QTEST_APPLESS_MAIN(TestEngineFlags)
#include "tst_engineflags.moc"
