// ctest-labels: web
// The source document against the real editor page: ids, open, save, save
// as, save a copy as, failures, the close question and reload.
#include "common/scratchmount.h"
#include "common/testenv.h"
#include "editor/editordoc.h"

#include "core/commandids.h"
#include "core/commandregistry.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "ui/messagebox.h"
#include "ui/noticebar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <unistd.h>

using EditorTest::Doc;
using EditorTest::finished;
using EditorTest::readFile;

// Drives a source document, its view and the live editor page through opening, editing, saving,
// reloading and closing, and mostly judges the outcome by the bytes left on disk. initTestCase()
// replaces the save, question and message dialogs once by callbacks that take their answer from a
// member and record what they were asked. So a test sets the answer first, runs the operation,
// usually through finished(), which hands over its result, and then checks the recorded lists.
// init() empties that shared state before every test function and data row. The page reports edits
// with a delay, so tests wait for the undo state, the modified flag or the text before they save
// or compare.
class TestZarnikEditDoc : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void uniqueIds_countUpAndAreNeverReused();
  void open_missingFile_fails();
  void save_keepsCrLf_marksSaved();
  void saveMark_followsUndoAndRedo();
  void save_keepsByteOrderMark();
  void saveAs_newDocument_takesNameAndLanguage();
  void saveCopyAs_keepsPathAndTitle_retargetsEditor();
  void saveAs_cancelled_changesNothing();
  // Qt Test pairs a slot ending in _data with the slot of the same name: it runs the _data slot
  // first to fill the table, then the test once per row, with init() before each row.
  void saveFailure_keepsOriginalFile_data();
  void saveFailure_keepsOriginalFile();
  void save_beforePageLoaded_waitsForItAndKeepsFile();
  void saveFailure_toldWithReason_keepsFileAndFlag_data();
  void saveFailure_toldWithReason_keepsFileAndFlag();
  void saveModified_answers_data();
  void saveModified_answers();
  void saveAll_asksEveryDocumentEvenAfterCancel();
  void reloadFromDisk_replacesTextAndMarksItLoaded();
  void fileMonitorHooks_watchOnOpenAndIgnoreBeforeWrite();
  void save_keepsBytesAndEncoding_data();
  void save_keepsBytesAndEncoding();
  void save_characterTheEncodingLacks_offersUtf8_data();
  void save_characterTheEncodingLacks_offersUtf8();
  void save_readOnlyFile_saysSoAndOffersSaveAs_data();
  void save_readOnlyFile_saysSoAndOffersSaveAs();
  void open_nonTextFile_asksAndIsNotSavedUntouched();
  void encodingCommands_reopenAndSaveInAnother();
  void inexactRead_barAndQuestionBeforeEverySave_data();
  void inexactRead_barAndQuestionBeforeEverySave();
  void mixedLineEnds_barAndQuestionBeforeSave();
  void newDocument_savedWithLf();
  void lineEndings_convertedAsUndoableEdit();

private:
  // Shared by all tests of the run and never emptied between them, so each test uses file names of
  // its own here. Tests that compare a whole folder listing make a separate QTemporaryDir instead.
  QTemporaryDir m_dir;
  // The path the save prompt returns. Empty counts as a cancelled prompt, which is also the state
  // init() leaves.
  QString m_promptAnswer;
  QStringList m_promptCaptions;
  QStringList m_promptProposals;
  // A queue of answers to the close question, taken from the front, one per question. Once it is
  // empty every further question is answered Cancel.
  QList<CZarnikEditDoc::SaveAnswer> m_answers;
  QStringList m_questions;
  QStringList m_messages;
  AppMessageResult m_messageAnswer = AppMessageOk; // what every message is answered
};

void TestZarnikEditDoc::initTestCase()
{
  QVERIFY(m_dir.isValid());
  // The callbacks capture this and stay installed for the whole run. They read the answer when
  // they are called, so a test can change m_messageAnswer between two saves without installing
  // anything again.
  SetAppMessageResponder([this](const QString &text) {
    m_messages << text;
    return int(m_messageAnswer);
  });
  EditorTest::testServices().savePrompt = [this](QWidget *, const QString &caption, const QString &proposal) {
    m_promptCaptions << caption;
    m_promptProposals << proposal;
    return m_promptAnswer;
  };
  EditorTest::testServices().saveQuestion = [this](QWidget *, const QString &text) {
    m_questions << text;
    // A question that no test queued an answer for becomes Cancel: it neither saves nor discards,
    // and the entry in m_questions shows that it was asked.
    return m_answers.isEmpty() ? CZarnikEditDoc::AnswerCancel : m_answers.takeFirst();
  };
}

// A failing QVERIFY or QCOMPARE returns from the test at once, possibly with Cancel still set or
// answers still queued. Resetting here rather than at the end of each test keeps that from
// reaching the next one.
void TestZarnikEditDoc::init()
{
  m_promptAnswer.clear();
  m_promptCaptions.clear();
  m_promptProposals.clear();
  m_answers.clear();
  m_questions.clear();
  m_messages.clear();
  m_messageAnswer = AppMessageOk;
}

void TestZarnikEditDoc::uniqueIds_countUpAndAreNeverReused()
{
  // Counted from whatever came before in this process.
  auto first = std::make_unique<CZarnikEditDoc>();
  auto second = std::make_unique<CZarnikEditDoc>();
  // The expected ids are relative to this one. If it is 5, second has 6, and third gets 7 although
  // 6 is free again by then.
  const int base = first->GetUniqueDocId();
  QVERIFY(base >= 1);
  QCOMPARE(second->GetUniqueDocId(), base + 1);
  // Destroyed before third is made: an id scheme that reused free numbers would hand base + 1 out
  // again here.
  second.reset();
  CZarnikEditDoc third;
  QCOMPARE(third.GetUniqueDocId(), base + 2);
  QCOMPARE(CZarnikEditDoc::findByUniqueId(base + 2), &third);
  QCOMPARE(CZarnikEditDoc::findByUniqueId(base + 1), nullptr);
  // The list holds living documents in the order they were made. The exact match also requires
  // that no document of an earlier test is still alive.
  QCOMPARE(CZarnikEditDoc::allDocuments(), (QList<CZarnikEditDoc *>{first.get(), &third}));
}

void TestZarnikEditDoc::open_missingFile_fails()
{
  // An empty path builds the document with its view but opens nothing, so the failing open below
  // is the first one and must leave the path empty.
  Doc d(QString(), QStringLiteral("Source9"));
  QVERIFY(!d.doc->OnOpenDocument(m_dir.filePath(QStringLiteral("missing.txt"))));
  QVERIFY(d.doc->pathName().isEmpty());
  // Without a view there is nothing to show the file in.
  CZarnikEditDoc lonely;
  const QString path = m_dir.filePath(QStringLiteral("exists.txt"));
  // The file does exist, so the refusal can only come from the missing view, not from a failed
  // read.
  QVERIFY(!ZarnikTest::writeFile(path, "x").isEmpty());
  QVERIFY(!lonely.OnOpenDocument(path));
}

