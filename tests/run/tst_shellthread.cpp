// Runs real interpreters through the process runner and reads what reaches
// the console.
#include "common/recordingconsole.h"
#include "common/testenv.h"
#include "core/runsettings.h"
#include "core/runtimeconfig.h"
#include "core/console.h"
#include "run/runnermanager.h"
#include "ui/messagebox.h"
#include "core/commandids.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>
#include <cerrno>

namespace {

// Records console text in order, with its colour.
// State letter and parent of a process from /proc (nothing for a gone one).
QChar processState(pid_t pid)
{
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly))
    return QChar();
  const QByteArray line = stat.readAll();
  // The name in parentheses may itself contain blanks or ")", so the last ")" is searched. In "12
  // (a) b) S 1" the state letter stands two places after it.
  const qsizetype close = line.lastIndexOf(')');
  // A line without the expected form gives the same null character as a process that is gone.
  return close < 0 || close + 2 >= line.size() ? QChar() : QChar::fromLatin1(line.at(close + 2));
}

// After the name the fields are separated by single blanks: the first is the state and the second
// the parent. Gives 0 when the process no longer exists.
pid_t parentOf(pid_t pid)
{
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly))
    return 0;
  const QByteArray line = stat.readAll();
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  return fields.size() > 1 ? pid_t(fields.at(1).toLongLong()) : 0;
}

// The console as the runner's output reaches it.
class RecordingConsole : public ZarnikTest::RecordingConsole
{
public:
  // What the program wrote on one stream, without the "> " that starts each
  // line (and the line break the runner puts before the first one).
  QString output(int colour) const
  {
    // The order matters: "\n> a\n> b\n" first loses its leading break, then the marker at the
    // front, and then the markers after breaks, which leaves "a\nb\n".
    QString all = text(colour);
    if (all.startsWith(QLatin1Char('\n')))
      all.remove(0, 1);
    if (all.startsWith(QLatin1String("> ")))
      all.remove(0, 2);
    all.replace(QStringLiteral("\n> "), QStringLiteral("\n"));
    return all;
  }
};

// The application's own event handler does this for the runner's events.
class RunnerEventRouter : public QObject
{
protected:
  // A filter on the application object sees the events of all objects in the main thread, so the
  // receiver is checked first. Returning true ends the delivery of an event the manager has taken.
  bool eventFilter(QObject *watched, QEvent *event) override
  {
    if (watched == qApp && CRunnerManager::handleAppEvent(event))
      return true;
    return QObject::eventFilter(watched, event);
  }
};

// Milliseconds for waiting on real processes. It is an upper bound: the waits end as soon as their
// condition holds.
constexpr int Timeout = 15000;

// The display line is joined without quoting, while program and arguments stay separate, so blanks
// in an argument do not split it.
RunCommand command(const QString &program, const QStringList &arguments)
{
  RunCommand run;
  run.program = program;
  run.arguments = arguments;
  run.displayLine = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
  return run;
}

// "-u" turns off Python's output buffering. Into a pipe, printed text would otherwise stay in the
// program until it ends, and waiting for "ready" would time out. Extra arguments follow the code
// and appear in sys.argv from index 1.
RunCommand python(const QString &code, const QStringList &extra = {})
{
  return command(QStringLiteral("python3"), QStringList{QStringLiteral("-u"), QStringLiteral("-c"), code} + extra);
}

// Gives 0 while the file is missing or still empty. A shell creates the file before it writes the
// number, so callers can poll until the value is positive.
pid_t readPid(const QString &path)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return 0;
  return pid_t(file.readAll().trimmed().toLongLong());
}

int countOf(const QString &haystack, const QString &needle)
{
  return haystack.count(needle);
}

} // namespace

// The runner manager is one instance for all cases. Runners send their output and completion as
// events, m_router passes these to the manager while a case waits in the event loop, and cleanup
// ends what is left.
class TestShell : public QObject
{
  Q_OBJECT

  RecordingConsole m_console;
  RunnerEventRouter m_router;
  QStringList m_messages;
  // What the message boxes answer. A case sets it to Cancel to decline an offer, and init puts OK
  // back.
  int m_answer = AppMessageOk;

  static CRunnerManager *runners() { return CRunnerManager::instance(); }

  // Hands a typed line (or, with `message` EndOfInput, the end of input) to
  // the runner once its thread takes messages.
  void send(const QString &line, int message = RunnerMessage::Line)
  {
    bool posted = false; // the macro asks again once it holds: post once
    QTRY_VERIFY_WITH_TIMEOUT(posted || (posted = PostToRunner(message, 0, line)), Timeout);
  }

private slots:
  void initTestCase()
  {
    // Skipping here skips all cases, since most of them start python3.
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
      QSKIP("python3 is not installed");
    // Without the filter the manager would not get the runners' events, and the waits for output
    // or completion would time out.
    qApp->installEventFilter(&m_router);
    SetAppMessageResponder([this](const QString &text) {
      m_messages << text;
      return m_answer;
    });
  }

