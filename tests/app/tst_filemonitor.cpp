// ctest-labels: web
// The file change monitor in the composed program: real files changed by
// other processes, the real editor, the reload question answered through the
// message box's test seam.

#include "common/apptest.h"

#include "app/zarnikeditapp.h"
#include "core/commandids.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "monitor/filechangemonitor.h"
#include "shell/childframe.h"
#include "shell/docmanager.h"
#include "shell/mainframe.h"
#include "ui/messagebox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using ZarnikTest::waitFor;
using ZarnikTest::writeFile;

// Runs the whole editor on real files in a temporary folder and checks which reload questions are
// raised and what the pages hold afterwards. Changes come from shell processes, so they do not
// count as the program's own writes; each question goes to a responder that records its text and
// returns the answer the case has set. Two files stay open throughout and keep their content from
// case to case, so expectations start from the text found or look at its end. To prove that
// nothing was asked, a case changes the second file and waits for that question.
constexpr int kQuestionTimeoutMs = 10000;

// Questions are counted and compared by their full text, so the wording here must equal the
// program's to the letter.
QString question(const QString &path)
{
  return QStringLiteral("The file ") + path
         + QStringLiteral(" has been changed externally. Do you need to load modified version?");
}

// The order of the paths is part of the expected text, one path to a line.
QString questionForMany(const QStringList &paths)
{
  return QStringLiteral("These files have been changed externally:\n") + paths.join(u'\n')
         + QStringLiteral("\nDo you need to load the modified versions?");
}

// Blocks until the shell has exited, so the change is complete on return. A failed check in here
// marks the case as failed but returns only from this helper; the caller goes on.
void runShell(const QString &dir, const QString &script)
{
  QProcess sh;
  sh.setWorkingDirectory(dir);
  sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
  QVERIFY(sh.waitForFinished(30000));
  QCOMPARE(sh.exitCode(), 0);
}

} // namespace

class TestFileMonitorApp : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void externalAppend_asksOnce_okReloads_undoBringsOldText();
  void cancel_keepsText_nextChangeAsksAgain();
  void ownSave_asksNothing_laterChangeAsks_data();
  void ownSave_asksNothing_laterChangeAsks();
  void ownSave_throughSymbolicLink_asksNothing_data();
  void ownSave_throughSymbolicLink_asksNothing();
  void burstOfChanges_oneQuestion_data();
  void burstOfChanges_oneQuestion();
  void fileNotOpen_asksNothing();
  void twoDocumentsInOneFolder_oneWatch();
  void renameOver_isNoticed();
  void changeWhileAsking_oneQuestionAtATime();
  void deletedFile_asksNothingUntilWrittenAgain();

private:
  CZarnikEditApp *app() const { return CZarnikEditApp::instance(); }
  CZarnikEditDoc *document(const QString &path) const;
  // Uses the document without a null check, so the path must belong to an open document.
  CCodeEditor *editor(const QString &path) const { return document(path)->editor(); }
  // Counts only questions about this one file; a question that lists several files does not add to
  // it.
  int asked(const QString &path) const { return int(m_asked.count(question(path))); }
  // Changes the sentinel document's file and waits for its question: every
  // question due before it has been asked by then.
  void waitForSentinel();
  void activate(const QString &path);

  QTemporaryDir m_dir;
  QString m_file;     // f.txt, open
  QString m_sentinel; // s.txt, open
  QStringList m_asked;
  // While empty, questions are answered with OK.
  std::function<int(const QString &)> m_answer;
};

void TestFileMonitorApp::initTestCase()
{
  QVERIFY(m_dir.isValid());
  m_file = writeFile(m_dir, QStringLiteral("f.txt"), "line 1\n");
  m_sentinel = writeFile(m_dir, QStringLiteral("s.txt"), "s\n");
  // Installed before the program starts, so that questions raised during startup are answered here
  // too.
  SetAppMessageResponder([this](const QString &text) {
    // Recorded before the answer is computed, so a case's answer function already finds its own
    // question in the list.
    m_asked.append(text);
    return m_answer ? m_answer(text) : int(AppMessageOk);
  });
  // Documents closed here were reloaded, which keeps them modified.
  CZarnikEditApp::instance()->documentServices().saveQuestion = [](QWidget *, const QString &) { return CZarnikEditDoc::AnswerNo; };
  QVERIFY(app()->InitInstance({m_file, m_sentinel}));
  // f.txt stays in the background, where a page is made only when needed:
  // these cases are about a background document that has one.
  editor(m_file)->startPage();
  QVERIFY(waitFor([&] { return editor(m_file)->isLoaded() && editor(m_sentinel)->isLoaded(); }, 30000));
  QVERIFY(app()->fileMonitor());
}

