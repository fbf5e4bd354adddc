// ctest-labels: web
// The source document against the real editor page: ids, open, save, save
// as, save a copy as, failures, the close question and reload.
#include "common/scratchmount.h"
#include "common/testenv.h"

#include "core/commandids.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "ui/messagebox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>
#include <unistd.h>

namespace {

constexpr int kLoadTimeout = 30000;

QByteArray readFile(const QString &path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A document with its view, shown, as the template makes them.
struct Doc
{
  std::unique_ptr<CZarnikEditDoc> doc;
  std::unique_ptr<CZarnikEditView> view;

  explicit Doc(const QString &path, const QString &untitled = QStringLiteral("Source1"))
    : doc(new CZarnikEditDoc), view(new CZarnikEditView(doc.get()))
  {
    view->resize(800, 600);
    if (path.isEmpty())
      doc->setTitle(untitled);
    else
      opened = doc->OnOpenDocument(path);
    view->show();
  }
  ~Doc()
  {
    view.reset(); // the frame closes the view before the template drops the document
    doc.reset();
  }
  CCodeEditor *editor() const { return view->GetEditor(); }
  bool waitLoaded()
  {
    return ZarnikTest::waitFor([this] { return editor()->isLoaded(); }, kLoadTimeout);
  }
  bool opened = false;
};

} // namespace

class TestZarnikEditDoc : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void uniqueIds_countUpAndAreNeverReused();
  void open_missingFile_fails();
  void save_writesUtf8WithLfAndStaysModified();
  void save_keepsByteOrderMark();
  void saveAs_newDocument_takesNameAndLanguage();
  void saveCopyAs_keepsPathAndTitle_retargetsEditor();
  void saveAs_cancelled_changesNothing();
  void saveFailure_keepsOriginalFile_data();
  void saveFailure_keepsOriginalFile();
  void save_beforePageLoaded_refusesAndKeepsFile();
  void saveFailure_toldWithReason_keepsFileAndFlag_data();
  void saveFailure_toldWithReason_keepsFileAndFlag();
  void saveModified_answers_data();
  void saveModified_answers();
  void saveAll_asksEveryDocumentEvenAfterCancel();
  void reloadFromDisk_replacesTextAndStaysModified();
  void fileMonitorHooks_watchOnOpenAndIgnoreBeforeWrite();

private:
  // Saves and prints stand for what the user asked.
  CCodeEditor::UserAction m_userAction;
  QTemporaryDir m_dir;
  QString m_promptAnswer;
  QStringList m_promptCaptions;
  QStringList m_promptProposals;
  QList<CZarnikEditDoc::SaveAnswer> m_answers;
  QStringList m_questions;
  QStringList m_messages;
};

void TestZarnikEditDoc::initTestCase()
{
  QVERIFY(m_dir.isValid());
  SetAppMessageResponder([this](const QString &text) {
    m_messages << text;
    return 1;
  });
  CZarnikEditDoc::setSavePrompt([this](QWidget *, const QString &caption, const QString &proposal) {
    m_promptCaptions << caption;
    m_promptProposals << proposal;
    return m_promptAnswer;
  });
  CZarnikEditDoc::setSaveQuestion([this](QWidget *, const QString &text) {
    m_questions << text;
    return m_answers.isEmpty() ? CZarnikEditDoc::AnswerCancel : m_answers.takeFirst();
  });
}

void TestZarnikEditDoc::init()
{
  m_promptAnswer.clear();
  m_promptCaptions.clear();
  m_promptProposals.clear();
  m_answers.clear();
  m_questions.clear();
  m_messages.clear();
}

void TestZarnikEditDoc::uniqueIds_countUpAndAreNeverReused()
{
  // Counted from whatever came before in this process.
  auto first = std::make_unique<CZarnikEditDoc>();
  auto second = std::make_unique<CZarnikEditDoc>();
  const int base = first->GetUniqueDocId();
  QVERIFY(base >= 1);
  QCOMPARE(second->GetUniqueDocId(), base + 1);
  second.reset();
  CZarnikEditDoc third;
  QCOMPARE(third.GetUniqueDocId(), base + 2);
  QCOMPARE(CZarnikEditDoc::findByUniqueId(base + 2), &third);
  QCOMPARE(CZarnikEditDoc::findByUniqueId(base + 1), nullptr);
  QCOMPARE(CZarnikEditDoc::allDocuments(), (QList<CZarnikEditDoc *>{first.get(), &third}));
}

