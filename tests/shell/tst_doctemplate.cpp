// Document templates and the document manager without editor pages: a tiny
// document class stands in, so matching, naming, activation, visiting order
// and the recent-file list are checked directly.

#include "common/testenv.h"

#include "shell/childframe.h"
#include "shell/docmanager.h"
#include "shell/doctemplate.h"
#include "ui/messagebox.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// A document that only has a path and a title.
class FakeDoc : public QObject
{
public:
  QString path;
  QString title;
  // Set by the create callback and read by onOpenDocument, so one flag decides whether a document
  // refuses its file even when that file exists.
  bool failOpen = false;
};

// Builds the set of callbacks through which a template makes, opens and names its documents. The
// failOpen argument is captured by value because the callbacks run long after this function has
// returned.
DocumentClass fakeClass(QList<QObject *> *activated = nullptr, bool failOpen = false)
{
  Q_UNUSED(activated);
  DocumentClass c;
  c.create = [failOpen]() -> QObject * {
    auto *doc = new FakeDoc;
    doc->failOpen = failOpen;
    return doc;
  };
  // The view is a bare QWidget owned by the parent it is given. Since it is no editor view,
  // visitOrder_templatesThenDocuments can expect an empty editorViews().
  c.createView = [](QObject *, QWidget *parent) -> QWidget * { return new QWidget(parent); };
  c.onNewDocument = [](QObject *) { return true; };
  // The casts here and below rely on the objects coming from create above. FakeDoc has no
  // Q_OBJECT, so qobject_cast could not be used on it. A refused or missing file, or a folder,
  // returns false before path and title are touched.
  c.onOpenDocument = [](QObject *d, const QString &p) {
    auto *doc = static_cast<FakeDoc *>(d);
    if (doc->failOpen || !QFileInfo(p).isFile())
      return false;
    doc->path = p;
    doc->title = QFileInfo(p).fileName();
    return true;
  };
  c.pathName = [](QObject *d) { return static_cast<FakeDoc *>(d)->path; };
  c.title = [](QObject *d) { return static_cast<FakeDoc *>(d)->title; };
  c.setTitle = [](QObject *d, const QString &t) { static_cast<FakeDoc *>(d)->title = t; };
  // Answers through the callback before returning, so a close that asks first never has to wait
  // for a reply.
  c.saveModified = [](QObject *, const std::function<void(bool)> &done) { done(true); };
  return c;
}

// Seven parts separated by newlines and counted from 0. The leading newline makes part 0 empty, so
// "Source" is part 1, "Source File" part 2, and parts 3 and 4 are empty.
const QString kSourceDocString = QStringLiteral("\nSource\nSource File\n\n\nZarnikEdit.Document\nZarnikEdit.Document");
// Parts 0 to 4 are empty, so this template has no document name and, like the source one, no
// filter extension. That makes the two tie for a file in secondTemplate_tiesGoToFirst.
const QString kProjectDocString = QStringLiteral("\n\n\n\n\nZarnikEdit.Document\nZarnikEdit Document");

} // namespace

// Each test builds its own manager or list, so open documents do not carry over from one to the
// next. Recent files are stored in settings that outlive a list, so a test must not assume that
// its list starts empty.
class TestDocTemplate : public QObject
{
  Q_OBJECT

private slots:
  void docString_data();
  void docString();
  void newDocuments_numberedFromDocName();
  void openSamePath_activatesFirst_caseDifferenceOpensSecond();
  void openFailure_leavesNoDocument();
  void secondTemplate_tiesGoToFirst();
  void openPathInEditor_ignoresFolders();
  void visitOrder_templatesThenDocuments();
  void recentFiles_keepsTenNewestFirst();
  void recentFiles_menuText();
};