void TestFileMonitorApp::init()
{
  m_asked.clear();
  m_answer = {};
}

// Matches the exact path the document was opened with: one opened through a symbolic link is found
// by the link's path, not by its target's. Returns null when no editor document has the path.
CZarnikEditDoc *TestFileMonitorApp::document(const QString &path) const
{
  for (QObject *d : app()->docManager()->documents()) {
    auto *doc = qobject_cast<CZarnikEditDoc *>(d);
    if (doc && doc->pathName() == path)
      return doc;
  }
  return nullptr;
}

void TestFileMonitorApp::waitForSentinel()
{
  // Compares with the count so far instead of zero, because a case may have had this question
  // already: with one recorded, the wait ends at two. If the sentinel were merged with another
  // file into one question, the count would not rise and the wait would fail.
  const int before = asked(m_sentinel);
  runShell(m_dir.path(), QStringLiteral("echo s >> s.txt"));
  QVERIFY(waitFor([&] { return asked(m_sentinel) > before; }, kQuestionTimeoutMs));
}

void TestFileMonitorApp::activate(const QString &path)
{
  // Undo and Save are sent without a path, so the wait makes sure that the intended view is the
  // active one before a case sends them.
  app()->mainFrame()->ActivateFrameOf(document(path)->view());
  QVERIFY(waitFor([&] { return app()->mainFrame()->GetActiveEditorView() == document(path)->view(); }, 5000));
}

void TestFileMonitorApp::externalAppend_asksOnce_okReloads_undoBringsOldText()
{
  CCodeEditor *e = editor(m_file);
  const QString before = ZarnikTest::pageText(e);
  QElapsedTimer clock;
  runShell(m_dir.path(), QStringLiteral("echo 'line 2' >> f.txt"));
  // Started after the shell has finished, so the latency leaves out the time to launch it.
  clock.start();
  QVERIFY(waitFor([&] { return asked(m_file) == 1; }, kQuestionTimeoutMs));
  const qint64 latency = clock.elapsed();
  // After the quiet second; a question held back to the longest burst
  // would come after kLongestBurstMs.
  QVERIFY2(latency < CFileChangeMonitor::kLongestBurstMs - CFileChangeMonitor::kQuietMs,
           qPrintable(QStringLiteral("asked after %1 ms").arg(latency)));
  qInfo("question after %lld ms", latency);

  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(e), QStringLiteral("line 1\nline 2\n"), 10000);
  activate(m_file);
  QVERIFY(app()->OnCommand(CommandId::Undo));
  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(e), before, 10000);

  waitForSentinel();
  QCOMPARE(asked(m_file), 1);
}

void TestFileMonitorApp::cancel_keepsText_nextChangeAsksAgain()
{
  CCodeEditor *e = editor(m_file);
  const QString before = ZarnikTest::pageText(e);
  m_answer = [](const QString &) { return int(AppMessageCancel); };
  runShell(m_dir.path(), QStringLiteral("echo cancelled >> f.txt"));
  QVERIFY(waitFor([&] { return asked(m_file) == 1; }, kQuestionTimeoutMs));
  // The sentinel's question is cancelled as well; only its being asked matters here, not its text.
  waitForSentinel();
  QCOMPARE(ZarnikTest::pageText(e), before);

  m_answer = {};
  runShell(m_dir.path(), QStringLiteral("echo again >> f.txt"));
  QVERIFY(waitFor([&] { return asked(m_file) == 2; }, kQuestionTimeoutMs));
  // The refused change is still on disk, so this reload brings both lines, "cancelled" and then
  // "again".
  QTRY_VERIFY_WITH_TIMEOUT(ZarnikTest::pageText(e).endsWith(QStringLiteral("cancelled\nagain\n")), 10000);
}

void TestFileMonitorApp::ownSave_asksNothing_laterChangeAsks_data()
{
  QTest::addColumn<bool>("hardLink");
  QTest::newRow("replaced by a new file") << false;
  // A second name makes the save write over the file's own bytes.
  QTest::newRow("written in place") << true;
}

