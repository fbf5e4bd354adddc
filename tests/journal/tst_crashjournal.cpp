// ctest-labels: web
// The crash journal with real documents and editor pages: entries written
// from the shadow after a quiet period and removed on save or close; the
// folders of dead instances restored (damaged entries skipped, a file
// changed meanwhile told), Discard; live and foreign folders left alone.
#include "common/scratchmount.h"
#include "common/testenv.h"

#include "core/journalfile.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "journal/crashjournal.h"
#include "ui/messagebox.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the crash journal over real documents and their editor pages, and checks both the entry
// files on disk and the bar text shown to the user. Each test gives the journal a base folder of
// its own, types through the editor, waits on the journal's signals and reads the entry back with
// ReadJournalEntry. The restore tests lay out a dead instance's folder first, then call start,
// setHooks and restoreDeadInstances in that order; the hooks put the reopened documents in m_docs,
// which cleanup empties. The last two tests need a small mounted file system and are skipped where
// none can be mounted.
constexpr int kLoadTimeout = 30000;
using ZarnikTest::waitFor;

// A file that cannot be opened gives a marker text, not an empty array, so a missing file does not
// compare equal to an empty one.
QByteArray readFile(const QString &path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

mode_t modeOf(const QString &path)
{
  // Zeroed first, so a failed stat gives mode 0, which matches neither 0700 nor 0600 and fails the
  // comparison.
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  // Drops the file type and keeps the permission bits: a folder with st_mode 040700 gives 0700.
  return st.st_mode & 07777;
}

// A document with its view, shown at once so that the page loads. The view is built on the
// document's raw pointer, so doc must stay declared before view.
struct Doc
{
  std::unique_ptr<CZarnikEditDoc> doc{new CZarnikEditDoc};
  std::unique_ptr<CZarnikEditView> view{new CZarnikEditView(doc.get())};
  explicit Doc(const QString &path)
  {
    view->resize(600, 400);
    // An empty path stands for an untitled document; its title is what the untitled test expects
    // to find in the entry.
    if (path.isEmpty())
      doc->setTitle(QStringLiteral("Source1"));
    else
      doc->OnOpenDocument(path);
    view->show();
  }
  // The view goes first, as it was built on a pointer to the document.
  ~Doc()
  {
    view.reset();
    doc.reset();
  }
  CCodeEditor *editor() const { return view->GetEditor(); }
  // Runs until the page has loaded or the timeout passes, then gives false. The tests check this
  // before they type or read the page.
  bool loaded() { return waitFor([this] { return editor()->isLoaded(); }, kLoadTimeout); }
};

} // namespace

// Qt Test runs the private slots in the order declared: initTestCase once at the start, cleanup
// after each test, a failed one too.
class TestCrashJournal : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanup();
  void entry_writtenAfterQuietPeriod_privateAndRemovedOnSave();
  void entry_untitled_removedWhenClosed();
  void restore_damagedSkipped_changedFileTold_discardKeepsFiles();
  void restore_leavesLiveAndForeignFoldersAlone();
  void restore_invalidBytesKeptThroughPageAndJournal();
  void unprotected_readOnlyFolder_toldOnceWhileTyping();
  void unprotected_fullDisk_barGoesOnceAWriteSucceeds();

private:
  CZarnikEditDoc *openHook(const QString &path);
  CZarnikEditDoc *newHook();
  // Shared by all the tests for the edited files, so each test uses file names of its own. Journal
  // folders mostly live in a separate folder per test.
  QTemporaryDir m_dir;
  // Documents opened through the hooks. Growing the vector moves the pointers but not the Docs, so
  // a document handed out stays valid until cleanup.
  std::vector<std::unique_ptr<Doc>> m_docs;
};

void TestCrashJournal::initTestCase()
{
  QVERIFY(m_dir.isValid());
  SetAppMessageResponder([](const QString &) { return 1; });
}

void TestCrashJournal::cleanup()
{
  m_docs.clear();
}