void TestZarnikEditDoc::save_keepsCrLf_marksSaved()
{
  const QString path = m_dir.filePath(QStringLiteral("crlf.txt"));
  // Mixes CR LF line ends with a character of two bytes in UTF-8, so a save that normalised either
  // would show in the byte comparison below.
  QVERIFY(!ZarnikTest::writeFile(path, "one\r\ntwo \xc3\xa9\r\n").isEmpty());
  Doc d(path);
  QVERIFY(d.opened);
  QCOMPARE(d.doc->pathName(), QFileInfo(path).absoluteFilePath());
  QCOMPARE(d.doc->title(), QStringLiteral("crlf.txt"));
  QVERIFY(d.waitLoaded());

  // Loading cannot be undone, so a fresh document is not modified.
  QVERIFY(!d.view->commandEnabled(CommandId::Undo));
  QVERIFY(!d.doc->isModified());

  d.editor()->AppendText(QStringLiteral("three"));
  // AppendText() only asks the page to change. The document learns of it when the page reports
  // back, so the test waits here before it trusts the modified flag.
  QTRY_VERIFY_WITH_TIMEOUT(d.view->commandEnabled(CommandId::Undo), 10000);
  QVERIFY(d.doc->isModified());

  QVERIFY(finished([&](auto done) { d.doc->DoFileSave(done); }));
  // The document has a path, so a plain save must not ask for a name.
  QVERIFY(m_promptCaptions.isEmpty());
  QCOMPARE(readFile(path), QByteArray("one\r\ntwo \xc3\xa9\r\nthree"));
  // Saved means saved: the edits can still be undone, but the text is the
  // file's, and closing asks nothing.
  QTRY_VERIFY_WITH_TIMEOUT(!d.doc->isModified(), 10000);
  QVERIFY(d.view->commandEnabled(CommandId::Undo));
  // finished() returning true here means that the document may close. With m_questions still
  // empty, that came from the flag and not from an answer.
  QVERIFY(finished([&](auto done) { d.doc->SaveModified(done); }));
  QVERIFY(m_questions.isEmpty());
}

// The mark is an undo position: undoing away from the saved text sets the
// flag, redoing back clears it; undoing back to the loaded text and saving
// makes that the mark. Typing after a save is a change of its own.
void TestZarnikEditDoc::saveMark_followsUndoAndRedo()
{
  const QString path = m_dir.filePath(QStringLiteral("mark.txt"));
  QVERIFY(!ZarnikTest::writeFile(path, "loaded").isEmpty());
  Doc d(path);
  QVERIFY(d.waitLoaded());
  // Waits for the flag instead of reading it once, since undo, redo and typing reach the document
  // only after the page has handled them. It returns false after ten seconds, which fails the
  // QVERIFY around it.
  const auto modifiedBecomes = [&d](bool modified) {
    return ZarnikTest::waitFor([&] { return d.doc->isModified() == modified; }, 10000);
  };
  // Attached after loading, so signals sent during the load are not counted.
  QSignalSpy told(d.doc.get(), &CZarnikEditDoc::modifiedChanged);

  d.editor()->AppendText(QStringLiteral(" typed"));
  QVERIFY(modifiedBecomes(true));
  QVERIFY(d.save());
  QVERIFY(modifiedBecomes(false));
  d.editor()->Undo(); // the text now differs from the file
  QVERIFY(modifiedBecomes(true));
  d.editor()->Redo(); // and is the file's again
  QVERIFY(modifiedBecomes(false));
  // Typing drops whatever could be redone and puts a new step after the saved position. One Undo
  // therefore leads exactly back to the saved text.
  d.editor()->AppendText(QStringLiteral("!"));
  QVERIFY(modifiedBecomes(true));
  d.editor()->Undo();
  QVERIFY(modifiedBecomes(false)); // back at the saved text

  // Back to the loaded text, and saved: that is the mark now.
  d.editor()->Undo();
  QVERIFY(modifiedBecomes(true));
  // The flag only says that the text differs from the file, not which text the page holds. The
  // save below has to write "loaded", so the text itself is waited for.
  QTRY_COMPARE_WITH_TIMEOUT(d.text(), QStringLiteral("loaded"), 10000);
  QVERIFY(d.save());
  QVERIFY(modifiedBecomes(false));
  QCOMPARE(readFile(path), QByteArray("loaded"));
  // Redo brings " typed" back. That was the saved text earlier, but the mark has moved to
  // "loaded", so the same text now counts as modified.
  d.editor()->Redo();
  QVERIFY(modifiedBecomes(true));
  // Nine changes were waited for above, alternating from true to true: five times modified and
  // four times saved. The comparison allows more, as a step may report more than one change.
  QVERIFY(told.count() >= 9);
}

void TestZarnikEditDoc::save_keepsByteOrderMark()
{
  const QString path = m_dir.filePath(QStringLiteral("bom.js"));
  const QByteArray bytes("\xef\xbb\xbfvar a = 1;\n");
  QVERIFY(!ZarnikTest::writeFile(path, bytes).isEmpty());
  Doc d(path);
  QVERIFY(d.waitLoaded());
  QCOMPARE(d.doc->encoding().displayName(), QStringLiteral("UTF-8 BOM"));
  // Saved without an edit, so any difference from the original bytes would come from reading and
  // writing alone.
  QVERIFY(finished([&](auto done) { d.doc->DoFileSave(done); }));
  QCOMPARE(readFile(path), bytes);
  // The mark is not text: typed at the very start, a character goes after it.
  QCOMPARE(d.text(), QStringLiteral("var a = 1;\n"));
  d.editor()->GoToLine(1, 0);
  d.editor()->InsertAtCursor(QStringLiteral("X"));
  QTRY_COMPARE_WITH_TIMEOUT(d.text(), QStringLiteral("Xvar a = 1;\n"), 10000);
  QVERIFY(finished([&](auto done) { d.doc->DoFileSave(done); }));
  QCOMPARE(readFile(path), QByteArray("\xef\xbb\xbfXvar a = 1;\n"));

  // A text without a mark gets none.
  const QString plain = m_dir.filePath(QStringLiteral("plain.js"));
  QVERIFY(!ZarnikTest::writeFile(plain, "var b;\n").isEmpty());
  Doc p(plain);
  QVERIFY(p.waitLoaded());
  QVERIFY(finished([&](auto done) { p.doc->DoFileSave(done); }));
  QCOMPARE(readFile(plain), QByteArray("var b;\n"));
}

void TestZarnikEditDoc::saveAs_newDocument_takesNameAndLanguage()
{
  Doc d(QString(), QStringLiteral("Source4"));
  QVERIFY(d.waitLoaded());
  d.editor()->AppendText(QStringLiteral("print('hi')\n"));
  QTRY_VERIFY_WITH_TIMEOUT(d.editor()->CanUndo(), 10000);

  QSignalSpy saved(d.doc.get(), &CZarnikEditDoc::documentSaved);
  // The extension matters: after the save the editor picks its language from the new name, here
  // Python for .py.
  m_promptAnswer = m_dir.filePath(QStringLiteral("tool.py"));
  // Save on a document without a path asks for a name, proposing the title.
  QVERIFY(finished([&](auto done) { d.doc->DoFileSave(done); }));
  QCOMPARE(m_promptCaptions, QStringList{QStringLiteral("Save As")});
  QCOMPARE(m_promptProposals, QStringList{QStringLiteral("Source4")});
  QCOMPARE(readFile(m_promptAnswer), QByteArray("print('hi')\n"));
  QCOMPARE(d.doc->pathName(), m_promptAnswer);
  QCOMPARE(d.doc->title(), QStringLiteral("tool.py"));
  // Sent once for a save that gives the document its name. A copy sends none, as the test of
  // saving a copy checks.
  QCOMPARE(saved.count(), 1);
  QTRY_COMPARE_WITH_TIMEOUT(d.editor()->GetLanguageName(), QStringLiteral("Python"), 10000);
  QCOMPARE(d.editor()->GetFilePath(), m_promptAnswer);
}