void TestFileMonitorApp::ownSave_asksNothing_laterChangeAsks()
{
  QFETCH(bool, hardLink);
  const QString twin = m_dir.filePath(QStringLiteral("f-twin.txt"));
  // A twin left from before would make link() fail, and would give the file a second name in the
  // row that needs it to have just one.
  QFile::remove(twin);
  if (hardLink)
    QVERIFY(::link(QFile::encodeName(m_file).constData(), QFile::encodeName(twin).constData()) == 0);
  struct stat before {};
  QVERIFY(::stat(QFile::encodeName(m_file).constData(), &before) == 0);

  CCodeEditor *e = editor(m_file);
  activate(m_file);
  e->InsertAtCursor(QStringLiteral("typed "));
  // The text is awaited in the page before saving, otherwise the save could run without it.
  QTRY_VERIFY_WITH_TIMEOUT(ZarnikTest::pageText(e).contains(QStringLiteral("typed ")), 10000);
  QVERIFY(app()->OnCommand(CommandId::Save));
  // Looks at the disk, since the command may return before the bytes are there.
  const auto saved = [this] {
    QFile file(m_file);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("typed ");
  };
  QVERIFY(ZarnikTest::waitFor(saved, 10000));
  struct stat after {};
  QVERIFY(::stat(QFile::encodeName(m_file).constData(), &after) == 0);
  // A replaced file has a new inode number and a file written in place keeps its own, so equality
  // must be true exactly in the hard link row.
  QCOMPARE(after.st_ino == before.st_ino, hardLink);
  if (hardLink) {
    // Both names share the same bytes, so the typed text must show up under the twin too.
    QFile other(twin);
    QVERIFY(other.open(QIODevice::ReadOnly));
    QVERIFY(other.readAll().contains("typed "));
  }

  waitForSentinel();
  QCOMPARE(asked(m_file), 0);

  // Ignoring the program's own save must not outlast it: the next foreign write has to be asked
  // about.
  runShell(m_dir.path(), QStringLiteral("echo theirs >> f.txt"));
  QVERIFY(waitFor([&] { return asked(m_file) == 1; }, kQuestionTimeoutMs));
}

// A document opened through a symbolic link: the save writes the file the
// link points to, and that write is ours too. A change another program
// makes to that file is still told, in the link's folder or another.
void TestFileMonitorApp::ownSave_throughSymbolicLink_asksNothing_data()
{
  QTest::addColumn<QString>("targetFolder"); // below the test folder; empty for the same
  QTest::newRow("link beside its file") << QString();
  QTest::newRow("link to another folder") << QStringLiteral("elsewhere");
}

void TestFileMonitorApp::ownSave_throughSymbolicLink_asksNothing()
{
  QFETCH(QString, targetFolder);
  // An empty value puts the target right in the test folder; "elsewhere" gives
  // elsewhere/linked-target.txt below it.
  const QString folder = targetFolder.isEmpty() ? m_dir.path() : m_dir.filePath(targetFolder);
  QVERIFY(QDir().mkpath(folder));
  const QString target = folder + QStringLiteral("/linked-target.txt");
  QVERIFY(!writeFile(target, "target\n").isEmpty());
  const QString link = m_dir.filePath(QStringLiteral("link.txt"));
  // The earlier row leaves its link behind, and QFile::link fails when the name exists. Removing a
  // link leaves its target alone.
  QFile::remove(link);
  QVERIFY(QFile::link(target, link));
  auto *doc = qobject_cast<CZarnikEditDoc *>(app()->OpenDocumentFile(link));
  QVERIFY(doc);
  QCOMPARE(doc->pathName(), link);
  CCodeEditor *e = doc->editor();
  activate(link);
  QVERIFY(waitFor([&] { return e->isLoaded(); }, 30000));
  e->InsertAtCursor(QStringLiteral("typed "));
  QTRY_VERIFY_WITH_TIMEOUT(ZarnikTest::pageText(e).contains(QStringLiteral("typed ")), 10000);
  QVERIFY(app()->OnCommand(CommandId::Save));
  const QByteArray saved = ZarnikTest::pageText(e).toUtf8();
  QVERIFY(waitFor([&] {
    QFile file(target);
    return file.open(QIODevice::ReadOnly) && file.readAll() == saved;
  }, 10000));
  // The save must write through the link, not put a regular file in its place.
  QVERIFY(QFileInfo(link).isSymLink());

  waitForSentinel();
  // The whole list is compared, so a question naming the target instead of the link would fail as
  // well.
  QVERIFY2(m_asked == QStringList{question(m_sentinel)}, qPrintable(m_asked.join(u'|')));

  // The write uses the target's name in the target's folder, yet the question has to name the
  // link, the path the user opened.
  runShell(folder, QStringLiteral("echo theirs >> linked-target.txt"));
  QVERIFY(waitFor([&] { return asked(link) == 1; }, kQuestionTimeoutMs));
  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(e).toUtf8(), saved + "theirs\n", 10000);
  // Closed so that the next row opens the link afresh with its new target; the wait makes sure the
  // document is gone.
  app()->docManager()->frameOf(doc)->close();
  QTRY_VERIFY(!document(link));
}