void TestZarnikEditDoc::open_missingFile_fails()
{
  Doc d(QString(), QStringLiteral("Source9"));
  QVERIFY(!d.doc->OnOpenDocument(m_dir.filePath(QStringLiteral("missing.txt"))));
  QVERIFY(d.doc->pathName().isEmpty());
  // Without a view there is nothing to show the file in.
  CZarnikEditDoc lonely;
  const QString path = m_dir.filePath(QStringLiteral("exists.txt"));
  QVERIFY(!ZarnikTest::writeFile(path, "x").isEmpty());
  QVERIFY(!lonely.OnOpenDocument(path));
}

void TestZarnikEditDoc::save_writesUtf8WithLfAndStaysModified()
{
  const QString path = m_dir.filePath(QStringLiteral("crlf.txt"));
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
  QTRY_VERIFY_WITH_TIMEOUT(d.view->commandEnabled(CommandId::Undo), 10000);
  QVERIFY(d.doc->isModified());

  QVERIFY(d.doc->DoFileSave());
  QVERIFY(m_promptCaptions.isEmpty());
  QCOMPARE(readFile(path), QByteArray("one\ntwo \xc3\xa9\nthree"));
  // Saving does not clear the flag: the edits can still be undone.
  QVERIFY(d.view->commandEnabled(CommandId::Undo));
  QVERIFY(d.doc->isModified());
}

void TestZarnikEditDoc::save_keepsByteOrderMark()
{
  const QString path = m_dir.filePath(QStringLiteral("bom.js"));
  const QByteArray bytes("\xef\xbb\xbfvar a = 1;\n");
  QVERIFY(!ZarnikTest::writeFile(path, bytes).isEmpty());
  Doc d(path);
  QVERIFY(d.waitLoaded());
  QCOMPARE(ZarnikTest::evalIn(d.editor(), QStringLiteral("editor.getValue().charCodeAt(0)")).toInt(), 0xFEFF);
  QVERIFY(d.doc->DoFileSave());
  QCOMPARE(readFile(path), bytes);

  // A text without a mark gets none.
  const QString plain = m_dir.filePath(QStringLiteral("plain.js"));
  QVERIFY(!ZarnikTest::writeFile(plain, "var b;\n").isEmpty());
  Doc p(plain);
  QVERIFY(p.waitLoaded());
  QVERIFY(p.doc->DoFileSave());
  QCOMPARE(readFile(plain), QByteArray("var b;\n"));
}

void TestZarnikEditDoc::saveAs_newDocument_takesNameAndLanguage()
{
  Doc d(QString(), QStringLiteral("Source4"));
  QVERIFY(d.waitLoaded());
  d.editor()->AppendText(QStringLiteral("print('hi')\n"));
  QTRY_VERIFY_WITH_TIMEOUT(d.editor()->CanUndo(), 10000);

  QSignalSpy saved(d.doc.get(), &CZarnikEditDoc::documentSaved);
  m_promptAnswer = m_dir.filePath(QStringLiteral("tool.py"));
  // Save on a document without a path asks for a name, proposing the title.
  QVERIFY(d.doc->DoFileSave());
  QCOMPARE(m_promptCaptions, QStringList{QStringLiteral("Save As")});
  QCOMPARE(m_promptProposals, QStringList{QStringLiteral("Source4")});
  QCOMPARE(readFile(m_promptAnswer), QByteArray("print('hi')\n"));
  QCOMPARE(d.doc->pathName(), m_promptAnswer);
  QCOMPARE(d.doc->title(), QStringLiteral("tool.py"));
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
  QVERIFY(d.view->OnCommand(CommandId::SaveCopyAs));
  QCOMPARE(m_promptCaptions, QStringList{QStringLiteral("Save Copy As")});
  QCOMPARE(m_promptProposals, QStringList{QFileInfo(path).absoluteFilePath()});
  QCOMPARE(readFile(m_promptAnswer), QByteArray("function f() {}\n"));
  QCOMPARE(d.doc->pathName(), QFileInfo(path).absoluteFilePath());
  QCOMPARE(d.doc->title(), QStringLiteral("notes.txt"));
  QCOMPARE(saved.count(), 0);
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
  QVERIFY(!d.doc->SaveAs());
  QCOMPARE(m_promptCaptions.size(), 1);
  QCOMPARE(d.doc->pathName(), QFileInfo(path).absoluteFilePath());
  QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files).filter(QStringLiteral("keep")),
           QStringList{QStringLiteral("keep.txt")});
}