void TestZarnikEditDoc::saveCopyAs_keepsPathAndTitle_retargetsEditor()
{
  const QString path = m_dir.filePath(QStringLiteral("notes.txt"));
  QVERIFY(!ZarnikTest::writeFile(path, "function f() {}\n").isEmpty());
  Doc d(path);
  QVERIFY(d.waitLoaded());
  QCOMPARE(d.editor()->GetLanguageName(), QStringLiteral("Text"));

  QSignalSpy saved(d.doc.get(), &CZarnikEditDoc::documentSaved);
  m_promptAnswer = m_dir.filePath(QStringLiteral("copy.js"));
  // Run as a command, which gives no callback for the end of the save. The prompt has been
  // answered by the time this returns, but the written file has to be waited for.
  QVERIFY(d.view->OnCommand(CommandId::SaveCopyAs));
  QCOMPARE(m_promptCaptions, QStringList{QStringLiteral("Save Copy As")});
  // A document with a path proposes the full path, where one without a path proposes its title.
  QCOMPARE(m_promptProposals, QStringList{QFileInfo(path).absoluteFilePath()});
  QTRY_COMPARE_WITH_TIMEOUT(readFile(m_promptAnswer), QByteArray("function f() {}\n"), 10000);
  QCOMPARE(d.doc->pathName(), QFileInfo(path).absoluteFilePath());
  QCOMPARE(d.doc->title(), QStringLiteral("notes.txt"));
  QCOMPARE(saved.count(), 0);
  // Only the editor follows the copy, taking over its path and, from the .js extension, its
  // language. The document keeps pointing at notes.txt, so the two paths differ from here on.
  QCOMPARE(d.editor()->GetFilePath(), m_promptAnswer);
  QTRY_COMPARE_WITH_TIMEOUT(d.editor()->GetLanguageName(), QStringLiteral("JavaScript"), 10000);
}

void TestZarnikEditDoc::saveAs_cancelled_changesNothing()
{
  const QString path = m_dir.filePath(QStringLiteral("keep.txt"));
  QVERIFY(!ZarnikTest::writeFile(path, "keep").isEmpty());
  Doc d(path);
  QVERIFY(d.waitLoaded());
  m_promptAnswer.clear();
  // finished() gives false for a cancelled save just as for a failed one, so the checks below
  // establish that nothing was touched.
  QVERIFY(!finished([&](auto done) { d.doc->SaveAs(done); }));
  QCOMPARE(m_promptCaptions.size(), 1);
  QCOMPARE(d.doc->pathName(), QFileInfo(path).absoluteFilePath());
  // Other tests leave files in the shared folder, so only names containing "keep" are compared. A
  // temporary or second file made from this name would show up here.
  QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files).filter(QStringLiteral("keep")),
           QStringList{QStringLiteral("keep.txt")});
}

void TestZarnikEditDoc::saveFailure_keepsOriginalFile_data()
{
  QTest::addColumn<QString>("kind");
  QTest::newRow("save as into a missing folder") << QStringLiteral("missing");
  QTest::newRow("save as onto a folder") << QStringLiteral("folder");
}

void TestZarnikEditDoc::saveFailure_keepsOriginalFile()
{
  QFETCH(QString, kind);
  // A folder of its own, because the last check compares the complete file listing and would trip
  // over files of other tests.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("orig.txt"));
  const QByteArray original("original text\n");
  QVERIFY(!ZarnikTest::writeFile(path, original).isEmpty());
  Doc d(path);
  QVERIFY(d.waitLoaded());
  d.editor()->AppendText(QStringLiteral("more"));
  QTRY_VERIFY_WITH_TIMEOUT(d.editor()->CanUndo(), 10000);

  if (kind == QLatin1String("missing")) {
    m_promptAnswer = dir.filePath(QStringLiteral("no/such/folder/x.txt"));
    QVERIFY(!finished([&](auto done) { d.doc->SaveAs(done); }));
    // The missing folders are not created on the way, and no file appears under the chosen name.
    QVERIFY(!QFileInfo::exists(m_promptAnswer));
  } else {
    m_promptAnswer = dir.filePath(QStringLiteral("sub"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QVERIFY(!finished([&](auto done) { d.doc->SaveAs(done); }));
    // A name that was there before the save is never removed.
    QVERIFY(QFileInfo(m_promptAnswer).isDir());
  }
  QCOMPARE(readFile(path), original);
  QCOMPARE(d.doc->pathName(), QFileInfo(path).absoluteFilePath());
  QCOMPARE(d.doc->title(), QStringLiteral("orig.txt"));
  // Shows that no temporary or partly written file stays behind. QDir::Files leaves directories
  // out, so the "sub" folder of the second row does not count.
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("orig.txt")});
}

void TestZarnikEditDoc::save_beforePageLoaded_waitsForItAndKeepsFile()
{
  const QString path = m_dir.filePath(QStringLiteral("early.txt"));
  QVERIFY(!ZarnikTest::writeFile(path, "precious").isEmpty());
  Doc d(path);
  // Guards the premise of the test: nothing before this line may wait for the page, or the save
  // would no longer be an early one.
  QVERIFY(!d.editor()->isLoaded());
  // The page cannot give the text yet: the save waits for it, and never
  // writes an empty text over the file.
  QVERIFY(finished([&](auto done) { d.doc->DoFileSave(done); }));
  // The save finished only after the page had loaded, so the text it wrote came from a page that
  // already held the file.
  QVERIFY(d.editor()->isLoaded());
  QCOMPARE(readFile(path), QByteArray("precious"));
}

void TestZarnikEditDoc::saveFailure_toldWithReason_keepsFileAndFlag_data()
{
  QTest::addColumn<QString>("kind");
  QTest::newRow("save as into a read-only file system") << QStringLiteral("read-only");
  QTest::newRow("save onto a full file system") << QStringLiteral("full");
  QTest::newRow("page does not give its text") << QStringLiteral("broken page");
}