// Changes to several open files that come together (a branch checked out)
// raise one question that lists them: OK reloads every one, Cancel keeps
// every one. A file changed alone later asks as it always did.
void TestFileMonitorApp::burstOfChanges_oneQuestion_data()
{
  QTest::addColumn<int>("answer");
  QTest::newRow("ok reloads all") << int(AppMessageOk);
  QTest::newRow("cancel keeps all") << int(AppMessageCancel);
}

void TestFileMonitorApp::burstOfChanges_oneQuestion()
{
  QFETCH(int, answer);
  const QString folder = m_dir.filePath(QStringLiteral("branch"));
  QVERIFY(QDir().mkpath(folder));
  QStringList paths;
  QList<CZarnikEditDoc *> docs;
  for (int i = 1; i <= 4; ++i) {
    paths << writeFile(folder + QStringLiteral("/b%1.txt").arg(i), "old\n");
    docs << qobject_cast<CZarnikEditDoc *>(app()->OpenDocumentFile(paths.last()));
    QVERIFY(docs.last());
    // Each document goes to the background when the next one opens, so its page is started
    // explicitly for its text to be read later.
    docs.last()->editor()->startPage();
  }
  QVERIFY(waitFor([&] { return std::all_of(docs.begin(), docs.end(), [](CZarnikEditDoc *d) { return d->editor()->isLoaded(); }); },
                  60000));

  m_answer = [answer](const QString &) { return answer; };
  // One shell writes all four files in quick succession, so the changes reach the monitor as one
  // burst.
  runShell(folder, QStringLiteral("for f in b1 b2 b3 b4; do echo new > $f.txt; done"));
  QVERIFY(waitFor([&] { return !m_asked.isEmpty(); }, kQuestionTimeoutMs));
  // The sentinel is changed only after the first question has appeared, which keeps it out of the
  // burst and gives it a question of its own.
  waitForSentinel();
  QCOMPARE(m_asked, (QStringList{questionForMany(paths), question(m_sentinel)}));
  // On disk all files say "new" in both rows; only the answer decides whether the pages follow.
  const QString expected = answer == AppMessageOk ? QStringLiteral("new\n") : QStringLiteral("old\n");
  for (CZarnikEditDoc *d : std::as_const(docs))
    QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(d->editor()), expected, 10000);

  // One file alone: the question of one file.
  m_asked.clear();
  m_answer = {};
  runShell(folder, QStringLiteral("echo again >> b2.txt"));
  QVERIFY(waitFor([&] { return !m_asked.isEmpty(); }, kQuestionTimeoutMs));
  // Index 1 is b2.txt, as the numbering starts at b1.
  QCOMPARE(m_asked, QStringList{question(paths.at(1))});
  for (CZarnikEditDoc *d : std::as_const(docs))
    app()->docManager()->frameOf(d)->close();
  // All gone before the next row opens the same files again.
  QTRY_VERIFY(std::none_of(paths.begin(), paths.end(), [this](const QString &p) { return document(p); }));
}

void TestFileMonitorApp::fileNotOpen_asksNothing()
{
  // The folder is watched for the open files, so these writes happen in its view and have to be
  // dropped because no document has that path.
  runShell(m_dir.path(), QStringLiteral("echo x > not-open.txt && echo y >> not-open.txt"));
  waitForSentinel();
  QCOMPARE(m_asked, QStringList{question(m_sentinel)});
}