// Gives back the document already open for the path, and opens one only if there is none. The
// tests rely on this after a restore: calling it again fetches the restored document. The
// comparison needs pathName() to be absolute.
CZarnikEditDoc *TestCrashJournal::openHook(const QString &path)
{
  for (const auto &d : m_docs) {
    if (d->doc->pathName() == QFileInfo(path).absoluteFilePath())
      return d->doc.get();
  }
  m_docs.push_back(std::make_unique<Doc>(path));
  return m_docs.back()->doc.get();
}

CZarnikEditDoc *TestCrashJournal::newHook()
{
  m_docs.push_back(std::make_unique<Doc>(QString()));
  return m_docs.back()->doc.get();
}

void TestCrashJournal::entry_writtenAfterQuietPeriod_privateAndRemovedOnSave()
{
  QTemporaryDir base;
  CCrashJournal journal(nullptr, base.filePath(QStringLiteral("journal")));
  QVERIFY(journal.start());
  QCOMPARE(modeOf(journal.baseFolder()), mode_t(0700));
  QCOMPARE(modeOf(journal.instanceFolder()), mode_t(0700));
  const QString path = ZarnikTest::writeFile(m_dir, QStringLiteral("quiet.txt"), "line one\n");
  Doc d(path);
  QVERIFY(d.loaded());
  journal.track(d.doc.get());
  // Both spies are set up before the typing, so no signal can be missed.
  QSignalSpy written(&journal, &CCrashJournal::entryWritten);
  QSignalSpy removed(&journal, &CCrashJournal::entryRemoved);

  QElapsedTimer clock;
  // Started before the typing, so the measured time can only be longer than the real wait. The 100
  // ms allowed below covers a timer that fires slightly early.
  clock.start();
  d.editor()->AppendText(QStringLiteral("typed"));
  QVERIFY(written.wait(15000));
  // Not before the quiet period, and once for the whole burst.
  QVERIFY2(clock.elapsed() >= CCrashJournal::kQuietMs - 100, qPrintable(QString::number(clock.elapsed())));
  QCOMPARE(written.count(), 1);
  // The signal's first argument is the path of the entry file.
  const QString file = written.first().first().toString();
  QCOMPARE(journal.entryFiles(), QStringList{file});
  QCOMPARE(modeOf(file), mode_t(0600));
  const auto entry = ReadJournalEntry(file);
  QVERIFY(entry);
  QCOMPARE(entry->path, QFileInfo(path).absoluteFilePath());
  QCOMPARE(entry->text, QStringLiteral("line one\ntyped"));
  // Compared with the page as well as with the literal text, so an entry that differs from what
  // the user sees fails even if the expected text is edited later.
  QCOMPARE(entry->text, ZarnikTest::pageText(d.editor()));
  QCOMPARE(entry->row, d.editor()->state().row);
  QCOMPARE(entry->column, d.editor()->state().column);
  QVERIFY(qAbs(entry->writtenMs - QDateTime::currentMSecsSinceEpoch()) < 60000);
  QCOMPARE(readFile(path), QByteArray("line one\n")); // the file itself is not touched

  d.doc->DoFileSave();
  // wait() counts only a signal that comes after it is called, so the removal has to arrive
  // through the event loop, not inside DoFileSave.
  QVERIFY(removed.wait(10000));
  QVERIFY(journal.entryFiles().isEmpty());
  journal.shutdown();
  // A normal end leaves no instance folder behind for a later start to restore.
  QVERIFY(!QFileInfo::exists(journal.instanceFolder()));
}

void TestCrashJournal::entry_untitled_removedWhenClosed()
{
  QTemporaryDir base;
  CCrashJournal journal(nullptr, base.filePath(QStringLiteral("journal")));
  QVERIFY(journal.start());
  // Held by pointer so that the document can be closed in the middle of the test.
  auto d = std::make_unique<Doc>(QString());
  QVERIFY(d->loaded());
  journal.track(d->doc.get());
  QSignalSpy written(&journal, &CCrashJournal::entryWritten);
  d->editor()->AppendText(QStringLiteral("never saved"));
  QVERIFY(written.wait(15000));
  const auto entry = ReadJournalEntry(written.first().first().toString());
  QVERIFY(entry && entry->path.isEmpty());
  QCOMPARE(entry->title, QStringLiteral("Source1"));
  QCOMPARE(entry->text, QStringLiteral("never saved"));

  // Closed (after the save question said no): the entry goes.
  QSignalSpy removed(&journal, &CCrashJournal::entryRemoved);
  // The journal is told before the document is destroyed, while the pointer it was given is still
  // valid.
  journal.forget(d->doc.get());
  d.reset();
  QVERIFY(removed.wait(10000));
  QVERIFY(journal.entryFiles().isEmpty());
}