void TestZarnikEditDoc::saveFailure_toldWithReason_keepsFileAndFlag()
{
  QFETCH(QString, kind);
  ZarnikTest::ScratchMount mount(64);
  // Two of the rows need a mounted file system, which is not available everywhere, so they are
  // skipped with the reason. The broken page row runs without one.
  if (kind != QLatin1String("broken page") && !mount.isMounted())
    QSKIP(qPrintable(mount.why()));
  // For a full file system the original itself has to lie on the small mount, since a plain save
  // writes back to its own path. The other rows keep it in the shared folder, with the kind in the
  // name so that they do not share a file.
  const QString path = kind == QLatin1String("full") ? mount.filePath(QStringLiteral("orig.txt"))
                                                      : m_dir.filePath(QStringLiteral("orig-") + kind + QStringLiteral(".txt"));
  const QByteArray original("original text\n");
  QVERIFY(!ZarnikTest::writeFile(path, original).isEmpty());
  Doc d(path);
  QVERIFY(d.waitLoaded());
  // More than the full file system can take.
  d.editor()->AppendText(kind == QLatin1String("full") ? QString(100 * 1024, QLatin1Char('x')) : QStringLiteral("more"));
  QTRY_VERIFY_WITH_TIMEOUT(d.doc->isModified(), 10000);

  // Starts as true, so the check for failure below passes only if a save really ran and reported
  // false.
  bool saved = true;
  QString target = path;
  if (kind == QLatin1String("read-only")) {
    // The original lies outside the mount, so only the target of the save as is affected. The
    // message must then name the new path and not the document's own.
    QVERIFY(mount.makeReadOnly());
    target = m_promptAnswer = mount.filePath(QStringLiteral("new.txt"));
    saved = finished([&](auto done) { d.doc->SaveAs(done); });
    QVERIFY(!QFileInfo::exists(target));
  } else if (kind == QLatin1String("full")) {
    saved = finished([&](auto done) { d.doc->DoFileSave(done); });
    // The attempt that ran out of space leaves no partial file next to the original.
    QCOMPARE(QDir(mount.path()).entryList(QDir::Files), QStringList{QStringLiteral("orig.txt")});
  } else {
    // Replaces the page's function that hands over the text by one that throws, after the edit has
    // already been reported. The final 1 makes the script end in a plain number instead of a
    // function.
    ZarnikTest::evalIn(d.editor(), QStringLiteral("window.zarnikSnapshot = function () { throw new Error('broken'); }; 1"));
    saved = finished([&](auto done) { d.doc->DoFileSave(done); });
  }
  QVERIFY(!saved);
  QCOMPARE(m_messages.size(), 1);
  const QString told = m_messages.first();
  QVERIFY2(told.startsWith(QStringLiteral("The file ") + target + QStringLiteral(" could not be saved.\n")),
           qPrintable(told));
  // The fixed sentence ends in a line break and the reason follows it. Its wording depends on the
  // system, so only its presence is checked, by length.
  QVERIFY2(told.size() > (QStringLiteral("The file ") + target + QStringLiteral(" could not be saved.\n")).size(),
           qPrintable(told)); // with the reason
  QCOMPARE(readFile(path), original);
  QVERIFY(d.doc->isModified());
  QCOMPARE(d.doc->pathName(), QFileInfo(path).absoluteFilePath());
  // After each kind of failure the page still has to answer, so the user can go on editing and try
  // again.
  QTRY_VERIFY_WITH_TIMEOUT(d.editor()->isResponsive(), 10000);
}

void TestZarnikEditDoc::saveModified_answers_data()
{
  QTest::addColumn<int>("answer");
  QTest::addColumn<bool>("mayClose");
  QTest::addColumn<QByteArray>("onDisk");
  QTest::newRow("yes saves") << int(CZarnikEditDoc::AnswerYes) << true << QByteArray("abc!");
  // "No" lets the document close just as "yes" does, and only the file tells them apart: it stays
  // "abc" instead of becoming "abc!".
  QTest::newRow("no discards") << int(CZarnikEditDoc::AnswerNo) << true << QByteArray("abc");
  QTest::newRow("cancel keeps open") << int(CZarnikEditDoc::AnswerCancel) << false
                                     << QByteArray("abc");
}

void TestZarnikEditDoc::saveModified_answers()
{
  QFETCH(int, answer);
  QFETCH(bool, mayClose);
  QFETCH(QByteArray, onDisk);
  const QString path = m_dir.filePath(QStringLiteral("ask.txt"));
  QVERIFY(!ZarnikTest::writeFile(path, "abc").isEmpty());
  Doc d(path);
  QVERIFY(d.waitLoaded());
  // Not modified: no question.
  QVERIFY(finished([&](auto done) { d.doc->SaveModified(done); }));
  QVERIFY(m_questions.isEmpty());

  d.editor()->AppendText(QStringLiteral("!"));
  QTRY_VERIFY_WITH_TIMEOUT(d.view->commandEnabled(CommandId::Undo), 10000);
  // Queued only after the unmodified check above. Had that call asked a question, it would have
  // been recorded and answered Cancel rather than using up this answer.
  m_answers << CZarnikEditDoc::SaveAnswer(answer);
  QCOMPARE(finished([&](auto done) { d.doc->SaveModified(done); }), mayClose);
  QCOMPARE(m_questions,
           QStringList{QStringLiteral("Save changes to %1?").arg(QFileInfo(path).absoluteFilePath())});
  QCOMPARE(readFile(path), onDisk);
}