  void init()
  {
    m_console.reset();
    m_messages.clear();
    m_answer = AppMessageOk;
    QFile::remove(UserRuntimeConfigFilePath());
  }

  void cleanup()
  {
    // Ends all runners first and then delivers the events they still had queued, so nothing late
    // reaches the next case's console.
    runners()->Shutdown();
    QCoreApplication::sendPostedEvents();
    qunsetenv("ZARNIK_APP_DIR");
    // The user's runtime configuration belongs to one case.
    QFileInfo user(UserRuntimeConfigFilePath());
    // One case makes a folder where the file belongs, and QFile::remove does not remove folders.
    if (user.isDir())
      QDir(user.filePath()).removeRecursively();
    else
      QFile::remove(user.filePath());
  }

  void cleanupTestCase()
  {
    // The callback uses members of this object, so it must not outlive it.
    SetAppMessageResponder({});
  }

  void output_coloursAndExitCode()
  {
    // One character on each stream and an exit code other than 0, so colour, stream and code can
    // be told apart.
    runners()->StartRunner(command(QStringLiteral("sh"),
                                   {QStringLiteral("-c"), QStringLiteral("printf a; printf b >&2; exit 3")}));
    QTRY_VERIFY_WITH_TIMEOUT(m_console.text().contains(QLatin1String("Exit with code")), Timeout);
    // Standard output is blue and standard error red, and each has its own break and "> " in front
    // of its first line.
    QCOMPARE(m_console.text(ConsoleBlue), QStringLiteral("\n> a"));
    QCOMPARE(m_console.text(ConsoleRed), QStringLiteral("\n> b"));
    // The exit line is the last chunk, so the output of both streams has to be delivered before
    // it.
    QCOMPARE(m_console.chunks.last().text, QStringLiteral("\n\nExit with code 3\n"));
    QCOMPARE(m_console.chunks.last().colour, int(ConsoleBlack));
    QTRY_VERIFY(!runners()->hasRunner()); // the completion forgets it
  }

  void exitCode_reported_data()
  {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("exitLine");
    QTest::newRow("zero") << "exit 0" << "\n\nExit with code 0\n";
    QTest::newRow("255") << "exit 255" << "\n\nExit with code 255\n";
    // The shell signals itself. A process ended by a signal is reported as 128 plus the signal's
    // number, so SIGTERM gives 128 + 15 = 143.
    QTest::newRow("ended by SIGTERM, as shells show it") << "kill -TERM $$" << "\n\nExit with code 143\n";
  }

  void exitCode_reported()
  {
    QFETCH(QString, script);
    runners()->StartRunner(command(QStringLiteral("sh"), {QStringLiteral("-c"), script}));
    QTRY_VERIFY_WITH_TIMEOUT(m_console.text().contains(QLatin1String("Exit with code")), Timeout);
    QTEST(m_console.chunks.last().text, "exitLine");
    // That word belongs to a forced stop. A process that ends by itself, even through a signal,
    // must not be reported that way.
    QVERIFY(!m_console.text().contains(QLatin1String("forcefully")));
  }

  void output_multiByteCharacterSplitAcrossReads()
  {
    // The first write ends inside "é"; the rest comes only after a key, so
    // the two halves arrive in different reads.
    runners()->StartRunner(python(QStringLiteral(
        "import os, sys\nos.write(1, b'x\\xc3')\nsys.stdin.readline()\nos.write(1, b'\\xa9y')\n")));
    // "é" is C3 A9 in UTF-8. The lone C3 must be held back and not shown as a broken character,
    // and waiting for "x" ensures that the first read is over before the rest is released.
    QTRY_COMPARE_WITH_TIMEOUT(m_console.text(ConsoleBlue), QStringLiteral("\n> x"), Timeout);
    // An empty line sends a single line break, which ends the program's readline.
    send(QString());
    QTRY_VERIFY_WITH_TIMEOUT(m_console.text().contains(QLatin1String("Exit with code 0")), Timeout);
    // The typed line break ends the line; "é" arrives whole on the next one.
    QCOMPARE(m_console.text(ConsoleBlue), QStringLiteral("\n> x> \u00e9y"));
  }