void TestFileMonitorApp::twoDocumentsInOneFolder_oneWatch()
{
  CFileChangeMonitor *monitor = app()->fileMonitor();
  const int watches = monitor->activeWatchCount();
  const QString third = writeFile(m_dir, QStringLiteral("third.txt"), "3\n");
  QVERIFY(app()->OpenDocumentFile(third));
  QCOMPARE(monitor->watchedFolders().count(m_dir.path()), 1);
  // The count is compared with the one taken before opening, so a further document in a folder
  // already watched must not add a watch.
  QCOMPARE(monitor->activeWatchCount(), watches);
}

void TestFileMonitorApp::renameOver_isNoticed()
{
  // The move puts a different file under the old name without writing to the old one, so the
  // change must be noticed by name.
  runShell(m_dir.path(), QStringLiteral("printf 'replaced\\n' > .f.txt.new && mv .f.txt.new f.txt"));
  QVERIFY(waitFor([&] { return asked(m_file) == 1; }, kQuestionTimeoutMs));
  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(editor(m_file)), QStringLiteral("replaced\n"), 10000);
}

void TestFileMonitorApp::changeWhileAsking_oneQuestionAtATime()
{
  CFileChangeMonitor *monitor = app()->fileMonitor();
  int open = 0;
  int mostOpen = 0;
  bool reportedWhileAsking = false;
  // Captures locals by reference, so it is valid only while this function runs.
  m_answer = [&](const QString &text) {
    ++open;
    // The wait below runs the event loop inside the answer. A second question opened meanwhile
    // would enter this function again and raise the count to 2.
    mostOpen = std::max(mostOpen, open);
    if (text == question(m_file)) {
      // While the user reads: the same file again, and another open file.
      QStringList reported;
      QMetaObject::Connection c = connect(monitor, &CFileChangeMonitor::changeReported, this,
                                          [&](const QString &path) { reported.append(path); });
      runShell(m_dir.path(), QStringLiteral("echo while-asking >> f.txt && echo s >> s.txt"));
      // Waits until the monitor has reported both files, which proves that the changes arrived
      // while the first question was still open.
      reportedWhileAsking = waitFor([&] { return reported.contains(m_file) && reported.contains(m_sentinel); },
                                    kQuestionTimeoutMs);
      // The connection refers to a local list and must end before that list does.
      disconnect(c);
      // One more pass of the event loop gives a question set off by the reports the chance to
      // appear while the first is still counted as open.
      QCoreApplication::processEvents();
    }
    --open;
    return int(AppMessageOk);
  };
  runShell(m_dir.path(), QStringLiteral("echo first >> f.txt"));
  // Two questions have to come one after the other, hence twice the usual time.
  QVERIFY(waitFor([&] { return asked(m_sentinel) == 1; }, 2 * kQuestionTimeoutMs));
  QVERIFY(reportedWhileAsking);
  QCOMPARE(mostOpen, 1);
  // The answer covered the change made while it was open.
  QCOMPARE(m_asked, (QStringList{question(m_file), question(m_sentinel)}));
  // The file is read after the answer, so one reload brings both the first change and the one made
  // meanwhile.
  QTRY_VERIFY_WITH_TIMEOUT(ZarnikTest::pageText(editor(m_file)).endsWith(QStringLiteral("first\nwhile-asking\n")), 10000);
  m_answer = {};
  // A late second question about f.txt would have come by the time this one is asked.
  waitForSentinel();
  QCOMPARE(asked(m_file), 1);
}

void TestFileMonitorApp::deletedFile_asksNothingUntilWrittenAgain()
{
  CCodeEditor *e = editor(m_file);
  const QString before = ZarnikTest::pageText(e);
  runShell(m_dir.path(), QStringLiteral("rm f.txt"));
  // The sentinel's question shows that the monitor went on working after the deletion, so the zero
  // below is not just a question still to come.
  waitForSentinel();
  QCOMPARE(asked(m_file), 0);
  QCOMPARE(ZarnikTest::pageText(e), before); // the text stays for the user to save

  // The name returns as a new file, so the monitor must have kept following the path after the old
  // file went.
  runShell(m_dir.path(), QStringLiteral("echo reborn > f.txt"));
  QVERIFY(waitFor([&] { return asked(m_file) == 1; }, kQuestionTimeoutMs));
  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(e), QStringLiteral("reborn\n"), 10000);
}

ZARNIK_APP_TEST_MAIN(TestFileMonitorApp)
#include "tst_filemonitor.moc"