void TestZarnikEditDoc::saveAll_asksEveryDocumentEvenAfterCancel()
{
  const QString a = m_dir.filePath(QStringLiteral("all-a.txt"));
  const QString b = m_dir.filePath(QStringLiteral("all-b.txt"));
  const QString c = m_dir.filePath(QStringLiteral("all-c.txt"));
  QVERIFY(!ZarnikTest::writeFile(a, "a").isEmpty() && !ZarnikTest::writeFile(b, "b").isEmpty() && !ZarnikTest::writeFile(c, "c").isEmpty());
  Doc da(a), db(b), dc(c);
  QVERIFY(da.waitLoaded() && db.waitLoaded() && dc.waitLoaded());
  da.editor()->AppendText(QStringLiteral("1"));
  db.editor()->AppendText(QStringLiteral("2"));
  QTRY_VERIFY_WITH_TIMEOUT(da.view->commandEnabled(CommandId::Undo), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(db.view->commandEnabled(CommandId::Undo), 10000);

  // Answers are taken in document order: Cancel goes to the first and Yes to the second. The
  // Cancel makes the overall result false, yet the second is still asked and written as "b2".
  m_answers << CZarnikEditDoc::AnswerCancel << CZarnikEditDoc::AnswerYes;
  QVERIFY(!finished([&](auto done) { CZarnikEditDoc::SaveAll({da.doc.get(), db.doc.get(), dc.doc.get()}, done); }));
  QCOMPARE(m_questions.size(), 2); // the unmodified third is skipped
  QCOMPARE(readFile(a), QByteArray("a"));
  QCOMPARE(readFile(b), QByteArray("b2"));
  QCOMPARE(readFile(c), QByteArray("c"));
}

void TestZarnikEditDoc::reloadFromDisk_replacesTextAndMarksItLoaded()
{
  const QString path = m_dir.filePath(QStringLiteral("reload.txt"));
  QVERIFY(!ZarnikTest::writeFile(path, "before").isEmpty());
  Doc d(path);
  QVERIFY(d.waitLoaded());
  // Changed behind the document's back and with CR LF, while the page keeps lines apart with a
  // bare LF. That is why the text expected below has no CR.
  QVERIFY(!ZarnikTest::writeFile(path, "after\r\nline").isEmpty());
  d.doc->ReloadFromDisk();
  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(d.editor()), QStringLiteral("after\nline"), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(d.view->commandEnabled(CommandId::Undo), 10000);
  // The text is the file's: not modified, though the reload can be undone.
  QTRY_VERIFY_WITH_TIMEOUT(!d.doc->isModified(), 10000);
  // Undo brings "before" back, which is no longer what the file holds. The reload has moved the
  // saved position to the new text, so the flag is set.
  d.editor()->Undo();
  QTRY_VERIFY_WITH_TIMEOUT(d.doc->isModified(), 10000);
}

void TestZarnikEditDoc::fileMonitorHooks_watchOnOpenAndIgnoreBeforeWrite()
{
  QStringList events;
  // The four callbacks are, in order, watch, ignore, cancel and written. Each notes its own name
  // with the file's, so one list shows both which were called and in what order.
  EditorTest::testServices().monitor = {
    [&events](const QString &p) { events << QStringLiteral("watch ") + QFileInfo(p).fileName(); },
    [&events](const QString &p) { events << QStringLiteral("ignore ") + QFileInfo(p).fileName(); },
    [&events](const QString &p) { events << QStringLiteral("cancel ") + QFileInfo(p).fileName(); },
    [&events](const QString &p) { events << QStringLiteral("written ") + QFileInfo(p).fileName(); }};
  const QString path = m_dir.filePath(QStringLiteral("watched.txt"));
  QVERIFY(!ZarnikTest::writeFile(path, "w").isEmpty());
  {
    // The inner block destroys the document while the callbacks are still installed, so anything
    // reported on closing would land in the list as well.
    Doc d(path);
    QVERIFY(d.waitLoaded());
    QVERIFY(finished([&](auto done) { d.doc->DoFileSave(done); }));
  }
  // The callbacks refer to the local list, so they are taken out before it goes out of scope, and
  // before a comparison that returns early when it fails.
  EditorTest::testServices().monitor = {};
  QCOMPARE(events, (QStringList{QStringLiteral("watch watched.txt"), QStringLiteral("ignore watched.txt"),
                                QStringLiteral("written watched.txt")}));
}

void TestZarnikEditDoc::save_keepsBytesAndEncoding_data()
{
  QTest::addColumn<QByteArray>("bytes");
  // Empty stands for "the same as bytes"; the test fills it in.
  QTest::addColumn<QByteArray>("saved"); // after a save without edits
  QTest::addColumn<QByteArray>("typed"); // what one "x" typed at the end adds
  QTest::newRow("latin-1") << QByteArray("caf\xe9 na\xefve r\xe9sum\xe9\n") << QByteArray() << QByteArray("x");
  QTest::newRow("windows-1252 curly quotes") << QByteArray("\x93quoted\x94 and \x91single\x92 \x85\n") << QByteArray()
                                             << QByteArray("x");
  // The literal is split before the "e" because a C++ hex escape takes in every hex digit that
  // follows: \x83e would be read as one number too large for a char.
  QTest::newRow("shift-jis") << QByteArray("\x93\xfa\x96{\x8c\xea\x82\xcc\x83" "e\x83L\x83X\x83g\n") << QByteArray()
                             << QByteArray("x");
  // The length is given because a QByteArray made from a plain literal ends at the first zero
  // byte. Each character takes two bytes here, so the typed "x" adds two as well and the file
  // grows from 8 bytes to 10.
  QTest::newRow("utf-16le with bom") << QByteArray("\xff\xfe" "a\0\xe9\0\n\0", 8) << QByteArray() << QByteArray("x\0", 2);
  QTest::newRow("utf-8 with bom") << QByteArray("\xef\xbb\xbf" "caf\xc3\xa9\n") << QByteArray() << QByteArray("x");
  // Valid two-byte characters stand next to bytes that UTF-8 does not allow, so both kinds have to
  // survive in one file.
  QTest::newRow("utf-8 with invalid bytes") << QByteArray("caf\xc3\xa9 \xff\xfe cr\xc3\xa8me \xe9t\xe9\n") << QByteArray()
                                            << QByteArray("x");
  QTest::newRow("nul byte") << QByteArray("a\0b\n", 4) << QByteArray() << QByteArray("x");
  QTest::newRow("cr lf") << QByteArray("one\r\ntwo \xe9t\xe9\r\n") << QByteArray() << QByteArray("x");
  QTest::newRow("cr") << QByteArray("one\rtwo\r") << QByteArray() << QByteArray("x");
}

void TestZarnikEditDoc::save_keepsBytesAndEncoding()
{
  QFETCH(QByteArray, bytes);
  QFETCH(QByteArray, saved);
  QFETCH(QByteArray, typed);
  if (saved.isEmpty())
    saved = bytes;
  QTemporaryDir dir;
  const QString path = ZarnikTest::writeFile(dir, QStringLiteral("bytes.txt"), bytes);
  Doc d(path);
  QVERIFY(d.waitLoaded());
  // The display name also tells UTF-8 with the mark from UTF-8 without it, so losing the mark
  // would show in the comparison at the end.
  const QString encoding = d.doc->encoding().displayName();
  QVERIFY(finished([&](auto done) { d.doc->DoFileSave(done); }));
  QCOMPARE(readFile(path), saved);

  d.editor()->AppendText(QStringLiteral("x"));
  QTRY_VERIFY_WITH_TIMEOUT(d.doc->isModified(), 10000);
  QVERIFY(finished([&](auto done) { d.doc->DoFileSave(done); }));
  // Only the new character is added at the end. The bytes before it stay as they were, even where
  // they are not valid in the encoding.
  QCOMPARE(readFile(path), saved + typed);
  QCOMPARE(d.doc->encoding().displayName(), encoding);
  // None of these files may raise a question or an error, neither on opening nor on the two saves.
  QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'|')));
}

void TestZarnikEditDoc::save_characterTheEncodingLacks_offersUtf8_data()
{
  QTest::addColumn<int>("answer");
  QTest::newRow("save as utf-8") << int(AppMessageOk);
  QTest::newRow("cancel") << int(AppMessageCancel);
}

void TestZarnikEditDoc::save_characterTheEncodingLacks_offersUtf8()
{
  QFETCH(int, answer);
  QTemporaryDir dir;
  const QByteArray latin1("<?php\n// Fran\xe7ois \xe0 la plage\n");
  const QString path = ZarnikTest::writeFile(dir, QStringLiteral("prix.php"), latin1);
  Doc d(path);
  QVERIFY(d.waitLoaded());
  QCOMPARE(d.doc->encoding().name, QStringLiteral("ISO-8859-1"));
  d.editor()->AppendText(QStringLiteral("$prix = '5 \u20ac';"));
  QTRY_VERIFY_WITH_TIMEOUT(d.doc->isModified(), 10000);
  m_messageAnswer = AppMessageResult(answer);
  const bool saved = finished([&](auto done) { d.doc->DoFileSave(done); });
  // Put back before the checks, since each of them may leave the function.
  m_messageAnswer = AppMessageOk;
  QCOMPARE(m_messages.size(), 1); // the offer, and nothing after a cancel
  QVERIFY2(m_messages.first().contains(QStringLiteral("ISO-8859-1")) && m_messages.first().contains(QStringLiteral("\u20ac"))
             && m_messages.first().contains(QStringLiteral("line 3")) && m_messages.first().endsWith(QStringLiteral("Save as UTF-8?")),
           qPrintable(m_messages.first()));
  if (answer == AppMessageOk) {
    QVERIFY(saved);
    // Accepting converts the whole file and not just the new line: the single byte \xe7 of the
    // original becomes the two bytes \xc3\xa7.
    QCOMPARE(readFile(path), QString::fromLatin1(latin1).toUtf8() + QStringLiteral("$prix = '5 \u20ac';").toUtf8());
    QCOMPARE(d.doc->encoding().name, QStringLiteral("UTF-8"));
  } else {
    QVERIFY(!saved);
    QCOMPARE(readFile(path), latin1); // never a "?" on disk
    QCOMPARE(d.doc->encoding().name, QStringLiteral("ISO-8859-1"));
  }
}

