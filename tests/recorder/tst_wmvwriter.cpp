// The WMV writer on its own: frame sizes the encoder cannot take as they
// are, and frames whose size differs from the file's. Read back with
// FFmpeg's own probe.
#include "common/testenv.h"
#include "recorder/wmvwriter.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestWmvWriter : public QObject
{
  Q_OBJECT

private slots:
  void ffmpeg_isLoadedByTheFirstOpen();
  void frames_areWrittenAtTheFileSize_data();
  void frames_areWrittenAtTheFileSize();
};

namespace {

bool ffmpegMapped()
{
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libavcodec.so");
}

} // namespace

// FFmpeg and its codec libraries stay out of the program until it records.
void TestWmvWriter::ffmpeg_isLoadedByTheFirstOpen()
{
  CWmvWriter writer;
  QVERIFY(!writer.isOpen());
  QVERIFY2(!ffmpegMapped(), "FFmpeg is loaded with the program");
  QTemporaryDir dir;
  QVERIFY(writer.open(dir.filePath(QStringLiteral("first.wmv")), {QSize(32, 32), 20, 800000}));
  QVERIFY(ffmpegMapped());
  QVERIFY(writer.isOpen());
  QVERIFY(writer.finalize());
}

void TestWmvWriter::frames_areWrittenAtTheFileSize_data()
{
  QTest::addColumn<QSize>("fileSize");
  QTest::addColumn<QSize>("imageSize");
  QTest::addColumn<QSize>("encoded");
  QTest::newRow("even") << QSize(64, 48) << QSize(64, 48) << QSize(64, 48);
  // Odd sides go down to the next even number: 65 x 49 becomes 64 x 48.
  QTest::newRow("odd sides cut by one") << QSize(65, 49) << QSize(65, 49) << QSize(64, 48);
  QTest::newRow("smaller image padded") << QSize(64, 48) << QSize(20, 10) << QSize(64, 48);
  QTest::newRow("larger image cropped") << QSize(64, 48) << QSize(200, 100) << QSize(64, 48);
}

void TestWmvWriter::frames_areWrittenAtTheFileSize()
{
  QFETCH(QSize, fileSize);
  QFETCH(QSize, imageSize);
  QFETCH(QSize, encoded);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("out.wmv"));
  CWmvWriter writer;
  QVERIFY(writer.open(file, {fileSize, 20, 800000}));
  QImage image(imageSize, QImage::Format_RGB32);
  // Frames keep the times they were taken at, to the millisecond; one not
  // after the one before comes a millisecond later.
  const QList<qint64> stamps{0, 370000, 1204000, 1204000, 1000000};
  for (int i = 0; i < stamps.size(); ++i) {
    image.fill(QColor::fromHsv(i * 60, 255, 255));
    QVERIFY(writer.writeFrame(image, stamps.at(i), 500000));
  }
  QVERIFY(!writer.writeFrame(QImage(), 2000000, 500000)); // no picture, no frame
  QCOMPARE(writer.framesWritten(), 5);
  QVERIFY(writer.finalize());

  QProcess ffprobe;
  ffprobe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_name,width,height:packet=pts_time"), QStringLiteral("-of"),
                 QStringLiteral("json"), file});
  QVERIFY(ffprobe.waitForFinished(30000));
  QCOMPARE(ffprobe.exitCode(), 0);
  const QJsonObject root = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
  const QJsonObject stream = root.value(QStringLiteral("streams")).toArray().first().toObject();
  QCOMPARE(stream.value(QStringLiteral("codec_name")).toString(), QStringLiteral("wmv2"));
  QCOMPARE(QSize(stream.value(QStringLiteral("width")).toInt(), stream.value(QStringLiteral("height")).toInt()),
           encoded);
  QStringList times;
  for (const QJsonValue &packet : root.value(QStringLiteral("packets")).toArray())
    times.append(packet.toObject().value(QStringLiteral("pts_time")).toString());
  QCOMPARE(times, (QStringList{"0.000000", "0.037000", "0.120000", "0.121000", "0.122000"}));
}

ZARNIK_TEST_MAIN(TestWmvWriter)
#include "tst_wmvwriter.moc"