  // Gives the message kind, the typed text, its echo and the bytes the program must get. A line
  // gains a line break in both echo and bytes; the end of input does not.
  void input_echoedAndSent_data()
  {
    QTest::addColumn<int>("message");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("echo");
    QTest::addColumn<QString>("received"); // hex of the bytes the program read before its input ended
    const int line = RunnerMessage::Line;
    const int end = RunnerMessage::EndOfInput;
    QTest::newRow("ascii line") << line << "hi" << "hi\n" << "68690a";
    QTest::newRow("empty line") << line << "" << "\n" << "0a";
    QTest::newRow("non-ascii as utf-8") << line << QStringLiteral("\u00e9") << QStringLiteral("\u00e9\n") << "c3a90a";
    // One character in two UTF-16 code units must become one sequence of four bytes, not two of
    // three.
    QTest::newRow("surrogate pair") << line << QStringLiteral("\U0001F600") << QStringLiteral("\U0001F600\n")
                                    << "f09f98800a";
    // The text is handed over without a line break, and then the input closes.
    QTest::newRow("end of input after text") << end << "abc" << "abc" << "616263";
    QTest::newRow("end of input alone") << end << "" << "" << "";
  }

  void input_echoedAndSent()
  {
    QFETCH(int, message);
    QFETCH(QString, typed);
    // It reads to the end of its input: it ends only once that is closed.
    runners()->StartRunner(python(QStringLiteral("import sys\nprint('[' + sys.stdin.buffer.read().hex() + ']')\n")));
    send(typed, message);
    // After a line the input is still open and the program goes on reading, so it needs a separate
    // end of input. The other rows have already closed it.
    if (message == RunnerMessage::Line)
      send(QString(), RunnerMessage::EndOfInput);
    QTRY_VERIFY_WITH_TIMEOUT(m_console.text().contains(QLatin1String("Exit with code 0")), Timeout);
    QTEST(m_console.text(ConsoleEcho), "echo");
    QFETCH(QString, received);
    // The hex text shows the exact bytes received, and the last line break comes from print.
    QCOMPARE(m_console.output(ConsoleBlue), QLatin1Char('[') + received + QStringLiteral("]\n"));
  }

  // The refusal is told by the return value, and the text is not echoed either.
  void input_droppedWithoutRunner()
  {
    QVERIFY(!PostToRunner(RunnerMessage::Line, 0, QStringLiteral("x")));
    QVERIFY(m_console.chunks.isEmpty());
  }

  void stop_terminatesThenForces_data()
  {
    QTest::addColumn<bool>("byMessage");
    QTest::newRow("Stop command") << false;
    QTest::newRow("stop message to the runner") << true;
  }

  void stop_terminatesThenForces()
  {
    QFETCH(bool, byMessage);
    runners()->StartRunner(python(QStringLiteral("import sys\nprint('ready')\nsys.stdin.readline()\n")));
    // Waits until the program runs, so the time measured below is that of stopping it and not of
    // starting Python.
    QTRY_VERIFY_WITH_TIMEOUT(m_console.text(ConsoleBlue).contains(QLatin1String("ready")), Timeout);

    QElapsedTimer clock;
    clock.start();
    if (byMessage) {
      // This way goes straight to the runner's thread, which writes "Stopping", while the manager
      // keeps the runner until it has ended.
      QVERIFY(PostToRunner(RunnerMessage::Command, CommandId::Stop));
    } else {
      // Stop writes its notice before it returns and forgets the runner at once, though the
      // process may still be running. So the three checks below need no waiting.
      runners()->Stop();
      QCOMPARE(m_console.chunks.last().text, QStringLiteral("Running process is terminating..\n"));
      QCOMPARE(m_console.chunks.last().colour, int(ConsoleBlack));
      QVERIFY(!runners()->hasRunner());
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_console.text().contains(QLatin1String("Exit with code")), Timeout);
    // The lower bound is 900 ms and not 1000, to leave room for timer inaccuracy.
    QVERIFY(clock.elapsed() >= 900); // it was given its second to end by itself

    const int forced = m_console.indexOf(QStringLiteral("The process does not respond and forcefully terminating..\n"),
                                         ConsoleRed);
    // A forced end is reported as code 2, unlike the 143 of a process that SIGTERM ended. The
    // order is checked too: the notice first, the exit line after it.
    const int exitLine = m_console.indexOf(QStringLiteral("\n\nExit with code 2\n"), ConsoleBlack);
    QVERIFY(forced >= 0);
    QVERIFY(exitLine > forced);
    if (byMessage)
      QVERIFY(m_console.indexOf(QStringLiteral("Stopping"), ConsoleBlack) >= 0);
    QTRY_VERIFY(!runners()->hasRunner());
  }

