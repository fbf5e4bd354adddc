// The web engine's start-up switches: ours are added to what the user set,
// never twice.
#include "core/engineflags.h"

#include <QTest>

class TestEngineFlags : public QObject
{
  Q_OBJECT

private slots:
  void merge_data();
  void merge();
};

void TestEngineFlags::merge_data()
{
  QTest::addColumn<QByteArray>("present");
  QTest::addColumn<QByteArray>("expected");
  const QByteArray ours = WebEngineFlags();
  QTest::newRow("none") << QByteArray() << ours;
  QTest::newRow("user's switches kept first") << QByteArray("--disable-gpu")
                                              << QByteArray("--disable-gpu ") + ours;
  QTest::newRow("already there") << ours << ours;
  QTest::newRow("user's script-engine switches kept")
    << QByteArray("--js-flags=--max-old-space-size=512")
    << QByteArray("--js-flags=--max-old-space-size=512 --process-per-site");
}

void TestEngineFlags::merge()
{
  QFETCH(QByteArray, present);
  QFETCH(QByteArray, expected);
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", present);
  PrepareWebEngineFlags();
  QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), expected);
}

QTEST_APPLESS_MAIN(TestEngineFlags)
#include "tst_engineflags.moc"