void TestCrashJournal::restore_damagedSkipped_changedFileTold_discardKeepsFiles()
{
  QTemporaryDir base;
  const QString journalBase = base.filePath(QStringLiteral("journal"));
  // A dead instance's folder: no process holds its lock.
  const QString dead = journalBase + QStringLiteral("/4000000-dead");
  QVERIFY(QDir().mkpath(dead));
  const QString kept = ZarnikTest::writeFile(m_dir, QStringLiteral("kept.txt"), "disk text\n");
  const QString changed = ZarnikTest::writeFile(m_dir, QStringLiteral("changed.txt"), "old disk\n");
  JournalEntry a;
  a.path = kept;
  // Row 1 is read back from the editor's state after the restore, to show that the cursor returns
  // too.
  a.row = 1;
  a.column = 3;
  QVERIFY(WriteJournalEntry(dead + QStringLiteral("/doc-1.entry"), a, QStringLiteral("disk text\nunsaved")));
  JournalEntry b;
  b.path = changed;
  QVERIFY(WriteJournalEntry(dead + QStringLiteral("/doc-2.entry"), b, QStringLiteral("journalled")));
  // Changed by another program after the entry was written.
  QVERIFY(!ZarnikTest::writeFile(changed, "new disk text\n").isEmpty());
  // A truncated copy and something that is not an entry at all.
  const QByteArray whole = readFile(dead + QStringLiteral("/doc-1.entry"));
  // Four bytes short of a valid entry; this is the one the bar has to call "(truncated)".
  QVERIFY(!ZarnikTest::writeFile(dead + QStringLiteral("/doc-3.entry"), whole.left(whole.size() - 4)).isEmpty());
  QVERIFY(!ZarnikTest::writeFile(dead + QStringLiteral("/doc-4.entry"), "garbage").isEmpty());

  CCrashJournal journal(nullptr, journalBase);
  QVERIFY(journal.start());
  // The hooks are, in order: open a file by path, make an untitled document, and show the
  // protection bar, which is left empty here.
  journal.setHooks({[this](const QString &p) { return openHook(p); }, [this] { return newHook(); }, {}});
  QSignalSpy written(&journal, &CCrashJournal::entryWritten);
  // Only doc-1 and doc-2 count as restored; the two damaged entries show up in the bar text
  // instead.
  QCOMPARE(journal.restoreDeadInstances(), 2);

  const QString bar = journal.barText();
  QVERIFY2(bar.startsWith(QStringLiteral("Restored 2 documents with unsaved changes")), qPrintable(bar));
  QVERIFY2(bar.contains(changed + QStringLiteral(" changed on disk after its unsaved changes were recorded")), qPrintable(bar));
  QCOMPARE(bar.count(QStringLiteral("could not be read")), 2);
  QVERIFY(bar.contains(QStringLiteral("(truncated)")));

  // Checked before openHook is called below, since that would open a document the restore had
  // missed and hide the fault.
  QCOMPARE(m_docs.size(), size_t(2));
  CZarnikEditDoc *docA = openHook(kept);
  CZarnikEditDoc *docB = openHook(changed);
  QVERIFY(waitFor([&] { return ZarnikTest::pageText(docA->editor()) == QStringLiteral("disk text\nunsaved"); }, kLoadTimeout));
  QVERIFY(waitFor([&] { return ZarnikTest::pageText(docB->editor()) == QStringLiteral("journalled"); }, kLoadTimeout));
  QTRY_VERIFY_WITH_TIMEOUT(docA->isModified() && docB->isModified(), 10000);
  QTRY_COMPARE_WITH_TIMEOUT(docA->editor()->state().row, 1, 10000);
  // A restore changes only the pages: both files still hold what was on disk.
  QCOMPARE(readFile(kept), QByteArray("disk text\n"));
  QCOMPARE(readFile(changed), QByteArray("new disk text\n"));

  // Each restored document gets its own entry here; then the dead folder goes.
  QTRY_COMPARE_WITH_TIMEOUT(journal.entryFiles().size(), 2, 20000);
  QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(dead), 10000);
  // The damaged entries are moved aside, not deleted with the dead folder.
  QCOMPARE(QDir(journalBase + QStringLiteral("/damaged")).entryList(QDir::Files).size(), 2);

  // Discard: back to the files as they are, nothing left in the journal.
  journal.discardRestored();
  QVERIFY(waitFor([&] { return ZarnikTest::pageText(docA->editor()) == QStringLiteral("disk text\n"); }, 10000));
  // Discard reads the file as it is now, so the other program's text appears, not "old disk".
  QVERIFY(waitFor([&] { return ZarnikTest::pageText(docB->editor()) == QStringLiteral("new disk text\n"); }, 10000));
  QTRY_VERIFY_WITH_TIMEOUT(!docA->isModified() && !docB->isModified(), 10000);
  QVERIFY(journal.waitForWriter());
  QTRY_VERIFY_WITH_TIMEOUT(journal.entryFiles().isEmpty(), 10000);
  QCOMPARE(readFile(kept), QByteArray("disk text\n"));
  QCOMPARE(readFile(changed), QByteArray("new disk text\n"));
  QTRY_VERIFY_WITH_TIMEOUT(journal.barText().isEmpty(), 5000);
}

