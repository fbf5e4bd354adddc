// The screen recorder on a real X server: what lands in "output.wmv" (read
// back with FFmpeg's own tools), the console lines, the commands' states,
// one recorder at a time, and the failures that end a recording silently.
// ctest-labels: x11
#include "common/recordingconsole.h"
#include "common/scratchmount.h"
#include "common/testenv.h"
#include "core/appevents.h"
#include "core/commandids.h"
#include "core/commandregistry.h"
#include "core/console.h"
#include "recorder/recordercommands.h"
#include "recorder/screencapturethread.h"
#include "recorder/screenrecorder.h"
#include "ui/messagebox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records the real screen through the registered commands and reads the result back with ffprobe
// and ffmpeg, so the file is judged by other code than that which wrote it. One forwarder, console
// and message counter serve all the tests; the console and the counter are reset before each.
// Shell output events pass through the forwarder into the console, where the start and stop lines
// are compared. Each test makes a scratch folder current before it starts the recorder, and the
// start folder is restored after it.
const QString StartText = QStringLiteral("Capture process startted.");
const QString StopText = QStringLiteral("Capture Process is stopping..\n");

// What the application does with MSG_SHELL_OUTPUT: append it to the console.
class ConsoleForwarder : public QObject
{
public:
  bool eventFilter(QObject *watched, QEvent *event) override
  {
    // Other events of the application, and events of other objects, go on undisturbed. The cast
    // below relies on this check.
    if (watched == qApp && event->type() == static_cast<QEvent::Type>(MSG_SHELL_OUTPUT)) {
      const auto *e = static_cast<AppTextEvent *>(event);
      AppendConsoleText(e->text(), e->code());
      return true;
    }
    return false;
  }
};

// Two known colours on the screen: red above blue, to check the frames are
// the screen and upright.
class TwoColourWindow : public QWidget
{
protected:
  void paintEvent(QPaintEvent *) override
  {
    QPainter p(this);
    p.fillRect(0, 0, width(), height() / 2, Qt::red);
    // The rest of the height is taken, not half again, so that an odd height leaves no bare row:
    // 301 gives 150 red rows and 151 blue ones.
    p.fillRect(0, height() / 2, width(), height() - height() / 2, Qt::blue);
  }
};

// Noise that changes all the time, so that every frame costs many bytes.
class NoiseWindow : public QWidget
{
public:
  NoiseWindow()
  {
    m_timer.setInterval(20);
    // QWidget::update has several overloads; qOverload<> picks the one without arguments, which
    // fits the timer's signal.
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_timer.start();
  }

protected:
  void paintEvent(QPaintEvent *) override
  {
    QImage image(size(), QImage::Format_RGB32);
    auto *pixels = reinterpret_cast<quint32 *>(image.bits());
    // Format_RGB32 takes four bytes a pixel and its rows need no padding, so the whole buffer can
    // be filled as 32-bit words.
    QRandomGenerator::global()->fillRange(pixels, image.sizeInBytes() / 4);
    QPainter(this).drawImage(0, 0, image);
  }

private:
  QTimer m_timer;
};

struct Probe
{
  QString codec;
  int width = 0;
  int height = 0;
  QList<double> packetTimes; // seconds
  double duration = 0;       // seconds, as the file says
  // What ffprobe wrote to its standard error when it failed or took too long; empty after a good
  // run.
  QString error;
};

Probe probe(const QString &file)
{
  Probe result;
  QProcess ffprobe;
  ffprobe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                 QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name,width,height:packet=pts_time:format=duration"),
                 QStringLiteral("-of"), QStringLiteral("json"), file});
  if (!ffprobe.waitForFinished(30000) || ffprobe.exitCode() != 0) {
    result.error = QString::fromLocal8Bit(ffprobe.readAllStandardError());
    return result;
  }
  const QJsonObject root = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
  const QJsonObject stream = root.value(QStringLiteral("streams")).toArray().first().toObject();
  result.codec = stream.value(QStringLiteral("codec_name")).toString();
  result.width = stream.value(QStringLiteral("width")).toInt();
  result.height = stream.value(QStringLiteral("height")).toInt();
  for (const QJsonValue &packet : root.value(QStringLiteral("packets")).toArray())
    result.packetTimes.append(packet.toObject().value(QStringLiteral("pts_time")).toString().toDouble());
  result.duration = root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
  return result;
}