void TestDocTemplate::docString_data()
{
  QTest::addColumn<QString>("docString");
  QTest::addColumn<int>("index");
  QTest::addColumn<QString>("expected");
  QTest::newRow("source window title") << kSourceDocString << 0 << QString();
  QTest::newRow("source doc name") << kSourceDocString << 1 << QStringLiteral("Source");
  QTest::newRow("source file-new name") << kSourceDocString << 2 << QStringLiteral("Source File");
  QTest::newRow("source filter ext") << kSourceDocString << 4 << QString();
  QTest::newRow("source type id") << kSourceDocString << 5 << QStringLiteral("ZarnikEdit.Document");
  QTest::newRow("project doc name") << kProjectDocString << 1 << QString();
  QTest::newRow("project type name") << kProjectDocString << 6 << QStringLiteral("ZarnikEdit Document");
  QTest::newRow("stars removed from filter ext") << QStringLiteral("\nA\nA\nText\n*.txt\nX\nX") << 4 << QStringLiteral(".txt");
  // This string has only parts 0 and 1. Asking for part 6 must still succeed and give an empty
  // text.
  QTest::newRow("missing part") << QStringLiteral("\nA") << 6 << QString();
}

void TestDocTemplate::docString()
{
  QFETCH(QString, docString);
  QFETCH(int, index);
  QFETCH(QString, expected);
  CMultiDocTemplateEx t(130, docString, fakeClass());
  // Filled beforehand so that the rows expecting an empty string prove that GetDocString overwrote
  // it.
  QString out = QStringLiteral("garbage");
  QVERIFY(t.GetDocString(out, index));
  QCOMPARE(out, expected);
}

void TestDocTemplate::newDocuments_numberedFromDocName()
{
  CDocManagerEx manager;
  manager.AddDocTemplate(new CMultiDocTemplateEx(130, kSourceDocString, fakeClass()));
  QObject *first = manager.OnFileNew();
  QObject *second = manager.OnFileNew();
  QVERIFY(first && second);
  QCOMPARE(static_cast<FakeDoc *>(first)->title, QStringLiteral("Source1"));
  QCOMPARE(static_cast<FakeDoc *>(second)->title, QStringLiteral("Source2"));
  // Closing one does not reuse its number.
  manager.frameOf(first)->closeWithoutPrompt();
  // Runs whatever the close left in the event queue before the next document is made and the
  // documents are counted.
  QCoreApplication::processEvents();
  QObject *third = manager.OnFileNew();
  QCOMPARE(static_cast<FakeDoc *>(third)->title, QStringLiteral("Source3"));
  // Three were made and one was closed, so two remain, although the numbering has reached 3.
  QCOMPARE(manager.documentCount(), 2);
}

void TestDocTemplate::openSamePath_activatesFirst_caseDifferenceOpensSecond()
{
  QTemporaryDir dir;
  const QString lower = ZarnikTest::writeFile(dir, QStringLiteral("page.php"), "x");
  const QString upper = ZarnikTest::writeFile(dir, QStringLiteral("PAGE.php"), "x");
  CDocManagerEx manager;
  manager.AddDocTemplate(new CMultiDocTemplateEx(130, kSourceDocString, fakeClass()));
  QList<CChildFrame *> hosted;
  QList<CChildFrame *> activated;
  // The first callback gets the frame of a newly opened document, the second the frame of one that
  // was already open. Three opens of the same file therefore give one entry in hosted and two in
  // activated.
  manager.setFrameHost([&](CChildFrame *f) { hosted.append(f); }, [&](CChildFrame *f) { activated.append(f); });

  QObject *doc = manager.OpenDocumentFile(lower);
  QVERIFY(doc);
  QCOMPARE(hosted.size(), 1);
  // The same path, also written relative to the current folder, activates it.
  QCOMPARE(manager.OpenDocumentFile(lower), doc);
  QDir::setCurrent(dir.path());
  QCOMPARE(manager.OpenDocumentFile(QStringLiteral("page.php")), doc);
  QCOMPARE(activated.size(), 2);
  QCOMPARE(activated.first(), manager.frameOf(doc));
  QCOMPARE(manager.documentCount(), 1);
  // Exact comparison: another spelling is another document.
  QObject *other = manager.OpenDocumentFile(upper);
  QVERIFY(other && other != doc);
  QCOMPARE(manager.documentCount(), 2);
  QCOMPARE(manager.recentFiles().files().first(), upper);
  // The host callback only collected the frames, so the test deletes them itself, while the
  // manager is still there.
  qDeleteAll(hosted);
}