void TestCrashJournal::restore_leavesLiveAndForeignFoldersAlone()
{
  QTemporaryDir base;
  const QString journalBase = base.filePath(QStringLiteral("journal"));
  const QString path = ZarnikTest::writeFile(m_dir, QStringLiteral("live.txt"), "x\n");
  // A running instance with an entry of its own.
  CCrashJournal running(nullptr, journalBase);
  // Both journals run in this one process on the same base folder, and this one has to stay alive
  // until the last check.
  QVERIFY(running.start());
  JournalEntry e;
  e.path = path;
  const QString liveEntry = running.instanceFolder() + QStringLiteral("/doc-7.entry");
  QVERIFY(WriteJournalEntry(liveEntry, e, QStringLiteral("theirs")));

  // Another user's dead folder.
  QString foreignEntry;
  // Only root can give files away, so other users skip this part and foreignEntry stays empty.
  // Root could read the entry whoever owns it, so leaving it alone has to come from a check of the
  // owner, not from a failed read.
  if (::geteuid() == 0) {
    const QString foreign = journalBase + QStringLiteral("/4000001-foreign");
    QVERIFY(QDir().mkpath(foreign));
    foreignEntry = foreign + QStringLiteral("/doc-1.entry");
    QVERIFY(WriteJournalEntry(foreignEntry, e, QStringLiteral("someone else's")));
    QVERIFY(::chown(QFile::encodeName(foreign).constData(), 65534, 65534) == 0);
    QVERIFY(::chown(QFile::encodeName(foreignEntry).constData(), 65534, 65534) == 0);
  }

  CCrashJournal second(nullptr, journalBase);
  QVERIFY(second.start());
  second.setHooks({[this](const QString &p) { return openHook(p); }, [this] { return newHook(); }, {}});
  QCOMPARE(second.restoreDeadInstances(), 0);
  QVERIFY(m_docs.empty());
  QVERIFY(second.barText().isEmpty());
  QVERIFY(QFileInfo::exists(liveEntry));
  if (!foreignEntry.isEmpty())
    QVERIFY(QFileInfo::exists(foreignEntry));
}