  // A script that starts a program of its own and waits for it: Stop ends
  // both, not only the script.
  void output_oneMarkedLinePerLine_data()
  {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected"); // the blue text
    // Forty quick prints must give forty marked lines, however the reads happen to divide them.
    // The marker brings the break before a line, so one more break is left at the end.
    QTest::newRow("print with flush") << QStringLiteral("for i in range(40): print('a', 1, flush=True)")
                                      << QStringLiteral("\n> a 1").repeated(40) + QLatin1Char('\n');
    // A line written in pieces with pauses between reads joins its line.
    QTest::newRow("line in pieces")
      << QStringLiteral("import sys, time\n"
                        "for i in range(5):\n"
                        "  sys.stdout.write('ti'); sys.stdout.flush(); time.sleep(0.02)\n"
                        "  sys.stdout.write('ck %d\\n' % i); sys.stdout.flush(); time.sleep(0.02)")
      << QStringLiteral("\n> tick 0\n> tick 1\n> tick 2\n> tick 3\n> tick 4\n");
    // The text ends without a line break, and the console adds none in blue.
    QTest::newRow("prompt without line break") << QStringLiteral("import sys; sys.stdout.write('Name: ')")
                                               << QStringLiteral("\n> Name: ");
  }

  void output_oneMarkedLinePerLine()
  {
    QFETCH(QString, code);
    QFETCH(QString, expected);
    runners()->StartRunner(python(code));
    QTRY_VERIFY_WITH_TIMEOUT(m_console.text().contains(QLatin1String("Exit with code 0")), Timeout);
    QCOMPARE(m_console.text(ConsoleBlue), expected);
  }

  void prompt_showsBeforeInputIsTyped()
  {
    // The program waits for input after its prompt: the prompt is shown now.
    runners()->StartRunner(python(QStringLiteral("import sys; sys.stdout.write('Name: '); sys.stdout.flush(); "
                                                 "n = sys.stdin.readline(); print('Hello', n.strip())")));
    // The program is blocked in readline now, so a console that waited for whole lines would not
    // show the prompt.
    QTRY_VERIFY_WITH_TIMEOUT(m_console.text(ConsoleBlue) == QLatin1String("\n> Name: "), Timeout);
    send(QStringLiteral("bo"));
    QTRY_VERIFY_WITH_TIMEOUT(m_console.text().contains(QLatin1String("Exit with code 0")), Timeout);
    // The typed line break ends the prompt's line; the answer is a line of its own.
    QVERIFY2(m_console.text().contains(QLatin1String("> Name: bo\n> Hello bo\n")), qPrintable(m_console.text()));
  }