// The first frame of `file` decoded by FFmpeg, or a null image.
QImage firstFrame(const QString &file, QSize size)
{
  QProcess ffmpeg;
  // One frame goes to standard output ("-") as bare RGB bytes, without any header to skip.
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file, QStringLiteral("-frames:v"),
                QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                QStringLiteral("rgb24"), QStringLiteral("-")});
  if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
    return QImage();
  const QByteArray raw = ffmpeg.readAllStandardOutput();
  // Raw video does not carry its size, so the byte count is the check that the frame has the size
  // asked for: 64 x 48 must give 9216 bytes. The first factor is widened so that the product
  // cannot overflow an int.
  if (raw.size() != qsizetype(size.width()) * size.height() * 3)
    return QImage();
  // This image only refers to the bytes in `raw`, which are gone on return, so copy() gives it
  // pixels of its own. The row length is passed because rgb24 rows are packed, while QImage would
  // otherwise expect rows aligned to four bytes.
  return QImage(reinterpret_cast<const uchar *>(raw.constData()), size.width(), size.height(), size.width() * 3,
                QImage::Format_RGB888)
    .copy();
}

// Each channel is compared on its own: against pure red, a red value of 195 still passes and 194
// does not. Red and blue differ by 255 in two channels, so one cannot pass for the other.
bool near(QColor actual, QColor expected)
{
  const int tolerance = 60; // lossy encoding at a low bit rate
  return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
         && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

} // namespace

class TestScreenRecorder : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();

  void recording_writesScreenIntoWmvInRealTime();
  void failure_recordsNothingAndShowsNoMessage_data();
  void failure_recordsNothingAndShowsNoMessage();
  void recorderThatDoesNotEnd_isKeptUntilItsThreadEnds();

private:
  ConsoleForwarder m_forwarder;
  ZarnikTest::RecordingConsole m_console;
  QString m_startFolder;
  int m_messages = 0;
};

// A failure here keeps Qt Test from running the tests at all, which is wanted: without ffprobe or
// a screen that can be grabbed their results would mean nothing.
void TestScreenRecorder::initTestCase()
{
  QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty(),
           "ffprobe is missing: tools/install-deps installs it");
  QVERIFY2(!CScreenRecorder::grabPrimaryScreen().isNull(), "this X server cannot be captured");
  qApp->installEventFilter(&m_forwarder);
  m_startFolder = QDir::currentPath();
  SetAppMessageResponder([this](const QString &) {
    ++m_messages;
    return int(AppMessageOk);
  });
}

void TestScreenRecorder::cleanupTestCase()
{
  // The responder holds `this`, so it has to go before the test object does.
  SetAppMessageResponder({});
  qApp->removeEventFilter(&m_forwarder);
}

void TestScreenRecorder::init()
{
  // The tests compare the complete list of lines, so one left by the test before would make them
  // fail.
  m_console.reset();
  m_messages = 0;
}

// Qt Test calls this after a failed test too, so the next one does not begin in a scratch folder
// that has already been removed.
void TestScreenRecorder::cleanup()
{
  QDir::setCurrent(m_startFolder);
}