void TestDocTemplate::openFailure_leavesNoDocument()
{
  QTemporaryDir dir;
  QStringList messages;
  // The responder answers in place of a message box, so the test does not stop for a user, and it
  // keeps the text for the comparison below.
  SetAppMessageResponder([&messages](const QString &text) {
    messages.append(text);
    return int(AppMessageOk);
  });
  CDocManagerEx manager;
  manager.AddDocTemplate(new CMultiDocTemplateEx(130, kSourceDocString, fakeClass(nullptr, true)));
  int framesMade = 0;
  manager.setFrameHost([&framesMade](CChildFrame *) { ++framesMade; }, {});
  // Taken first and compared at the end, so the check holds however many entries the list starts
  // with.
  const int recentBefore = int(manager.recentFiles().files().size());
  // A missing file is told by name before the template makes anything.
  const QString missing = dir.filePath(QStringLiteral("missing.txt"));
  QVERIFY(!manager.OpenDocumentFile(missing));
  QCOMPARE(messages, QStringList{QStringLiteral("Failed to open document.\nThe file %1 does not exist.").arg(missing)});
  QCOMPARE(framesMade, 0);
  // A document that fails to open its file goes with its frame.
  QVERIFY(!manager.OpenDocumentFile(ZarnikTest::writeFile(dir, QStringLiteral("refused.txt"), "x")));
  // Unlike the missing file, this one gets as far as a frame before the document refuses it. The
  // count rises to one, yet neither a document nor a recent entry is left.
  QCOMPARE(framesMade, 1);
  QCOMPARE(manager.documentCount(), 0);
  QCOMPARE(int(manager.recentFiles().files().size()), recentBefore);
  // The responder holds a reference to the local messages list, so it has to be removed before
  // that list goes out of scope.
  SetAppMessageResponder({});
}

void TestDocTemplate::secondTemplate_tiesGoToFirst()
{
  QTemporaryDir dir;
  const QString path = ZarnikTest::writeFile(dir, QStringLiteral("noext"), "x");
  CDocManagerEx manager;
  auto *source = new CMultiDocTemplateEx(130, kSourceDocString, fakeClass());
  auto *project = new CMultiDocTemplateEx(511, kProjectDocString, fakeClass());
  manager.AddDocTemplate(source);
  manager.AddDocTemplate(project);
  QObject *doc = manager.OpenDocumentFile(path);
  QVERIFY(doc);
  QCOMPARE(source->documents(), QList<QObject *>{doc});
  QVERIFY(project->documents().isEmpty());
  // A non-null marker that is never dereferenced. Finding null afterwards shows that MatchDocType
  // cleared the pointer itself when its template does not have the path open.
  QObject *open = reinterpret_cast<QObject *>(1);
  QCOMPARE(project->MatchDocType(path, open), CMultiDocTemplateEx::yesAttemptForeign);
  QCOMPARE(open, nullptr);
  QCOMPARE(source->MatchDocType(path, open), CMultiDocTemplateEx::yesAlreadyOpen);
  QCOMPARE(open, doc);
}

void TestDocTemplate::openPathInEditor_ignoresFolders()
{
  QTemporaryDir dir;
  const QString file = ZarnikTest::writeFile(dir, QStringLiteral("a.js"), "x");
  CDocManagerEx manager;
  manager.AddDocTemplate(new CMultiDocTemplateEx(130, kSourceDocString, fakeClass()));
  QVERIFY(!manager.OpenPathInEditor(dir.path()));
  QVERIFY(!manager.OpenPathInEditor(QString()));
  QCOMPARE(manager.documentCount(), 0);
  QVERIFY(manager.OpenPathInEditor(file));
  QCOMPARE(manager.documentCount(), 1);
}