  void runChild_inheritsOnlyStandardDescriptors()
  {
    // Descriptors of ours that are not close-on-exec, as the web engine's are.
    int leaky[2];
    // Descriptors made by pipe() stay open across exec unless something closes them, so these two
    // would turn up in the child.
    QCOMPARE(::pipe(leaky), 0);
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    // Writes the shell's own pid and then sleeps, so the process is still there while its
    // descriptors are listed.
    runners()->StartRunner(command(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"), QStringLiteral("echo $$ > '%1'; sleep 30").arg(pidFile)}));
    pid_t pid = 0;
    // The assignment inside the condition keeps the pid of the last, successful read for use
    // below.
    QTRY_VERIFY_WITH_TIMEOUT((pid = readPid(pidFile)) > 0, Timeout);
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    QStringList extra;
    // The entries are links, partly to pipes, which QDir lists only when System is asked for.
    for (const QString &name : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
      // 0, 1 and 2 are the standard streams. Anything above is collected with its target, so a
      // failure names what leaked.
      if (name.toInt() > 2)
        extra << name + QLatin1String(" -> ") + QFile::symLinkTarget(fds.filePath(name));
    }
    // Stopping and closing come before the check, because a failing check returns at once and
    // would leave the pipe open.
    runners()->Stop();
    ::close(leaky[0]);
    ::close(leaky[1]);
    QVERIFY2(extra.isEmpty(), qPrintable(extra.join(QLatin1String(", "))));
  }

  void stop_endsWhatTheProgramStarted()
  {
    QTemporaryDir dir;
    const QString pidFile = dir.filePath(QStringLiteral("child.pid"));
    RunCommand command;
    command.program = QStringLiteral("/bin/sh");
    // The shell starts a child in the background, writes its pid and then prints "started". Once
    // that word shows, the pid file is complete.
    command.arguments = {QStringLiteral("-c"),
                         QStringLiteral("sleep 100 & echo $! > '%1'; echo started; wait").arg(pidFile)};
    runners()->StartRunner(command);
    QTRY_VERIFY_WITH_TIMEOUT(m_console.text(ConsoleBlue).contains(QLatin1String("started")), Timeout);
    QFile file(pidFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const pid_t child = pid_t(file.readAll().trimmed().toLongLong());
    QVERIFY(child > 0);
    // Signal 0 sends nothing and just tells whether the process exists.
    QCOMPARE(::kill(child, 0), 0);

    runners()->Stop();
    QTRY_VERIFY_WITH_TIMEOUT(m_console.text().contains(QLatin1String("Exit with code 2")), Timeout);
    // Gone; at most a zombie of whoever adopted it, never one of ours.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(child, 0) != 0 || processState(child) == QLatin1Char('Z'), Timeout);
    // Being its parent would mean that this process had to reap it. For a process that is gone
    // parentOf gives 0, which also passes.
    QVERIFY(parentOf(child) != ::getpid());
  }

  void twoRuns_stopReachesOnlyTheCurrent()
  {
    QTemporaryDir dir;
    const QString flag = dir.filePath(QStringLiteral("go"));
    // A runs until the flag file appears, so the test decides when it ends. Its code 5 keeps it
    // apart from the 2 of a forced stop.
    runners()->StartRunner(python(QStringLiteral("import os, sys, time\nprint('A ready')\n"
                                                 "while not os.path.exists(sys.argv[1]): time.sleep(0.02)\n"
                                                 "print('A done')\nsys.exit(5)\n"),
                                  {flag}));
    QTRY_VERIFY_WITH_TIMEOUT(m_console.output(ConsoleBlue).contains(QLatin1String("A ready")), Timeout);
    // B becomes the current runner while A goes on running in the background.
    runners()->StartRunner(python(QStringLiteral("import sys\nprint('B ready')\nsys.stdin.readline()\n")));
    QTRY_VERIFY_WITH_TIMEOUT(m_console.output(ConsoleBlue).contains(QLatin1String("B ready")), Timeout);

    runners()->Stop();
    QTRY_VERIFY_WITH_TIMEOUT(m_console.text().contains(QLatin1String("Exit with code 2")), Timeout);
    // Exactly one exit line so far, and A has not printed its last text: the stop ended B alone.
    QCOMPARE(countOf(m_console.text(), QStringLiteral("Exit with code")), 1);
    QVERIFY(!m_console.output(ConsoleBlue).contains(QLatin1String("A done")));

    // Lets A finish by itself. Its output and exit line still reach the console although it is no
    // longer current.
    QVERIFY(!ZarnikTest::writeFile(flag, "go").isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(m_console.text().contains(QLatin1String("Exit with code 5")), Timeout);
    QVERIFY(m_console.text(ConsoleBlue).contains(QLatin1String("A done")));
  }

  void twoRuns_earlierCompletionKeepsTheCurrent()
  {
    runners()->StartRunner(python(QStringLiteral("import sys\nsys.stdin.readline()\nprint('A done')\n")));
    // The line must be posted before B starts, because PostToRunner addresses the current runner.
    send(QString()); // reaches A while it is current; A then ends
    runners()->StartRunner(python(QStringLiteral("import sys\nprint('B got', sys.stdin.readline().strip())\n")));
    QTRY_VERIFY_WITH_TIMEOUT(m_console.text().contains(QLatin1String("Exit with code 0")), Timeout);
    QVERIFY(m_console.output(ConsoleBlue).contains(QLatin1String("A done")));
    // Delivers A's completion if it is still queued. It may clear the manager's runner only if
    // that runner is A, so B has to stay current.
    QCoreApplication::sendPostedEvents();
    QVERIFY(runners()->hasRunner());

    send(QStringLiteral("ok"));
    QTRY_VERIFY_WITH_TIMEOUT(m_console.output(ConsoleBlue).contains(QLatin1String("B got ok")), Timeout);
    // Both programs end with 0, so two exit lines are expected in all. After B's completion no
    // runner is left.
    QTRY_COMPARE_WITH_TIMEOUT(countOf(m_console.text(), QStringLiteral("Exit with code 0")), 2, Timeout);
    QTRY_VERIFY(!runners()->hasRunner());
  }

  void startFailure_reportedWithoutExitLine()
  {
    runners()->StartRunner(command(QStringLiteral("zarnik-no-such-interpreter"), {QStringLiteral("x")}));
    // The whole red text is compared, so the failure is reported once and with nothing else.
    QTRY_COMPARE_WITH_TIMEOUT(m_console.text(ConsoleRed), QStringLiteral("Unable to create the runtime environment!\n"),
                              Timeout);
    QTRY_VERIFY(!runners()->hasRunner()); // an ended runner counts as absent
    QVERIFY(!PostToRunner(RunnerMessage::Line, 0, QStringLiteral("x")));
    QVERIFY(!m_console.text().contains(QLatin1String("Exit with code")));
  }

  void shutdown_endsEveryRunnersProcess()
  {
    const QString code = QStringLiteral("import os, sys\nprint(os.getpid())\nsys.stdin.readline()\n");
    runners()->StartRunner(python(code));
    // Each program prints its pid as one line, so the number of lines tells how many are up and
    // running.
    const auto lines = [this] { return m_console.output(ConsoleBlue).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(); };
    QTRY_COMPARE_WITH_TIMEOUT(lines(), 1, Timeout);
    runners()->StartRunner(python(code)); // the first one is forgotten, still running
    QTRY_COMPARE_WITH_TIMEOUT(lines(), 2, Timeout);

    QList<qint64> pids;
    for (const QString &line : m_console.output(ConsoleBlue).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      pids << line.toLongLong();
    QCOMPARE(pids.size(), 2);

    // Shutdown must also end the first process, which the manager no longer treats as current, and
    // both must be gone when it returns.
    runners()->Shutdown();
    QVERIFY(!runners()->hasRunner());
    for (qint64 pid : pids) {
      QVERIFY(pid > 0);
      // A process that has ended but was not waited for still accepts signal 0. Failing with ESRCH
      // therefore shows that it was reaped as well.
      QCOMPARE(::kill(pid_t(pid), 0), -1); // gone, and reaped
      QCOMPARE(errno, ESRCH);
    }
  }

  // Run on a document: run.sh beside it, or the configured interpreter.
  void run_batchFileBesideTheDocument()
  {
    QTemporaryDir dir;
    // The blank in the folder and in the file name would break a command line put together without
    // quoting.
    const QString folder = dir.filePath(QStringLiteral("with space"));
    QVERIFY(QDir().mkpath(folder));
    const QString document = folder + QStringLiteral("/a b.py");
    // The document prints text of its own, so running it instead of run.sh would show in the blue
    // output.
    QVERIFY(!ZarnikTest::writeFile(document, "print('not this')\n").isEmpty());
    QVERIFY(!ZarnikTest::writeFile(folder + QStringLiteral("/run.sh"), "echo \"cwd=$(pwd)\"\n").isEmpty());
    // Points to a folder that does not exist. Looking up the configuration would then give a
    // message, and the last check expects none.
    qputenv("ZARNIK_APP_DIR", QFile::encodeName(dir.filePath(QStringLiteral("no-app"))));

    RunSettings settings{QStringLiteral("python3"), QString(), QString()};
    RunCurrentDocument(document, QStringLiteral("Python"), &settings);
    QCOMPARE(m_console.clears, 1);
    QCOMPARE(m_console.chunks.first().text, QStringLiteral("Executing via the batch file..\n"));
    QCOMPARE(m_console.chunks.first().colour, int(ConsoleBlack));
    QTRY_VERIFY_WITH_TIMEOUT(m_console.text().contains(QLatin1String("Exit with code 0")), Timeout);
    // No break comes before the marker here, because the notice about the batch file already ended
    // its line. The output also shows that the script runs in the document's folder.
    QCOMPARE(m_console.text(ConsoleBlue), QStringLiteral("> cwd=") + folder + QLatin1Char('\n'));
    QVERIFY(m_messages.isEmpty()); // the configuration was not consulted
  }

  void run_configuredInterpreter_pathIsOneArgument()
  {
    QTemporaryDir dir;
    // Folder and file name hold quotes, blanks and a command substitution. Passed through a shell,
    // they would be split or expanded.
    const QString folder = dir.filePath(QStringLiteral("it's $(x) \"here\""));
    QVERIFY(QDir().mkpath(folder));
    const QString document = folder + QStringLiteral("/a \"b\" 'c'.py");
    QVERIFY(!ZarnikTest::writeFile(document, "import sys\nprint(sys.argv)\n").isEmpty());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("app/xmlconfig")));
    QVERIFY(!ZarnikTest::writeFile(dir.filePath(QStringLiteral("app/xmlconfig/runtime_config.xml")),
              "<zarnik><config mode=\"Python\"><executable>python3</executable>"
              "<preoptions>-u</preoptions><postoptions>one \"two three\"</postoptions></config></zarnik>").isEmpty());
    qputenv("ZARNIK_APP_DIR", QFile::encodeName(dir.filePath(QStringLiteral("app"))));

    RunSettings settings;
    RunCurrentDocument(document, QStringLiteral("Python"), &settings);
    QCOMPARE(settings.executable, QStringLiteral("python3"));
    QCOMPARE(m_console.clears, 1);
    // The line for display puts plain quotes around the path and leaves the quotes inside it as
    // they are, so it is not meant for pasting into a shell.
    QCOMPARE(m_console.chunks.first().text,
             QStringLiteral("python3 -u \"") + document + QStringLiteral("\" one \"two three\""));
    QTRY_VERIFY_WITH_TIMEOUT(m_console.text().contains(QLatin1String("Exit with code 0")), Timeout);
    // Python prints a string that holds both kinds of quotes in single quotes and escapes the
    // single ones inside, so the expected path is changed likewise.
    QString expected = document;
    expected.replace(QLatin1Char('\''), QLatin1String("\\'"));
    // The path arrives as one argument, and the quotes in the postoptions keep "two three"
    // together, which makes three arguments in all.
    QCOMPARE(m_console.output(ConsoleBlue), QStringLiteral("['") + expected + QStringLiteral("', 'one', 'two three']\n"));
  }

  void run_emptySettings_cannotStart()
  {
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("x.py"));
    QVERIFY(!ZarnikTest::writeFile(document, "print(1)\n").isEmpty());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("xmlconfig")));
    QVERIFY(!ZarnikTest::writeFile(dir.filePath(QStringLiteral("xmlconfig/runtime_config.xml")),
              "<zarnik><config mode=\"php\"><executable>php</executable><preoptions/><postoptions/></config></zarnik>").isEmpty());
    qputenv("ZARNIK_APP_DIR", QFile::encodeName(dir.path()));

    // An interpreter found on the PATH is offered; declined, nothing changes.
    m_answer = AppMessageCancel;
    RunSettings settings;
    RunCurrentDocument(document, QStringLiteral("Python"), &settings);
    QCOMPARE(m_messages.size(), QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty() ? 0 : 1);
    // Executable, preoptions and postoptions are all empty, but the blanks between the parts stay:
    // two before the quoted path and one after it.
    QCOMPARE(m_console.chunks.first().text, QStringLiteral("  \"") + document + QStringLiteral("\" "));
    // An empty program name cannot be started, and the run ends like one with an unknown
    // interpreter, without an exit line.
    QTRY_COMPARE_WITH_TIMEOUT(m_console.text(ConsoleRed), QStringLiteral("Unable to create the runtime environment!\n"),
                              Timeout);
    QTRY_VERIFY(!runners()->hasRunner());
    QVERIFY(!m_console.text().contains(QLatin1String("Exit with code")));
  }