void TestScreenRecorder::recording_writesScreenIntoWmvInRealTime()
{
  TwoColourWindow window;
  window.setGeometry(100, 100, 400, 300);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTemporaryDir dir;
  QVERIFY(QDir::setCurrent(dir.path()));

  CommandRegistry registry;
  CScreenRecorder recorder;
  RecorderCommands::install(registry, recorder);
  QVERIFY(registry.isEnabled(CommandId::StartRecording));
  QVERIFY(!registry.isEnabled(CommandId::SendStopMessage));

  QElapsedTimer recording;
  recording.start();
  QVERIFY(registry.run(CommandId::StartRecording));
  CScreenCaptureThread *thread = recorder.current();
  QVERIFY(thread);
  QVERIFY(!registry.isEnabled(CommandId::StartRecording));
  QVERIFY(registry.isEnabled(CommandId::SendStopMessage));
  // A second start while recording does nothing.
  QVERIFY(!recorder.Start());
  QVERIFY(!registry.run(CommandId::StartRecording));
  QCOMPARE(recorder.current(), thread);

  const QSize screen = QGuiApplication::primaryScreen()->geometry().size()
                       * QGuiApplication::primaryScreen()->devicePixelRatio();
  QCOMPARE(thread->frameSize(), screen);
  QVERIFY(ZarnikTest::waitFor([&] { return thread->framesWritten() >= 4; }, 20000));
  // Long enough for frames stamped on a fixed step to drift far from the clock.
  QTest::qWait(1200);

  const double recordedFor = recording.elapsed() / 1000.0;
  QVERIFY(registry.run(CommandId::SendStopMessage));
  QVERIFY(!recorder.current()); // ended within the wait and discarded
  QVERIFY(registry.isEnabled(CommandId::StartRecording));
  QVERIFY(!registry.isEnabled(CommandId::SendStopMessage));
  QVERIFY(ZarnikTest::waitFor([&] { return m_console.texts().size() >= 2; }, 5000));
  QCOMPARE(m_console.texts(), (QStringList{StartText, StopText}));
  QCOMPARE(m_console.text(ConsoleBlack), StartText + StopText);
  QCOMPARE(m_messages, 0);

  const QString file = dir.filePath(QStringLiteral("output.wmv"));
  QVERIFY(QFile::exists(file));
  const Probe info = probe(file);
  QVERIFY2(info.error.isEmpty(), qPrintable(info.error));
  QCOMPARE(info.codec, QStringLiteral("wmv2"));
  QCOMPARE(QSize(info.width, info.height), screen);
  QVERIFY2(info.packetTimes.size() >= 5, qPrintable(QString::number(info.packetTimes.size())));
  QCOMPARE(info.packetTimes.first(), 0.0);
  for (int i = 1; i < info.packetTimes.size(); ++i)
    QVERIFY2(info.packetTimes.at(i) > info.packetTimes.at(i - 1),
             qPrintable(QStringLiteral("frame %1 at %2 s").arg(i).arg(info.packetTimes.at(i))));
  // Each frame at the time it was taken: the last one, taken at the stop,
  // is as far from the first as the recording lasted, and so is the video.
  const QString times = QStringLiteral("recorded %1 s, last frame at %2 s, video %3 s")
                          .arg(recordedFor).arg(info.packetTimes.last()).arg(info.duration);
  QVERIFY2(qAbs(info.packetTimes.last() - recordedFor) < 0.3, qPrintable(times));
  QVERIFY2(qAbs(info.duration - recordedFor) < 0.3, qPrintable(times));

  // The window as it is on the screen, the right way up.
  const QImage frame = firstFrame(file, screen);
  QVERIFY(!frame.isNull());
  QVERIFY2(near(frame.pixelColor(300, 175), Qt::red), qPrintable(frame.pixelColor(300, 175).name()));
  QVERIFY2(near(frame.pixelColor(300, 325), Qt::blue), qPrintable(frame.pixelColor(300, 325).name()));
}

void TestScreenRecorder::failure_recordsNothingAndShowsNoMessage_data()
{
  QTest::addColumn<bool>("readOnly");
  // No file can be created: nothing is recorded at all.
  QTest::newRow("read-only folder") << true;
  // The folder fills up while frames are written: the recording ends by itself.
  QTest::newRow("full folder") << false;
}