void TestZarnikEditDoc::saveFailure_keepsOriginalFile_data()
{
  QTest::addColumn<QString>("kind");
  QTest::newRow("read-only folder, save") << QStringLiteral("readonly");
  QTest::newRow("save as into a missing folder") << QStringLiteral("missing");
  QTest::newRow("save as onto a folder") << QStringLiteral("folder");
}

void TestZarnikEditDoc::saveFailure_keepsOriginalFile()
{
  QFETCH(QString, kind);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("orig.txt"));
  const QByteArray original("original text\n");
  QVERIFY(!ZarnikTest::writeFile(path, original).isEmpty());
  Doc d(path);
  QVERIFY(d.waitLoaded());
  d.editor()->AppendText(QStringLiteral("more"));
  QTRY_VERIFY_WITH_TIMEOUT(d.editor()->CanUndo(), 10000);

  if (kind == QLatin1String("readonly")) {
    if (geteuid() == 0)
      QSKIP("permissions do not bind root");
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const bool ok = d.doc->DoSave(d.doc->pathName());
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                        | QFileDevice::ExeOwner);
    QVERIFY(!ok);
  } else if (kind == QLatin1String("missing")) {
    m_promptAnswer = dir.filePath(QStringLiteral("no/such/folder/x.txt"));
    QVERIFY(!d.doc->SaveAs());
    QVERIFY(!QFileInfo::exists(m_promptAnswer));
  } else {
    m_promptAnswer = dir.filePath(QStringLiteral("sub"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QVERIFY(!d.doc->SaveAs());
    // A name that was there before the save is never removed.
    QVERIFY(QFileInfo(m_promptAnswer).isDir());
  }
  QCOMPARE(readFile(path), original);
  QCOMPARE(d.doc->pathName(), QFileInfo(path).absoluteFilePath());
  QCOMPARE(d.doc->title(), QStringLiteral("orig.txt"));
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("orig.txt")});
}

void TestZarnikEditDoc::save_beforePageLoaded_refusesAndKeepsFile()
{
  const QString path = m_dir.filePath(QStringLiteral("early.txt"));
  QVERIFY(!ZarnikTest::writeFile(path, "precious").isEmpty());
  Doc d(path);
  QVERIFY(!d.editor()->isLoaded());
  // The page cannot give the text yet; writing an empty one would lose the file.
  QVERIFY(!d.doc->DoFileSave());
  QCOMPARE(readFile(path), QByteArray("precious"));
  QVERIFY(d.waitLoaded());
}

void TestZarnikEditDoc::saveFailure_toldWithReason_keepsFileAndFlag_data()
{
  QTest::addColumn<QString>("kind");
  QTest::newRow("save as into a read-only file system") << QStringLiteral("read-only");
  QTest::newRow("save onto a full file system") << QStringLiteral("full");
  QTest::newRow("page does not give its text") << QStringLiteral("unresponsive");
}

void TestZarnikEditDoc::saveFailure_toldWithReason_keepsFileAndFlag()
{
  QFETCH(QString, kind);
  ZarnikTest::ScratchMount mount(64);
  if (kind != QLatin1String("unresponsive") && !mount.isMounted())
    QSKIP(qPrintable(mount.why()));
  const QString path = kind == QLatin1String("full") ? mount.filePath(QStringLiteral("orig.txt"))
                                                      : m_dir.filePath(QStringLiteral("orig-") + kind + QStringLiteral(".txt"));
  const QByteArray original("original text\n");
  QVERIFY(!ZarnikTest::writeFile(path, original).isEmpty());
  Doc d(path);
  QVERIFY(d.waitLoaded());
  // More than the full file system can take.
  d.editor()->AppendText(kind == QLatin1String("full") ? QString(100 * 1024, QLatin1Char('x')) : QStringLiteral("more"));
  QTRY_VERIFY_WITH_TIMEOUT(d.doc->isModified(), 10000);

  bool saved = true;
  QString target = path;
  if (kind == QLatin1String("read-only")) {
    QVERIFY(mount.makeReadOnly());
    target = m_promptAnswer = mount.filePath(QStringLiteral("new.txt"));
    saved = d.doc->SaveAs();
    QVERIFY(!QFileInfo::exists(target));
  } else if (kind == QLatin1String("full")) {
    saved = d.doc->DoFileSave();
    QCOMPARE(QDir(mount.path()).entryList(QDir::Files), QStringList{QStringLiteral("orig.txt")});
  } else {
    CEditorCallChannel::setTimeout(CCodeEditor::CallKind::Command, 300);
    d.editor()->PostScript(QStringLiteral("var t = Date.now(); while (Date.now() - t < 2000) {}"));
    QTRY_VERIFY_WITH_TIMEOUT(!d.editor()->isResponsive(), 5000);
    saved = d.doc->DoFileSave();
    CEditorCallChannel::setTimeout(CCodeEditor::CallKind::Command, 3000);
  }
  QVERIFY(!saved);
  QCOMPARE(m_messages.size(), 1);
  const QString told = m_messages.first();
  QVERIFY2(told.startsWith(QStringLiteral("The file ") + target + QStringLiteral(" could not be saved.\n")),
           qPrintable(told));
  QVERIFY2(told.size() > (QStringLiteral("The file ") + target + QStringLiteral(" could not be saved.\n")).size(),
           qPrintable(told)); // with the reason
  QCOMPARE(readFile(path), original);
  QVERIFY(d.doc->isModified());
  QCOMPARE(d.doc->pathName(), QFileInfo(path).absoluteFilePath());
  QTRY_VERIFY_WITH_TIMEOUT(d.editor()->isResponsive(), 10000);
}