  // The offer is made when no entry exists and also when the entry names a program that cannot be
  // found.
  void run_missingInterpreter_offersOneFoundOnPath_data()
  {
    QTest::addColumn<QString>("configured"); // the shipped entry's executable
    QTest::addColumn<bool>("userFileWritable");
    QTest::newRow("no entry") << QString() << true;
    QTest::newRow("interpreter not on PATH") << QStringLiteral("zarnik-no-such-python") << true;
    QTest::newRow("user file cannot be written") << QString() << false;
  }

  void run_missingInterpreter_offersOneFoundOnPath()
  {
    QFETCH(QString, configured);
    QFETCH(bool, userFileWritable);
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("x.py"));
    QVERIFY(!ZarnikTest::writeFile(document, "print(1)\n").isEmpty());
    // A "python3" of our own on the PATH, which exits at once.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("bin")));
    // Its output and exit code 4 show that this script ran and not a real Python.
    const QString fake = ZarnikTest::writeFile(dir.filePath(QStringLiteral("bin/python3")),
                                               "#!/bin/sh\necho \"fake $*\"\nexit 4\n", QFileDevice::ExeOwner);
    QVERIFY(!fake.isEmpty());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("app/xmlconfig")));
    // Without a configured name the file holds a php entry alone: it loads without a message but
    // has nothing for Python.
    const QByteArray shipped = configured.isEmpty()
      ? QByteArray("<zarnik><config mode=\"php\"><executable>php</executable><preoptions/><postoptions/></config></zarnik>")
      : "<zarnik><config mode=\"Python\"><executable>" + configured.toUtf8() +
          "</executable><preoptions/><postoptions/></config></zarnik>";
    const QString shippedPath = ZarnikTest::writeFile(dir.filePath(QStringLiteral("app/xmlconfig/runtime_config.xml")), shipped);
    qputenv("ZARNIK_APP_DIR", QFile::encodeName(dir.filePath(QStringLiteral("app"))));
    const QByteArray path = qgetenv("PATH");
    // The test's folder comes first, so its python3 is found before one in the system folders.
    qputenv("PATH", QFile::encodeName(dir.filePath(QStringLiteral("bin"))) + ":/usr/bin:/bin");
    // Restores PATH on every way out, including a failing check, so later cases find the real
    // python3 again.
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    if (!userFileWritable) // a folder where the file should be
      QVERIFY(QDir().mkpath(UserRuntimeConfigFilePath()));

    RunSettings settings;
    RunCurrentDocument(document, QStringLiteral("Python"), &settings);
    QVERIFY(!m_messages.isEmpty());
    // The question names the full path of the interpreter, so the user can see which one would be
    // used.
    QVERIFY2(m_messages.join(QLatin1Char('|')).contains(fake), qPrintable(m_messages.join(QLatin1Char('|'))));
    QCOMPARE(settings.executable, fake);
    // The "-u" was not configured anywhere; it comes with the accepted offer.
    QCOMPARE(m_console.chunks.first().text, fake + QStringLiteral(" -u \"") + document + QStringLiteral("\" "));
    QTRY_VERIFY_WITH_TIMEOUT(m_console.text().contains(QLatin1String("Exit with code 4")), Timeout);
    QCOMPARE(m_console.output(ConsoleBlue), QStringLiteral("fake -u ") + document + QLatin1Char('\n'));
    // The shipped file is never written.
    QFile shippedFile(shippedPath);
    QVERIFY(shippedFile.open(QIODevice::ReadOnly));
    QCOMPARE(shippedFile.readAll(), shipped);

    if (!userFileWritable) {
      // The interpreter is used although it could not be saved, and a further message says so.
      // Nothing was stored, so the checks of a second run do not apply.
      QVERIFY(m_messages.join(QLatin1Char('|')).contains(QLatin1String("It is used for this run only.")));
      return;
    }
    QCOMPARE(m_messages.size(), 1);
    // The user's copy wins from now on: the next run asks nothing.
    const RuntimeConfigLookup user = LookupRuntimeConfig(UserRuntimeConfigFilePath(), QStringLiteral("Python"));
    QCOMPARE(int(user.status), int(RuntimeConfigStatus::Found));
    QCOMPARE(user.settings.executable, fake);
    QCOMPARE(user.settings.preOptions, QStringLiteral("-u"));
    // Waits for the first run's completion before the console is reset, so nothing from it mixes
    // with the second run.
    QTRY_VERIFY(!runners()->hasRunner());
    m_console.reset();
    // Fresh, empty settings, so the path can come only from the stored entry. The message count
    // staying at 1 shows that nothing was asked again.
    RunSettings again;
    RunCurrentDocument(document, QStringLiteral("Python"), &again);
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(again.executable, fake);
    QTRY_VERIFY_WITH_TIMEOUT(m_console.text().contains(QLatin1String("Exit with code 4")), Timeout);
  }

  void run_stdinFileBesideDocument_fedThenTypingGoesOn_data()
  {
    QTest::addColumn<bool>("viaRunSh");
    QTest::newRow("configured interpreter") << false;
    QTest::newRow("run.sh beside the document") << true;
  }

  void run_stdinFileBesideDocument_fedThenTypingGoesOn()
  {
    QFETCH(bool, viaRunSh);
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("ask.py"));
    // Reads two lines: the first is to come from the file and the second from the keyboard.
    QVERIFY(!ZarnikTest::writeFile(document, "import sys\n"
                                             "print('1:', sys.stdin.readline().strip(), flush=True)\n"
                                             "print('2:', sys.stdin.readline().strip(), flush=True)\n").isEmpty());
    // The input file's name is the document's full name with ".stdin" appended, here ask.py.stdin.
    QVERIFY(!ZarnikTest::writeFile(document + QStringLiteral(".stdin"), "from file\n").isEmpty());
    // With exec the interpreter takes the shell's place and reads the same standard input. The
    // file must be fed on this way too.
    if (viaRunSh)
      QVERIFY(!ZarnikTest::writeFile(dir.filePath(QStringLiteral("run.sh")), "exec python3 -u ask.py\n").isEmpty());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("xmlconfig")));
    QVERIFY(!ZarnikTest::writeFile(dir.filePath(QStringLiteral("xmlconfig/runtime_config.xml")),
              "<zarnik><config mode=\"Python\"><executable>python3</executable>"
              "<preoptions>-u</preoptions><postoptions/></config></zarnik>").isEmpty());
    qputenv("ZARNIK_APP_DIR", QFile::encodeName(dir.path()));

    RunSettings settings;
    RunCurrentDocument(document, QStringLiteral("Python"), &settings);
    // The console says where the input comes from.
    QVERIFY(m_console.text().contains(document + QStringLiteral(".stdin\"")));
    QTRY_VERIFY_WITH_TIMEOUT(m_console.text(ConsoleBlue).contains(QLatin1String("1: from file\n")), Timeout);
    // The file's end is not the end of the input: typing goes on.
    send(QStringLiteral("typed"));
    // Had the input been closed after the file, the second readline would have returned nothing
    // and the program would have ended without "2: typed".
    QTRY_VERIFY_WITH_TIMEOUT(m_console.text().contains(QLatin1String("Exit with code 0")), Timeout);
    QVERIFY(m_console.text(ConsoleBlue).contains(QLatin1String("2: typed\n")));
  }

  void run_htmlDoesNothing()
  {
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("index.html"));
    // A run.sh beside the page would be run for other documents, so the HTML check has to come
    // before the batch file is looked for.
    QVERIFY(!ZarnikTest::writeFile(dir.filePath(QStringLiteral("run.sh")), "echo ran\n").isEmpty());
    RunSettings settings;
    RunCurrentDocument(document, QStringLiteral("HTML"), &settings);
    // Not even the console is cleared, so the output of an earlier run stays readable.
    QCOMPARE(m_console.clears, 0);
    QVERIFY(m_console.chunks.isEmpty());
    QVERIFY(!runners()->hasRunner());
  }
};

ZARNIK_TEST_MAIN(TestShell)
#include "tst_shellthread.moc"