void TestZarnikEditDoc::save_readOnlyFile_saysSoAndOffersSaveAs_data()
{
  QTest::addColumn<bool>("readOnlyMount");
  QTest::newRow("read-only file system") << true;
  // Whoever runs the program, root included.
  QTest::newRow("no write permission") << false;
}

void TestZarnikEditDoc::save_readOnlyFile_saysSoAndOffersSaveAs()
{
  QFETCH(bool, readOnlyMount);
  // Optional, so that the row about permissions makes no mount at all and also runs where mounting
  // is not possible.
  std::optional<ZarnikTest::ScratchMount> mount;
  QTemporaryDir plain;
  if (readOnlyMount && !mount.emplace(64).isMounted())
    QSKIP(qPrintable(mount->why()));
  const QString path = (readOnlyMount ? mount->path() : plain.path()) + QStringLiteral("/locked.txt");
  // Written first and locked afterwards: once the mount is read-only or the permission is gone,
  // the test could not create the file itself.
  QVERIFY(!ZarnikTest::writeFile(path, "locked\n").isEmpty());
  if (readOnlyMount)
    QVERIFY(mount->makeReadOnly());
  else
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
  Doc d(path);
  QVERIFY(d.waitLoaded());
  d.editor()->AppendText(QStringLiteral("more"));
  QTRY_VERIFY_WITH_TIMEOUT(d.doc->isModified(), 10000);
  // Lies in the shared, writable folder. The default answer OK to the read-only message leads on
  // to the Save As prompt, which returns this path.
  m_promptAnswer = m_dir.filePath(QStringLiteral("unlocked.txt"));
  QVERIFY(finished([&](auto done) { d.doc->DoFileSave(done); }));
  QCOMPARE(m_messages, QStringList{QStringLiteral("The file ") + path + QStringLiteral(" is read-only.\nSave it under another name?")});
  QCOMPARE(m_promptCaptions, QStringList{QStringLiteral("Save As")});
  QCOMPARE(readFile(m_promptAnswer), QByteArray("locked\nmore"));
  QCOMPARE(readFile(path), QByteArray("locked\n"));
  // The document moves to the new name, as after a Save As chosen by hand, while the locked file
  // keeps its text.
  QCOMPARE(d.doc->pathName(), m_promptAnswer);
}

void TestZarnikEditDoc::open_nonTextFile_asksAndIsNotSavedUntouched()
{
  QTemporaryDir dir;
  // The second part begins with zero bytes, so its length is passed explicitly; otherwise it would
  // come out empty.
  const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489")
                         + QByteArray("\0\0\0\x0dIDAT", 8);
  const QString image = ZarnikTest::writeFile(dir, QStringLiteral("picture.png"), png);
  {
    // Declined: nothing opens, and nothing more is said.
    m_messageAnswer = AppMessageCancel;
    Doc d(image);
    QVERIFY(!d.opened);
    QVERIFY(d.doc->openDeclined());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains(QStringLiteral("image/png")), qPrintable(m_messages.first()));
  }
  m_messageAnswer = AppMessageOk;
  m_messages.clear();
  Doc d(image);
  QVERIFY(d.opened);
  QVERIFY(d.doc->isBinary());
  QVERIFY(d.waitLoaded());
  QVERIFY(!finished([&](auto done) { d.doc->DoFileSave(done); }));
  // One message is the question on opening, the other the refusal to save. The save is refused
  // because nothing was typed, and the file keeps its exact bytes.
  QCOMPARE(m_messages.size(), 2);
  QVERIFY2(m_messages.last().contains(QStringLiteral("nothing has been typed")), qPrintable(m_messages.last()));
  QCOMPARE(readFile(image), png);

  // Text holding a NUL byte is not asked about.
  m_messages.clear();
  // A zero byte alone does not make a file binary: this one opens without a question and
  // isBinary() stays false.
  const QString text = ZarnikTest::writeFile(dir, QStringLiteral("nul.txt"), QByteArray("a\0b\n", 4));
  Doc t(text);
  QVERIFY(t.opened);
  QVERIFY(!t.doc->isBinary());
  QVERIFY(m_messages.isEmpty());
  QVERIFY(t.waitLoaded());
}