void TestZarnikEditDoc::saveModified_answers_data()
{
  QTest::addColumn<int>("answer");
  QTest::addColumn<bool>("mayClose");
  QTest::addColumn<QByteArray>("onDisk");
  QTest::newRow("yes saves") << int(CZarnikEditDoc::AnswerYes) << true << QByteArray("abc!");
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
  QVERIFY(d.doc->SaveModified());
  QVERIFY(m_questions.isEmpty());

  d.editor()->AppendText(QStringLiteral("!"));
  QTRY_VERIFY_WITH_TIMEOUT(d.view->commandEnabled(CommandId::Undo), 10000);
  m_answers << CZarnikEditDoc::SaveAnswer(answer);
  QCOMPARE(d.doc->SaveModified(), mayClose);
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

  m_answers << CZarnikEditDoc::AnswerCancel << CZarnikEditDoc::AnswerYes;
  QVERIFY(!CZarnikEditDoc::SaveAll({da.doc.get(), db.doc.get(), dc.doc.get()}));
  QCOMPARE(m_questions.size(), 2); // the unmodified third is skipped
  QCOMPARE(readFile(a), QByteArray("a"));
  QCOMPARE(readFile(b), QByteArray("b2"));
  QCOMPARE(readFile(c), QByteArray("c"));
}

void TestZarnikEditDoc::reloadFromDisk_replacesTextAndStaysModified()
{
  const QString path = m_dir.filePath(QStringLiteral("reload.txt"));
  QVERIFY(!ZarnikTest::writeFile(path, "before").isEmpty());
  Doc d(path);
  QVERIFY(d.waitLoaded());
  QVERIFY(!ZarnikTest::writeFile(path, "after\r\nline").isEmpty());
  d.doc->ReloadFromDisk();
  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(d.editor()), QStringLiteral("after\nline"), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(d.view->commandEnabled(CommandId::Undo), 10000);
  QVERIFY(d.doc->isModified());
}

void TestZarnikEditDoc::fileMonitorHooks_watchOnOpenAndIgnoreBeforeWrite()
{
  QStringList events;
  CZarnikEditDoc::setFileMonitorHooks(
    {[&events](const QString &p) { events << QStringLiteral("watch ") + QFileInfo(p).fileName(); },
     [&events](const QString &p) { events << QStringLiteral("ignore ") + QFileInfo(p).fileName(); },
     [&events](const QString &p) { events << QStringLiteral("cancel ") + QFileInfo(p).fileName(); },
     [&events](const QString &p) { events << QStringLiteral("written ") + QFileInfo(p).fileName(); }});
  const QString path = m_dir.filePath(QStringLiteral("watched.txt"));
  QVERIFY(!ZarnikTest::writeFile(path, "w").isEmpty());
  {
    Doc d(path);
    QVERIFY(d.waitLoaded());
    QVERIFY(d.doc->DoFileSave());
  }
  CZarnikEditDoc::setFileMonitorHooks({});
  QCOMPARE(events, (QStringList{QStringLiteral("watch watched.txt"), QStringLiteral("ignore watched.txt"),
                                QStringLiteral("written watched.txt")}));
}

ZARNIK_TEST_MAIN(TestZarnikEditDoc)
#include "tst_zarnikeditdoc.moc"