// A file that is UTF-8 but for a few bytes, its lines ending in CR LF: the
// page shows its accents as they are and each invalid byte as a marker
// character, the journal keeps the markers and the line ends, and the text
// restored after a crash is saved with the file's own bytes plus what was
// typed.
void TestCrashJournal::restore_invalidBytesKeptThroughPageAndJournal()
{
  QTemporaryDir base;
  const QString journalBase = base.filePath(QStringLiteral("journal"));
  // The invalid bytes FF FE stand in the middle on purpose: at the start of a file they would be a
  // UTF-16 byte order mark.
  const QByteArray bytes("caf\xc3\xa9 \xff\xfe cr\xc3\xa8me\r\nsecond\r\n");
  const QString path = ZarnikTest::writeFile(m_dir, QStringLiteral("mostly.txt"), bytes);
  // An invalid byte is shown as U+EF00 plus its value: FF becomes U+EFFF and FE becomes U+EFFE.
  // Each CR LF is a single LF in the page.
  const QString shown =
    QStringLiteral("caf\u00e9 ") + QChar(0xefff) + QChar(0xeffe) + QStringLiteral(" cr\u00e8me\nsecond\n");
  const QString dead = journalBase + QStringLiteral("/4000002-dead");
  {
    CCrashJournal journal(nullptr, journalBase);
    QVERIFY(journal.start());
    Doc d(path);
    QVERIFY(d.loaded());
    QCOMPARE(ZarnikTest::pageText(d.editor()), shown);
    QCOMPARE(d.doc->encoding().displayName(), QStringLiteral("UTF-8"));
    QVERIFY(d.editor()->decodeExact());
    journal.track(d.doc.get());
    QSignalSpy written(&journal, &CCrashJournal::entryWritten);
    d.editor()->AppendText(QStringLiteral("x"));
    QVERIFY(written.wait(15000));
    const QString file = written.first().first().toString();
    const auto entry = ReadJournalEntry(file);
    QVERIFY(entry);
    QCOMPARE(entry->text, shown + QStringLiteral("x"));
    QVERIFY(entry->encodingRawBytes);
    QCOMPARE(entry->lineEnd, LineEnd::CrLf);
    // What a crash leaves behind: the entry in the folder of a dead instance.
    QVERIFY(QDir().mkpath(dead));
    // Copied before forget(), which removes the journal's own entry.
    QVERIFY(QFile::copy(file, dead + QStringLiteral("/doc-1.entry")));
    journal.forget(d.doc.get());
  }
  // The typed "x" has gone only to the journal so far.
  QCOMPARE(readFile(path), bytes);

  CCrashJournal journal(nullptr, journalBase);
  QVERIFY(journal.start());
  journal.setHooks({[this](const QString &p) { return openHook(p); }, [this] { return newHook(); }, {}});
  QCOMPARE(journal.restoreDeadInstances(), 1);
  CZarnikEditDoc *doc = openHook(path);
  QVERIFY(waitFor([&] { return ZarnikTest::pageText(doc->editor()) == shown + QStringLiteral("x"); }, kLoadTimeout));
  QTRY_VERIFY_WITH_TIMEOUT(doc->isModified(), 10000);
  // Empty until the save calls back, so a save still running can be told from one that failed.
  std::optional<bool> saved;
  doc->DoFileSave([&saved](bool ok) { saved = ok; });
  QVERIFY(waitFor([&] { return saved.has_value(); }, 60000));
  QVERIFY(*saved);
  // The markers are back to FF FE and the line ends to CR LF, with the "x" after the last line
  // end.
  QCOMPARE(readFile(path), bytes + "x");
}