void TestZarnikEditDoc::encodingCommands_reopenAndSaveInAnother()
{
  QTemporaryDir dir;
  const QString path = ZarnikTest::writeFile(dir, QStringLiteral("cyrillic.txt"), QByteArray("\xf0\xd2\xc9\xd7\xc5\xd4\n"));
  Doc d(path);
  QVERIFY(d.waitLoaded());
  CommandRegistry registry;
  CZarnikEditView *view = d.view.get();
  CZarnikEditView::installCommands(registry, [view] { return view; });
  QStringList captions;
  QString wanted;
  // Plays the encoding dialog: it notes the caption and returns the position of the wanted name in
  // the list it was offered. Each step below only has to set wanted before it runs a command.
  EditorTest::testServices().encodingPrompt = [&](QWidget *, const QString &caption, const QStringList &choices, int) {
    captions << caption;
    return int(choices.indexOf(wanted));
  };

  wanted = QStringLiteral("KOI8-R");
  QVERIFY(registry.run(CommandId::ReopenWithEncoding));
  // The same bytes read as KOI8-R give this Russian word. Reopening changes how the file is read
  // and not the file itself.
  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(d.editor()), QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442\n"), 10000);
  QCOMPARE(d.doc->encoding().name, QStringLiteral("KOI8-R"));
  // An unmodified document stays unmodified: it counts as just opened.
  QTRY_VERIFY_WITH_TIMEOUT(!d.doc->isModified(), 10000);

  wanted = QStringLiteral("UTF-8");
  QVERIFY(registry.run(CommandId::SaveWithEncoding));
  // The command gives no callback, so the file is polled until the converted bytes are there. The
  // text stays the same, and only its encoding on disk changes.
  QTRY_COMPARE_WITH_TIMEOUT(readFile(path), QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442\n").toUtf8(), 10000);
  QCOMPARE(d.doc->encoding().name, QStringLiteral("UTF-8"));
  QCOMPARE(captions, (QStringList{QStringLiteral("Reopen with Encoding"), QStringLiteral("Save with Encoding")}));

  // UTF-8 with the mark and without, the document's own one preselected.
  int offered = -1;
  EditorTest::testServices().encodingPrompt = [&](QWidget *, const QString &, const QStringList &choices,
                                                  int current) {
    offered = current;
    return int(choices.indexOf(wanted));
  };
  wanted = QStringLiteral("UTF-8 BOM");
  QVERIFY(registry.run(CommandId::SaveWithEncoding));
  QTRY_COMPARE_WITH_TIMEOUT(readFile(path), QByteArray("\xef\xbb\xbf") + QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442\n").toUtf8(), 10000);
  QCOMPARE(d.doc->encoding().displayName(), QStringLiteral("UTF-8 BOM"));
  wanted = QStringLiteral("UTF-8");
  QVERIFY(registry.run(CommandId::SaveWithEncoding));
  QTRY_COMPARE_WITH_TIMEOUT(readFile(path), QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442\n").toUtf8(), 10000);
  // offered holds the value from the latest prompt, when the document was still UTF-8 BOM. In the
  // list that entry comes directly after plain UTF-8, hence the + 1.
  QCOMPARE(offered, int(ChoosableEncodings().indexOf(*EncodingByName(QStringLiteral("UTF-8")))) + 1);

  // UTF-8 chosen again for UTF-8 with invalid bytes keeps those bytes.
  const QByteArray mostly("\xc3\xa9t\xe9\n");
  const QString mostlyPath = ZarnikTest::writeFile(dir, QStringLiteral("mostly.txt"), mostly);
  Doc m(mostlyPath);
  QVERIFY(m.waitLoaded());
  QVERIFY(m.doc->encoding().rawBytes);
  QVERIFY(finished([&](auto done) { m.doc->SaveWithEncoding(*EncodingByName(QStringLiteral("UTF-8")), done); }));
  QCOMPARE(readFile(mostlyPath), mostly);
  // The callback refers to locals of this test, so it is removed before they go.
  EditorTest::testServices().encodingPrompt = {};
}

// A file that was not read exactly (UTF-8 with invalid bytes that also holds
// the characters they are shown as, found or reopened as UTF-8) shows a bar over
// its editor, and every save asks before writing: Cancel keeps the file's
// bytes, a copy keeps the question for the file itself, OK writes and the
// bar and the question go.
void TestZarnikEditDoc::inexactRead_barAndQuestionBeforeEverySave_data()
{
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("reopenAs"); // empty: as opened
  QTest::addColumn<QString>("encoding");
  // U+EF80 is the character an invalid byte 0x80 is shown as.
  QTest::newRow("utf-8, invalid byte, marker character") << QByteArray("\xbbi\xee\xbe\x80\n") << QString() << "UTF-8";
  // This row opens exactly at first, because the bytes are not taken for UTF-8. Only reopening
  // them as UTF-8 makes the reading inexact.
  QTest::newRow("reopened as utf-8") << QByteArray("caf\xe9 cr\xe8me \xee\xbe\x80\n") << "UTF-8" << "UTF-8";
  // Two byte pairs stand for the same character here, so the text alone cannot tell which one the
  // file had, and saving writes the other pair.
  QTest::newRow("reopened as shift_jis, twin mapping") << QByteArray("\xed\xc4\n") << "Shift_JIS" << "Shift_JIS";
}

void TestZarnikEditDoc::inexactRead_barAndQuestionBeforeEverySave()
{
  QFETCH(QByteArray, bytes);
  QFETCH(QString, reopenAs);
  QFETCH(QString, encoding);
  QTemporaryDir dir;
  const QString path = ZarnikTest::writeFile(dir, QStringLiteral("inexact.txt"), bytes);
  Doc d(path);
  QVERIFY(d.waitLoaded());
  if (!reopenAs.isEmpty()) {
    // Before reopening, the file reads exactly and shows no bar, so the bar found later comes from
    // the chosen encoding.
    QVERIFY(d.editor()->decodeExact());
    QVERIFY(!d.view->findChild<CNoticeBar *>(QStringLiteral("InexactReadBar")));
    EditorTest::testServices().encodingPrompt = [&](QWidget *, const QString &, const QStringList &choices, int) {
      return int(choices.indexOf(reopenAs));
    };
    // The prompt refers to a local value. The guard removes it at the end of this block, also when
    // the QVERIFY below fails and returns early.
    const auto prompt = qScopeGuard([] { EditorTest::testServices().encodingPrompt = {}; });
    QVERIFY(d.doc->ReopenWithEncoding(*d.doc->promptEncoding(QStringLiteral("Reopen with Encoding"))));
  }
  QTRY_VERIFY_WITH_TIMEOUT(!d.editor()->decodeExact(), 10000);
  QCOMPARE(d.doc->encoding().name, encoding);
  const CNoticeBar *bar = d.view->findChild<CNoticeBar *>(QStringLiteral("InexactReadBar"));
  QVERIFY(bar);
  QVERIFY2(bar->text().contains(QStringLiteral("not exactly ") + encoding), qPrintable(bar->text()));
  const QString question = QStringLiteral("The file ") + path + QStringLiteral(" is not exactly ") + encoding
                           + QStringLiteral(": saving it will change bytes that were not edited.\nSave anyway?");

  // Ctrl+S with nothing typed, answered Cancel.
  m_messageAnswer = AppMessageCancel;
  QVERIFY(!finished([&](auto done) { d.doc->DoFileSave(done); }));
  QCOMPARE(m_messages, QStringList{question});
  QCOMPARE(readFile(path), bytes);

  m_messageAnswer = AppMessageOk;
  // A copy asks too, and leaves the file's own question.
  m_messages.clear();
  m_promptAnswer = dir.filePath(QStringLiteral("copy.txt"));
  QVERIFY(finished([&](auto done) { d.doc->SaveCopyAs(done); }));
  QCOMPARE(m_messages, QStringList{question});
  // The copy has been written, but the document still stands for the original file, whose bytes
  // differ from what a save would write. Its flag, and so its question, have to stay.
  QVERIFY(!d.editor()->decodeExact());
  QCOMPARE(readFile(path), bytes);

  m_messages.clear();
  QVERIFY(finished([&](auto done) { d.doc->DoFileSave(done); }));
  QCOMPARE(m_messages, QStringList{question});
  // The warning was true: the accepted save changed bytes although nothing was edited. From then
  // on the file is exactly what the text encodes to, so the flag clears and the last save asks
  // nothing.
  QVERIFY(readFile(path) != bytes);
  QVERIFY(d.editor()->decodeExact());
  QTRY_VERIFY_WITH_TIMEOUT(!d.view->findChild<CNoticeBar *>(QStringLiteral("InexactReadBar")), 5000);
  m_messages.clear();
  QVERIFY(finished([&](auto done) { d.doc->DoFileSave(done); }));
  QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'|')));
}