void TestDocTemplate::visitOrder_templatesThenDocuments()
{
  QTemporaryDir dir;
  CDocManagerEx manager;
  auto *first = new CMultiDocTemplateEx(130, kSourceDocString, fakeClass());
  auto *second = new CMultiDocTemplateEx(511, kProjectDocString, fakeClass());
  manager.AddDocTemplate(first);
  manager.AddDocTemplate(second);
  // Opened through the second template directly, because the manager would give a tie to the
  // first. b1 is thus the oldest document but is still listed last, which tells template order
  // from opening order.
  QObject *b1 = second->OpenDocumentFile(ZarnikTest::writeFile(dir, QStringLiteral("b1"), "x"), {});
  QObject *a1 = manager.OpenDocumentFile(ZarnikTest::writeFile(dir, QStringLiteral("a1"), "x"));
  QObject *a2 = manager.OpenDocumentFile(ZarnikTest::writeFile(dir, QStringLiteral("a2"), "x"));
  QCOMPARE(manager.documents(), (QList<QObject *>{a1, a2, b1}));
  // Views that are not editor views are skipped.
  QVERIFY(manager.editorViews().isEmpty());
}

void TestDocTemplate::recentFiles_keepsTenNewestFirst()
{
  {
    CRecentFileList list;
    // Twelve different paths push out anything stored earlier and leave f12 down to f3. Adding f5
    // again moves it to the front, giving f5, f12, f11 and so on, still ten entries.
    for (int i = 1; i <= 12; ++i)
      list.add(QStringLiteral("/tmp/f%1").arg(i));
    list.add(QStringLiteral("/tmp/f5")); // moves up, no duplicate
    list.add(QString());                 // ignored
    QCOMPARE(list.files().size(), 10);
    QCOMPARE(list.files().first(), QStringLiteral("/tmp/f5"));
    QCOMPARE(list.files().at(1), QStringLiteral("/tmp/f12"));
    QVERIFY(!list.files().contains(QStringLiteral("/tmp/f1")));
    QVERIFY(!list.files().contains(QStringLiteral("/tmp/f2")));
    QCOMPARE(list.files().count(QStringLiteral("/tmp/f5")), 1);
  }
  // Written at once, read back by another list.
  CRecentFileList reread;
  reread.load();
  QCOMPARE(reread.files().size(), 10);
  QCOMPARE(reread.files().first(), QStringLiteral("/tmp/f5"));
  QSettings settings(QStringLiteral("Torvane Labs"), QStringLiteral("Zarnik"));
  // The stored keys count from 1, so entry 0 of the list is File1 and the tenth is File10.
  QCOMPARE(settings.value(QStringLiteral("Recent File List/File1")).toString(), QStringLiteral("/tmp/f5"));
  QVERIFY(!settings.contains(QStringLiteral("Recent File List/File11")));
  reread.remove(0);
  // An index past the end is ignored, so the two calls together take ten entries down to nine.
  reread.remove(42);
  QCOMPARE(reread.files().size(), 9);
}

void TestDocTemplate::recentFiles_menuText()
{
  CRecentFileList list;
  // Added from 10 down to 1, so that b1 is the newest and stands at index 0.
  for (int i = 10; i >= 1; --i)
    list.add(QStringLiteral("/p/a&b%1").arg(i));
  // A single ampersand marks the shortcut key in a menu, so one inside the path is doubled to show
  // as itself. The key is the position counted from 1, and the tenth entry takes 0. An index past
  // the end gives an empty text.
  QCOMPARE(list.menuText(0), QStringLiteral("&1 /p/a&&b1"));
  QCOMPARE(list.menuText(9), QStringLiteral("&0 /p/a&&b10"));
  QCOMPARE(list.menuText(10), QString());
}

ZARNIK_TEST_MAIN(TestDocTemplate)
#include "tst_doctemplate.moc"