void TestScreenRecorder::failure_recordsNothingAndShowsNoMessage()
{
  QFETCH(bool, readOnly);
  ZarnikTest::ScratchMount mount(256);
  // A system that does not allow the mount says nothing about the recorder, so the test is skipped
  // with the reason.
  if (!mount.isMounted())
    QSKIP(qPrintable(mount.why()));
  if (readOnly)
    QVERIFY(mount.makeReadOnly());
  NoiseWindow noise;
  noise.setGeometry(0, 0, 600, 600);
  noise.show();
  QVERIFY(QTest::qWaitForWindowExposed(&noise));
  // The mount becomes the current folder, so the recorder meets its limits when it creates or
  // writes "output.wmv".
  QVERIFY(QDir::setCurrent(mount.path()));

  CommandRegistry registry;
  CScreenRecorder recorder;
  RecorderCommands::install(registry, recorder);
  QVERIFY(registry.run(CommandId::StartRecording));
  // It ends without being asked to.
  QVERIFY(ZarnikTest::waitFor([&] { return !recorder.isRecording(); }, 60000));
  QVERIFY(!registry.isEnabled(CommandId::SendStopMessage));
  QVERIFY(registry.isEnabled(CommandId::StartRecording)); // a new attempt may be made
  QCoreApplication::processEvents();
  // The start line comes even when no file can be created. No stop line follows, since nobody
  // asked for a stop.
  QCOMPARE(m_console.texts(), QStringList{StartText});
  QCOMPARE(m_messages, 0);
  // The ended recorder stays reachable through current(), so its frame count can still be read: in
  // the full folder at least one frame was written before the end.
  if (readOnly)
    QVERIFY(!QFile::exists(mount.filePath(QStringLiteral("output.wmv"))));
  else
    QVERIFY(recorder.current()->framesWritten() >= 1);
}

// Stop() waits for its limit, returns false and moves the recorder from current() to the stuck
// ones. While one is stuck no start is allowed. Once a reader opens the pipe the thread can
// finish, the stuck count falls to zero and starting is possible again.
void TestScreenRecorder::recorderThatDoesNotEnd_isKeptUntilItsThreadEnds()
{
  // A named pipe in place of the file: opening it for writing blocks until
  // a reader comes, so the recorder hangs in its set-up.
  QTemporaryDir dir;
  QVERIFY(QDir::setCurrent(dir.path()));
  const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("output.wmv")));
  QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);

  CommandRegistry registry;
  CScreenRecorder recorder;
  RecorderCommands::install(registry, recorder);
  QVERIFY(registry.run(CommandId::StartRecording));
  QElapsedTimer waited;
  waited.start();
  QVERIFY(!recorder.Stop());
  // The margin of 100 ms allows for timers that fire a little early.
  QVERIFY(waited.elapsed() >= CScreenRecorder::StopWaitMs - 100);
  QCOMPARE(recorder.stuckRecorders(), 1);
  QVERIFY(!recorder.current());
  // Its thread still writes the file: no second recorder meanwhile.
  QVERIFY(!registry.isEnabled(CommandId::StartRecording));
  QVERIFY(!recorder.Start());

  // A reader lets it go on: it writes its last frame, finalizes and ends.
  const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
  QVERIFY(reader >= 0);
  QByteArray received;
  // The pipe is emptied on every pass, because a full pipe would block the writer again and its
  // thread would not end. The reader was opened with O_NONBLOCK, so neither the open nor a read on
  // an empty pipe holds up this loop.
  const bool reaped = ZarnikTest::waitFor(
    [&] {
      char buffer[65536];
      ssize_t n;
      // Both 0 (no writer) and -1 (nothing there yet) end the inner loop; the next pass tries
      // again.
      while ((n = ::read(reader, buffer, sizeof buffer)) > 0)
        received.append(buffer, n);
      return recorder.stuckRecorders() == 0;
    },
    30000);
  ::close(reader);
  // Checked only after the close, so the descriptor is released when the wait fails too.
  QVERIFY(reaped);
  QVERIFY(received.size() > 0);
  QVERIFY(registry.isEnabled(CommandId::StartRecording));
  QVERIFY(ZarnikTest::waitFor([&] { return m_console.texts().size() >= 2; }, 5000));
  // The stop line is shown although Stop() returned false.
  QCOMPARE(m_console.texts(), (QStringList{StartText, StopText}));
}

ZARNIK_TEST_MAIN(TestScreenRecorder)
#include "tst_screenrecorder.moc"