// A file that mixes line ends says so once, in a bar; the first save asks
// before writing every line in the main style: Cancel keeps the bytes, OK
// writes them and the bar goes.
void TestZarnikEditDoc::mixedLineEnds_barAndQuestionBeforeSave()
{
  QTemporaryDir dir;
  // Three lines end in CR LF and "three" ends in a bare LF. The majority decides the main style,
  // hence CR LF and the counts 3 and 1 in both messages.
  const QByteArray bytes("one\r\ntwo\r\nthree\nfour\r\n");
  const QString path = ZarnikTest::writeFile(dir, QStringLiteral("mixed.txt"), bytes);
  Doc d(path);
  QVERIFY(d.waitLoaded());
  // The page sees only LF, whatever the file had, so the text alone no longer shows the mix. The
  // style and the mixed flag are kept beside it.
  QCOMPARE(d.text(), QStringLiteral("one\ntwo\nthree\nfour\n"));
  QCOMPARE(d.editor()->lineEnd(), LineEnd::CrLf);
  QVERIFY(d.editor()->lineEndsMixed());
  const CNoticeBar *bar = d.view->findChild<CNoticeBar *>(QStringLiteral("MixedLineEndsBar"));
  QVERIFY(bar);
  QCOMPARE(bar->text(), QStringLiteral("This file mixes line ends (3 CRLF, 1 LF). Saving writes every line with CRLF; "
                                       "Edit > Line Endings chooses another."));
  const QString question = QStringLiteral("The file ") + path
                           + QStringLiteral(" mixes line ends (3 CRLF, 1 LF): saving it writes every line with CRLF.\n"
                                            "Save anyway?");
  m_messageAnswer = AppMessageCancel;
  QVERIFY(!finished([&](auto done) { d.doc->DoFileSave(done); }));
  QCOMPARE(m_messages, QStringList{question});
  QCOMPARE(readFile(path), bytes);

  m_messageAnswer = AppMessageOk;
  m_messages.clear();
  QVERIFY(finished([&](auto done) { d.doc->DoFileSave(done); }));
  QCOMPARE(m_messages, QStringList{question});
  // Only the line "three" gains a CR. All lines now end alike, so the mixed flag, the bar and the
  // question go together.
  QCOMPARE(readFile(path), QByteArray("one\r\ntwo\r\nthree\r\nfour\r\n"));
  QVERIFY(!d.editor()->lineEndsMixed());
  QTRY_VERIFY_WITH_TIMEOUT(!d.view->findChild<CNoticeBar *>(QStringLiteral("MixedLineEndsBar")), 5000);
  m_messages.clear();
  QVERIFY(finished([&](auto done) { d.doc->DoFileSave(done); }));
  QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'|')));
}

// A new document's lines end in LF, whatever a pasted text held.
void TestZarnikEditDoc::newDocument_savedWithLf()
{
  QTemporaryDir dir;
  Doc d(QString(), QStringLiteral("Source9"));
  QVERIFY(d.waitLoaded());
  QCOMPARE(d.editor()->lineEnd(), LineEnd::Lf);
  // Holds all three kinds of line end. Each counts as one break, CR LF included, so the file gets
  // three lines and no empty one in between.
  d.editor()->AppendText(QStringLiteral("a\r\nb\rc\n"));
  QTRY_VERIFY_WITH_TIMEOUT(d.editor()->CanUndo(), 10000);
  m_promptAnswer = dir.filePath(QStringLiteral("new.txt"));
  QVERIFY(finished([&](auto done) { d.doc->DoFileSave(done); }));
  QCOMPARE(readFile(m_promptAnswer), QByteArray("a\nb\nc\n"));
}

// Edit > Line Endings converts the document as a step of its undo history:
// it counts as modified, saves in the new style, and Undo and Redo take the
// style back and again, the text left as it is.
void TestZarnikEditDoc::lineEndings_convertedAsUndoableEdit()
{
  QTemporaryDir dir;
  const QString path = ZarnikTest::writeFile(dir, QStringLiteral("unix.txt"), "a\nb\n");
  Doc d(path);
  QVERIFY(d.waitLoaded());
  CZarnikEditView *view = d.view.get();
  QVERIFY(view->commandChecked(CommandId::LineEndingsLf));
  QVERIFY(!view->commandChecked(CommandId::LineEndingsCrLf));
  // Loading leaves nothing to undo, so the step that appears below can only be the conversion.
  QVERIFY(!d.editor()->CanUndo());

  QVERIFY(view->OnCommand(CommandId::LineEndingsCrLf));
  QCOMPARE(d.editor()->lineEnd(), LineEnd::CrLf);
  QVERIFY(view->commandChecked(CommandId::LineEndingsCrLf));
  // The style changes at once, but the undo step and the modified flag arrive from the page later,
  // so both are waited for before saving.
  QTRY_VERIFY_WITH_TIMEOUT(d.editor()->CanUndo() && d.doc->isModified(), 10000);
  QVERIFY(finished([&](auto done) { d.doc->DoFileSave(done); }));
  QCOMPARE(readFile(path), QByteArray("a\r\nb\r\n"));
  QTRY_VERIFY_WITH_TIMEOUT(!d.doc->isModified(), 10000);

  // Undone, the style is no longer the file's.
  QVERIFY(view->OnCommand(CommandId::Undo));
  QTRY_COMPARE_WITH_TIMEOUT(d.editor()->lineEnd(), LineEnd::Lf, 10000);
  // The conversion was the only step, so after Undo nothing is left to undo and one step can be
  // redone.
  QTRY_VERIFY_WITH_TIMEOUT(!d.editor()->CanUndo() && d.editor()->CanRedo(), 10000);
  // The save above put the mark at the CR LF state. Going back to LF leaves that position, so the
  // document is modified although its text is the same.
  QTRY_VERIFY_WITH_TIMEOUT(d.doc->isModified(), 10000);
  QCOMPARE(d.text(), QStringLiteral("a\nb\n"));
  QVERIFY(finished([&](auto done) { d.doc->DoFileSave(done); }));
  QCOMPARE(readFile(path), QByteArray("a\nb\n"));
  QTRY_VERIFY_WITH_TIMEOUT(!d.doc->isModified(), 10000);

  // Saving in the LF style kept the undo history, so the conversion can still be redone after it.
  QVERIFY(view->OnCommand(CommandId::Redo));
  QTRY_COMPARE_WITH_TIMEOUT(d.editor()->lineEnd(), LineEnd::CrLf, 10000);
  // Typing after the step is a step of its own: Undo takes the typing back
  // first, the style after.
  d.editor()->AppendText(QStringLiteral("c"));
  QTRY_COMPARE_WITH_TIMEOUT(d.text(), QStringLiteral("a\nb\nc"), 10000);
  QVERIFY(view->OnCommand(CommandId::Undo));
  QTRY_COMPARE_WITH_TIMEOUT(d.text(), QStringLiteral("a\nb\n"), 10000);
  // This Undo removed only the typed "c". The style stays CR LF until the next Undo reaches the
  // conversion step.
  QCOMPARE(d.editor()->lineEnd(), LineEnd::CrLf);
  QVERIFY(view->OnCommand(CommandId::Undo));
  QTRY_COMPARE_WITH_TIMEOUT(d.editor()->lineEnd(), LineEnd::Lf, 10000);
}

// The test class is declared in this .cpp, so the code that moc generates for its Q_OBJECT has to
// be included after it, at the end.
ZARNIK_TEST_MAIN(TestZarnikEditDoc)
#include "tst_zarnikeditdoc.moc"
