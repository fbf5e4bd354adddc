// The screen recorder where the screen cannot be captured (the offscreen
// platform): the recording starts and ends at once, writes nothing and
// shows no error.
#include "common/recordingconsole.h"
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
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs one recording where the primary screen cannot be grabbed and checks what it leaves behind.
// Shell output events sent to the application go through the forwarder into the recording console,
// whose lines are compared at the end. A responder counts message boxes instead of showing them.
// The temporary folder is made current first, because "output.wmv" is looked for there. The folder
// and the responder are put back last.
class ConsoleForwarder : public QObject
{
public:
  bool eventFilter(QObject *watched, QEvent *event) override
  {
    // The type check has to come first: the static cast below is valid only for events of this
    // type.
    if (watched == qApp && event->type() == static_cast<QEvent::Type>(MSG_SHELL_OUTPUT)) {
      const auto *e = static_cast<AppTextEvent *>(event);
      AppendConsoleText(e->text(), e->code());
      return true;
    }
    return false;
  }
};

} // namespace

class TestOffscreenCapture : public QObject
{
  Q_OBJECT

private slots:
  void start_withoutCapture_recordsNothingAndShowsNoError();
};

void TestOffscreenCapture::start_withoutCapture_recordsNothingAndShowsNoError()
{
  QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
  QVERIFY(CScreenRecorder::grabPrimaryScreen().isNull());
  ConsoleForwarder forwarder;
  qApp->installEventFilter(&forwarder);
  ZarnikTest::RecordingConsole console;
  int messages = 0;
  SetAppMessageResponder([&](const QString &) {
    ++messages;
    return int(AppMessageOk);
  });
  QTemporaryDir dir;
  const QString startFolder = QDir::currentPath();
  QVERIFY(QDir::setCurrent(dir.path()));

  CommandRegistry registry;
  CScreenRecorder recorder;
  RecorderCommands::install(registry, recorder);
  QVERIFY(registry.run(CommandId::StartRecording));
  QVERIFY(ZarnikTest::waitFor([&] { return !recorder.isRecording(); }, 10000));
  // The start line may still wait as an event, so it is delivered before the texts are compared.
  QCoreApplication::processEvents();
  QVERIFY(!registry.isEnabled(CommandId::SendStopMessage));
  QVERIFY(registry.isEnabled(CommandId::StartRecording));
  QCOMPARE(recorder.current()->framesWritten(), 0);
  QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("output.wmv"))));
  // Exactly one line: a recording that ends by itself adds no stop line.
  QCOMPARE(console.texts(), QStringList{QStringLiteral("Capture process startted.")});
  QCOMPARE(messages, 0);

  QDir::setCurrent(startFolder);
  // The responder refers to the local counter, so it is taken out before the counter goes away.
  SetAppMessageResponder({});
}

ZARNIK_TEST_MAIN(TestOffscreenCapture)
#include "tst_offscreencapture.moc"