// A journal that cannot write says so: one bar, in plain words, with the
// reason, while it keeps trying; the bar goes once a write succeeds.
void TestCrashJournal::unprotected_readOnlyFolder_toldOnceWhileTyping()
{
  ZarnikTest::ScratchMount mount(256);
  if (!mount.isMounted())
    QSKIP(qPrintable(mount.why()));
  QVERIFY(mount.makeReadOnly());
  CCrashJournal journal(nullptr, mount.filePath(QStringLiteral("journal")));
  QVERIFY(!journal.start()); // no folder, but the journal goes on trying
  // A QPointer turns null when its widget is deleted, so the list tells both how many bars were
  // shown and whether each still exists.
  QList<QPointer<QWidget>> shown;
  journal.setHooks({{}, {}, [&shown](QWidget *bar) { shown << bar; }});
  const QString path = ZarnikTest::writeFile(m_dir, QStringLiteral("unprotected.txt"), "text\n");
  Doc d(path);
  QVERIFY(d.loaded());
  journal.track(d.doc.get());
  d.editor()->AppendText(QStringLiteral("typed"));
  QVERIFY(waitFor([&] { return !shown.isEmpty(); }, 10000));
  const QString text = journal.protectionBarText();
  QVERIFY2(text.startsWith(QStringLiteral("Unsaved changes are not protected against a crash")), qPrintable(text));
  QVERIFY2(text.contains(QStringLiteral("Read-only file system")), qPrintable(text));
  // More typing and the retries that follow say nothing more.
  QSignalSpy failed(&journal, &CCrashJournal::entryFailed);
  d.editor()->AppendText(QStringLiteral(" more"));
  // Time for the quiet period and three retries, where two failures are enough.
  QVERIFY(waitFor([&] { return failed.count() >= 2; }, CCrashJournal::kQuietMs + 3 * CCrashJournal::kRetryMs));
  QCOMPARE(failed.last().at(1).toString(), QStringLiteral("Read-only file system"));
  QCOMPARE(shown.size(), 1);
  // Still the first bar, neither taken down nor replaced between failures.
  QVERIFY(shown.first());
  // The hook only recorded the bar and no window took it over, so it is deleted here.
  qDeleteAll(shown);
}

void TestCrashJournal::unprotected_fullDisk_barGoesOnceAWriteSucceeds()
{
  // Declared first and so destroyed last, after the document and the journal that writes to it.
  ZarnikTest::ScratchMount mount(256);
  if (!mount.isMounted())
    QSKIP(qPrintable(mount.why()));
  CCrashJournal journal(nullptr, mount.filePath(QStringLiteral("journal")));
  QVERIFY(journal.start());
  QList<QPointer<QWidget>> shown;
  journal.setHooks({{}, {}, [&shown](QWidget *bar) { shown << bar; }});
  const QString path = ZarnikTest::writeFile(m_dir, QStringLiteral("full.txt"), "text\n");
  Doc d(path);
  QVERIFY(d.loaded());
  journal.track(d.doc.get());

  // Filled after the start, as a disk fills while the program runs.
  const QString filler = mount.filePath(QStringLiteral("filler"));
  {
    QFile f(filler);
    QVERIFY(f.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    // Without the flush, a write could succeed into QFile's buffer alone. The loop ends at the
    // first block the disk does not take.
    while (f.write(block) == block.size() && f.flush()) {
    }
  }
  QSignalSpy written(&journal, &CCrashJournal::entryWritten);
  // Twice the filler's block size, so that the entry does not fit into a scrap of space the filler
  // left over.
  d.editor()->AppendText(QString(8192, QLatin1Char('x')));
  QVERIFY(waitFor([&] { return !shown.isEmpty(); }, 20000));
  QVERIFY2(journal.protectionBarText().contains(QStringLiteral("No space left on device")),
           qPrintable(journal.protectionBarText()));
  QCOMPARE(written.count(), 0);

  // Nothing more is typed from here on, so the entry that follows has to come from the journal's
  // own retry.
  QVERIFY(QFile::remove(filler));
  QVERIFY(written.wait(CCrashJournal::kRetryMs + 20000));
  // Here the journal itself has to delete the bar, which turns the pointer null.
  QTRY_VERIFY_WITH_TIMEOUT(!shown.first(), 5000);
  QVERIFY(journal.protectionBarText().isEmpty());
  const auto entry = ReadJournalEntry(written.last().first().toString());
  QVERIFY(entry);
  QCOMPARE(entry->text, QStringLiteral("text\n") + QString(8192, QLatin1Char('x')));
  QCOMPARE(shown.size(), 1);
  journal.shutdown();
}

ZARNIK_TEST_MAIN(TestCrashJournal)
#include "tst_crashjournal.moc"
