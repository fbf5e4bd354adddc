// ctest-labels: web slow
// Find all and replace all across real editor pages, the rows landing in the
// results page, and clicks going back to the documents.
#include "common/testenv.h"

#include "editor/codeeditor.h"
#include "search/findall.h"
#include "search/findresultwnd.h"

#include <QFile>
#include <QMainWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>

#include <csignal>

namespace {
using ZarnikTest::evalInPage;
// In milliseconds. It bounds page loads as well as whole searches, so a page that never answers
// fails the test instead of hanging the run.
constexpr int LoadTimeout = 60000;

// Expected at each side of a row where text was cut off, and nowhere else.
const QChar Ellipsis(0x2026);
const QString Emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units

// One case a line: a match (NEEDLE) at the line's start, at its end, with
// exactly the context shown either side, with one unit more, after
// surrogate pairs whose cut falls in the middle of one; and a match longer
// than a row shows.
QString longLines()
{
  // Columns worth knowing, from 0: the second line's match is at 150, the third's at 100, the
  // fourth's at 101. In the fifth, 60 pairs take 120 units and the x one more, so the match is at
  // 121; 100 units back is 21, the second half of the pair at 20 and 21. The last line has no
  // NEEDLE and serves only the regular expression case. All matches are in capitals, so the
  // case-sensitive searches for needle, pin and let get no rows from here.
  return QStringLiteral("NEEDLE") + QString(150, QLatin1Char('a')) + QLatin1Char('\n') +
         QString(150, QLatin1Char('b')) + QStringLiteral("NEEDLE\n") +
         QString(100, QLatin1Char('c')) + QStringLiteral("NEEDLE") + QString(100, QLatin1Char('d')) + QLatin1Char('\n') +
         QString(101, QLatin1Char('c')) + QStringLiteral("NEEDLE") + QString(101, QLatin1Char('d')) + QLatin1Char('\n') +
         Emoji.repeated(60) + QStringLiteral("xNEEDLE") + Emoji.repeated(60) + QLatin1Char('\n') +
         QString(400, QLatin1Char('e')) + QLatin1Char('\n');
}

// Builds the JSON the search takes. The needle and the replacement are quoted but not escaped, so
// they must hold no double quote or backslash, and no apostrophe either where a test pastes the
// result into a single-quoted script string.
QString options(const QString &needle, const QString &replacement = QString())
{
  // Both values go into one arg() call, which fills the markers in a single pass; a %2 inside the
  // needle would not be taken for the second marker.
  return QStringLiteral("{\"needle\":%1,\"replacement\":%2,\"caseSensitive\":true}")
      .arg(QStringLiteral("\"") + needle + QStringLiteral("\""),
           QStringLiteral("\"") + replacement + QStringLiteral("\""));
}
} // namespace

// The slots share one set of editors and run in the order declared, and that order matters. The
// tests up to replaceAll count on the texts written in initTestCase; replaceAll turns needle into
// pin for good, closedDocument relies on those pins and then deletes m_c, and the long line tests
// need only m_long. A new test that changes or closes a document has to fit into this chain. Most
// tests start a search through search(), then read the results page with headers() and rows().
class TestFindAll : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void normalizeOptions_data();
  void normalizeOptions();
  void findAll_groupsInDocumentOrder();
  void findAll_fromPageButton_secondSearchReplacesFirst();
  void requestDuringSearch_runsAfterIt();
  void badOptions_changeNothing();
  void clickRow_goesToLineAndColumn_data();
  void clickRow_goesToLineAndColumn();
  void busyPage_waitedFor_progressTold_cancelStops();
  void pageLostOrEditorGone_duringSearch_searchGoesOn_data();
  void pageLostOrEditorGone_duringSearch_searchGoesOn();
  void replaceAll_changesEveryDocumentAndListsNewWord();
  void closedDocument_clickDoesNothing();
  void longLineRows_showBoundedContext_data();
  void longLineRows_showBoundedContext();
  void longLineRow_clickGoesToExactColumn();

private:
  QStringList headers();
  QStringList rows();
  bool search(const std::function<void()> &start);
  CCodeEditor *openEditor(const QString &name, const QByteArray &content, int id);

  QTemporaryDir m_dir;
  // The top of the widget tree: the results window and the documents' widget hang on it, and the
  // editors on the latter, so deleting the frame ends them all.
  QMainWindow *m_frame = nullptr;
  CFindResultWnd *m_results = nullptr;
  int m_shown = 0; // times the results were brought forward
  QWidget *m_documents = nullptr;
  // Its order is the order in which documents are searched and listed. An entry whose editor was
  // deleted stays as a null pointer, so every walk over the list has to test for that.
  QList<QPointer<CCodeEditor>> m_editors;
  // Second pointers to editors that are also in m_editors; they turn null by themselves when the
  // editor is deleted.
  QPointer<CCodeEditor> m_a, m_b, m_c, m_long;
  // Document ids the search asked to bring forward, in order, including ids that no longer belong
  // to an open editor.
  QList<int> m_activated;
};

// Writes the content to a file in the temporary directory and opens an editor on it, attached to
// the search and added last in m_editors. Returns null if the file can't be written in full. The
// page is still loading on return, so callers must wait for isLoaded() before they use its text.
CCodeEditor *TestFindAll::openEditor(const QString &name, const QByteArray &content, int id)
{
  const QString path = m_dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
    return nullptr;
  // Closing flushes the buffered bytes, so the file is complete on disk before the editor is given
  // its path.
  file.close();
  auto *editor = new CCodeEditor(m_documents);
  editor->resize(600, 400);
  editor->setUniqueDocId(id);
  editor->SetFilePath(path);
  editor->show();
  CFindAll::instance()->attachEditor(editor);
  m_editors.append(editor);
  return editor;
}

// Wires the shared search object to this fixture, opens the four documents and waits until their
// pages and the results page are ready. Without these waits the first test would race against the
// loading.
void TestFindAll::initTestCase()
{
  QVERIFY(m_dir.isValid());
  m_frame = new QMainWindow;
  m_documents = new QWidget;
  m_frame->setCentralWidget(m_documents);
  m_results = new CFindResultWnd(m_frame);
  m_results->resize(1000, 200);
  m_results->show();
  m_frame->resize(1000, 800);
  m_frame->show();

  CFindAll *findAll = CFindAll::instance();
  findAll->setResultsWindow(m_results);
  findAll->setShowResultsHandler([this] { ++m_shown; });
  // Asked for the open documents, it answers in m_editors order and leaves out deleted ones. The
  // tests steer the search order by moving entries in that list.
  findAll->setOpenEditorsProvider([this] {
    QList<IEditorHandle *> open;
    for (const QPointer<CCodeEditor> &editor : m_editors)
      if (editor)
        open.append(editor);
    return open;
  });
  // The id is recorded before the lookup, so a test can see that a click arrived even when its
  // document is closed and the answer is null.
  findAll->setActivateDocumentHandler([this](int id) -> IEditorHandle * {
    m_activated.append(id);
    for (const QPointer<CCodeEditor> &editor : m_editors)
      if (editor && editor->uniqueDocId() == id)
        return editor;
    return nullptr;
  });

  // The texts carry the awkward cases: a.js has two hits and one earlier pin, b.txt has none, and
  // the third file has an apostrophe and an ampersand in its name, and a tab, quotes, an entity
  // and a backslash around its hits.
  m_a = openEditor(QStringLiteral("a.js"), "let needle = 1;\nneedle(pin);\n", 1);
  m_b = openEditor(QStringLiteral("b.txt"), "nothing to see\n", 2);
  m_c = openEditor(QStringLiteral("c's & q.html"),
                   "x = 'needle'\n\t<a href=\"q\">&amp; needle\\ it's</a>\n", 3);
  m_long = openEditor(QStringLiteral("long.txt"), longLines().toUtf8(), 4);
  for (CCodeEditor *editor : {m_a.data(), m_b.data(), m_c.data(), m_long.data()}) {
    QVERIFY(editor);
    QVERIFY(ZarnikTest::waitFor([&] { return editor->isLoaded(); }, LoadTimeout));
    // The search box (and with it the page's replace field) loads on its own.
    QTRY_VERIFY_WITH_TIMEOUT(ZarnikTest::evalIn(editor, QStringLiteral("!!editor.searchBox")).toBool(), LoadTimeout);
  }
  QTRY_VERIFY_WITH_TIMEOUT(m_results->isPageReady(), LoadTimeout);
}

// The provider and the activation handler read this object's editor list, so they are taken out
// before the frame deletes the editors.
void TestFindAll::cleanupTestCase()
{
  CFindAll::instance()->setOpenEditorsProvider({});
  CFindAll::instance()->setActivateDocumentHandler({});
  delete m_frame;
}

// Qt Test runs this before every test function and every data row, so comparisons with m_activated
// start from an empty list.
void TestFindAll::init()
{
  m_activated.clear();
  m_shown = 0;
}

// The heading texts of the results page, one for each document with hits. The trailing space is
// part of the text and the expected values must include it.
QStringList TestFindAll::headers()
{
  return evalInPage(m_results->page(),
                    QStringLiteral("Array.prototype.map.call(document.querySelectorAll('#find-results strong'),"
                                   " function (e) { return e.textContent; })"))
      .toStringList();
}

// Each row as the document id, a space and the visible text, for example "1 (2,1) needle(pin);".
// The id comes from an attribute, not from what the user sees.
QStringList TestFindAll::rows()
{
  return evalInPage(m_results->page(),
                    QStringLiteral("Array.prototype.map.call(document.querySelectorAll('#find-results .find-result-anchor'),"
                                   " function (e) { return e.getAttribute('uniqueDocId') + ' ' + e.textContent; })"))
      .toStringList();
}

// Starts a search and waits until every editor has run it and the page has
// taken the rows (a marker script queued behind them).
bool TestFindAll::search(const std::function<void()> &start)
{
  // The spy must exist before start() runs. A search that ends inside start() has already sent its
  // signal, and wait() returns true only for a new one, hence the isEmpty() check first.
  QSignalSpy finished(CFindAll::instance(), &CFindAll::searchFinished);
  start();
  if (finished.isEmpty() && !finished.wait(LoadTimeout))
    return false;
  return evalInPage(m_results->page(), QStringLiteral("true")).toBool();
}

// An empty normalized column means the options must be refused.
void TestFindAll::normalizeOptions_data()
{
  QTest::addColumn<QString>("options");
  QTest::addColumn<bool>("needReplacement");
  QTest::addColumn<QString>("normalized");
  // After C++ unescaping the text holds two backslashes, the JSON form of one. The result keeps
  // that escape and the apostrophe and loses only the spaces between tokens.
  QTest::newRow("object") << "{ \"needle\" : \"a'b\\\\\" }" << false << "{\"needle\":\"a'b\\\\\"}";
  QTest::newRow("with replacement") << "{\"needle\":\"a\",\"replacement\":\"\"}" << true
                                    << "{\"needle\":\"a\",\"replacement\":\"\"}";
  // The same needle without a replacement is fine for a search; it is refused here because the
  // caller says one is needed.
  QTest::newRow("no replacement") << "{\"needle\":\"a\"}" << true << QString();
  QTest::newRow("replacement not text") << "{\"needle\":\"a\",\"replacement\":1}" << true << QString();
  QTest::newRow("array") << "[1]" << false << QString();
  QTest::newRow("not json") << "needle" << false << QString();
  // It starts with a valid object, but the text as a whole is not JSON, so nothing of it is
  // accepted.
  QTest::newRow("script after object") << "{\"needle\":\"a\"}); document.title = 'x'; ({" << false << QString();
  QTest::newRow("empty") << "" << false << QString();
}

void TestFindAll::normalizeOptions()
{
  QFETCH(QString, options);
  QFETCH(bool, needReplacement);
  QFETCH(QString, normalized);
  QString result;
  // The return value has to match whether a result is expected; the output is compared only on
  // success.
  QCOMPARE(CFindAll::normalizeOptions(options, needReplacement, &result), !normalized.isEmpty());
  if (!normalized.isEmpty())
    QCOMPARE(result, normalized);
}

void TestFindAll::findAll_groupsInDocumentOrder()
{
  QVERIFY(search([] { CFindAll::instance()->OnStartFindAll(options(QStringLiteral("needle"))); }));
  // The document without hits gets no heading at all, rather than one that says 0 hits.
  QCOMPARE(headers(), (QStringList{QStringLiteral("2 hits in ") + m_a->GetFilePath() + QLatin1Char(' '),
                                   QStringLiteral("2 hits in ") + m_c->GetFilePath() + QLatin1Char(' ')}));
  const QString nbsp(QChar(0xa0));
  // Rows show line and column counted from 1, and spaces as no-break spaces so that HTML doesn't
  // collapse them. In the last row the tab is drawn as four of them but counts as one column: the
  // tab and the 18 characters after it put needle at index 19, shown as 20.
  QCOMPARE(rows(), (QStringList{
                       QStringLiteral("1 (1,5) let") + nbsp + QStringLiteral("needle") + nbsp + QStringLiteral("=") +
                           nbsp + QStringLiteral("1;"),
                       QStringLiteral("1 (2,1) needle(pin);"),
                       QStringLiteral("3 (1,6) x") + nbsp + QStringLiteral("=") + nbsp + QStringLiteral("'needle'"),
                       QStringLiteral("3 (2,20) ") + QString(4, QChar(0xa0)) +
                           QStringLiteral("<a") + nbsp + QStringLiteral("href=\"q\">&amp;") + nbsp +
                           QStringLiteral("needle\\") + nbsp + QStringLiteral("it's</a>"),
                   }));
  QVERIFY(m_shown > 0);
}

void TestFindAll::findAll_fromPageButton_secondSearchReplacesFirst()
{
  // Started from the page that has no hits itself: the search must cover all open documents, not
  // just the one that asked.
  QVERIFY(search([this] {
    ZarnikTest::evalIn(m_b, QStringLiteral("window.external.OnStartFindAll('") + options(QStringLiteral("needle")) +
                       QStringLiteral("')"));
  }));
  QCOMPARE(rows().size(), 4);
  QVERIFY(search([this] {
    ZarnikTest::evalIn(m_c, QStringLiteral("window.external.OnStartFindAll('") + options(QStringLiteral("let")) +
                       QStringLiteral("')"));
  }));
  // The word let occurs once, in a.js. A single heading and row show that the four earlier rows
  // were cleared and not added to.
  QCOMPARE(headers(), QStringList{QStringLiteral("1 hits in ") + m_a->GetFilePath() + QLatin1Char(' ')});
  QCOMPARE(rows().size(), 1);
}

void TestFindAll::requestDuringSearch_runsAfterIt()
{
  // A second request arrives while the first still visits the editors.
  bool asked = false;
  QMetaObject::Connection connection =
      connect(m_results, &CFindResultWnd::rowsAppended, this, [&asked] {
        // The exchange lets only the first batch of rows ask. Otherwise the rows of the second
        // search would start a third, and so on.
        if (!std::exchange(asked, true))
          CFindAll::instance()->OnStartFindAll(options(QStringLiteral("pin")));
      });
  QSignalSpy finished(CFindAll::instance(), &CFindAll::searchFinished);
  CFindAll::instance()->OnStartFindAll(options(QStringLiteral("needle")));
  // Each search reports its own end, so two signals mean that the queued request was neither lost
  // nor merged into the first.
  QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, LoadTimeout);
  // The lambda holds a reference to the local variable asked, so the connection must not outlive
  // this function on the normal path.
  disconnect(connection);
  QVERIFY(asked);
  evalInPage(m_results->page(), QStringLiteral("true"));
  QCOMPARE(headers(), QStringList{QStringLiteral("1 hits in ") + m_a->GetFilePath() + QLatin1Char(' ')});
  // Only the second search's row is left: in needle(pin) the word pin starts at index 7, shown as
  // column 8.
  QCOMPARE(rows(), QStringList{QStringLiteral("1 (2,8) needle(pin);")});
}

void TestFindAll::badOptions_changeNothing()
{
  QVERIFY(search([] { CFindAll::instance()->OnStartFindAll(options(QStringLiteral("needle"))); }));
  const QStringList before = rows();
  QSignalSpy finished(CFindAll::instance(), &CFindAll::searchFinished);
  // Three calls to refuse: an object with more text behind it, a replace without its replacement,
  // and a bare word that is not JSON.
  CFindAll::instance()->OnStartFindAll(QStringLiteral("{\"needle\":\"a\"}); document.title='x'; ({"));
  CFindAll::instance()->OnStartReplaceAll(QStringLiteral("{\"needle\":\"needle\"}"));
  CFindAll::instance()->FindAllInDocuments(QStringLiteral("needle"));
  QCOMPARE(finished.count(), 0);
  QCOMPARE(rows(), before);
  QCOMPARE(ZarnikTest::pageText(m_a), QStringLiteral("let needle = 1;\nneedle(pin);\n"));
}

// The row shows positions from 1, the editor reports them from 0: the row marked (2,20) must put
// the cursor at "1,19". Row index 3 is the second hit of document 3, after the two of document 1
// and the first of document 3.
void TestFindAll::clickRow_goesToLineAndColumn_data()
{
  QTest::addColumn<int>("rowIndex");
  QTest::addColumn<bool>("onMatch");
  QTest::addColumn<int>("docId");
  QTest::addColumn<QString>("position");
  QTest::newRow("match text") << 3 << true << 3 << "1,19";
  QTest::newRow("rest of row") << 3 << false << 3 << "1,19";
  QTest::newRow("first document") << 0 << false << 1 << "0,4";
}

void TestFindAll::clickRow_goesToLineAndColumn()
{
  QFETCH(int, rowIndex);
  QFETCH(bool, onMatch);
  QFETCH(int, docId);
  QFETCH(QString, position);
  QVERIFY(search([] { CFindAll::instance()->OnStartFindAll(options(QStringLiteral("needle"))); }));
  CCodeEditor *editor = docId == 1 ? m_a.data() : m_c.data();
  // Puts the cursor at the very start, which is none of the expected positions, so a cursor left
  // over from an earlier data row can't pass for a successful click.
  ZarnikTest::evalIn(editor, QStringLiteral("editor.gotoLine(1, 0, false); true"));
  // Clicks either the highlighted match inside the row or the row's cell itself; both must lead to
  // the same place.
  evalInPage(m_results->page(),
             QStringLiteral("var cell = document.querySelectorAll('#find-results .find-result-anchor')[%1];"
                            "(%2 ? cell.querySelector('.hyperace-match') : cell).click(); true")
                 .arg(rowIndex)
                 .arg(onMatch ? QStringLiteral("true") : QStringLiteral("false")));
  QTRY_COMPARE_WITH_TIMEOUT(m_activated, QList<int>{docId}, 10000);
  // The cursor is polled because the click travels from the results page through the application
  // to the editor's page, and none of these steps is awaited here.
  QTRY_COMPARE_WITH_TIMEOUT(
      ZarnikTest::evalIn(editor, QStringLiteral("var p = editor.getCursorPosition(); p.row + ',' + p.column")).toString(),
      position, 10000);

  // The header row does nothing.
  m_activated.clear();
  m_shown = 0;
  evalInPage(m_results->page(), QStringLiteral("document.querySelector('#find-results strong').click(); true"));
  // A row that does activate, clicked after it: once it arrives, the
  // header's click would have.
  evalInPage(m_results->page(), QStringLiteral("document.querySelector('#find-results td.find-result-anchor').click(); true"));
  QTRY_COMPARE_WITH_TIMEOUT(m_activated.size(), 1, 10000);
}

// A page busy as the search reaches it is waited for (here every page: they
// share one render process), and the search goes on after it; progress
// counts the documents; Cancel stops after the one being searched, whose
// late rows are dropped.
void TestFindAll::busyPage_waitedFor_progressTold_cancelStops()
{
  QSignalSpy progress(CFindAll::instance(), &CFindAll::searchProgress);
  // Keeps the page's script thread occupied for two seconds. Posted ahead of the search, it makes
  // the search's own script queue behind it.
  const QString loop = QStringLiteral("var t = Date.now(); while (Date.now() - t < 2000) {} 1");
  m_a->PostScript(loop);
  QVERIFY(search([] { CFindAll::instance()->OnStartFindAll(options(QStringLiteral("needle"))); }));
  QCOMPARE(rows().size(), 4);
  // Expected progress is one report before each document and a last one at the end. With four open
  // editors that is 0, 1, 2, 3 and then 4, each with a total of 4.
  int open = 0;
  QList<int> steps;
  for (const QPointer<CCodeEditor> &editor : std::as_const(m_editors))
    if (editor)
      steps << open++;
  steps << open;
  QList<int> done;
  for (const QList<QVariant> &told : std::as_const(progress)) {
    QCOMPARE(told.at(1).toInt(), open);
    done << told.at(0).toInt();
  }
  QCOMPARE(done, steps);

  // Cancelled while the first page is searched: nothing after it runs, and
  // its rows, when they come, are dropped.
  progress.clear();
  m_a->PostScript(loop);
  QSignalSpy finished(CFindAll::instance(), &CFindAll::searchFinished);
  CFindAll::instance()->OnStartFindAll(options(QStringLiteral("needle")));
  // The first report comes from within the start call. It is still the only one, because the busy
  // page has not answered.
  QCOMPARE(progress.size(), 1);
  QVERIFY(CFindAll::instance()->isSearching());
  CFindAll::instance()->cancel();
  // Cancelling reports the end at once, without waiting for the page that is still busy.
  QCOMPARE(finished.count(), 1);
  QVERIFY(!CFindAll::instance()->isSearching());
  QCOMPARE(ZarnikTest::evalIn(m_a, QStringLiteral("1")).toInt(), 1); // a has answered by now
  evalInPage(m_results->page(), QStringLiteral("true"));
  // Empty both ways: starting the second search cleared the four rows of the first, and the
  // cancelled page's rows were not added.
  QCOMPARE(rows().size(), 0);
  // A cancelled search sends no closing progress report either.
  QCOMPARE(progress.size(), 1);
}

// An editor destroyed while a search waits for it is passed over; one
// whose render process dies as it is searched (the whole renderer here, the
// results page's too) does not hold the search, and the pages come back
// searchable.
void TestFindAll::pageLostOrEditorGone_duringSearch_searchGoesOn_data()
{
  QTest::addColumn<bool>("kill");
  QTest::newRow("editor destroyed") << false;
  QTest::newRow("render process killed") << true;
}

void TestFindAll::pageLostOrEditorGone_duringSearch_searchGoesOn()
{
  QFETCH(bool, kill);
  QPointer<CCodeEditor> doomed = openEditor(QStringLiteral("doomed.txt"), "needle in the doomed one\n", 5);
  // Runs on every way out, failed checks included, so that later tests don't find a fifth
  // document. If the test has already deleted the editor the pointer is null and the delete does
  // nothing.
  const auto dropDoomed = qScopeGuard([&doomed] { delete doomed.data(); });
  QVERIFY(ZarnikTest::waitFor([&] { return doomed->isLoaded(); }, LoadTimeout));
  m_editors.move(m_editors.size() - 1, 0); // searched first
  // Three seconds of work keep the page from answering, so the delete or the kill below hits while
  // the search is waiting for it.
  doomed->PostScript(QStringLiteral("var t = Date.now(); while (Date.now() - t < 3000) {} 1"));
  QSignalSpy finished(CFindAll::instance(), &CFindAll::searchFinished);
  if (!kill) {
    CFindAll::instance()->OnStartFindAll(options(QStringLiteral("needle")));
    delete doomed.data();
    QVERIFY(finished.wait(LoadTimeout));
    evalInPage(m_results->page(), QStringLiteral("true"));
    // The destroyed editor has no heading, and the documents behind it were still searched.
    QCOMPARE(headers(), (QStringList{QStringLiteral("2 hits in ") + m_a->GetFilePath() + QLatin1Char(' '),
                                     QStringLiteral("2 hits in ") + m_c->GetFilePath() + QLatin1Char(' ')}));
    return;
  }
  CFindAll::instance()->OnStartFindAll(options(QStringLiteral("needle")));
  ::kill(static_cast<pid_t>(doomed->page()->renderProcessPid()), SIGKILL);
  QVERIFY(finished.wait(LoadTimeout));
  // The kill took the pages down together, so each has to load again before a second search can
  // show that it works.
  for (CCodeEditor *editor : {doomed.data(), m_a.data(), m_b.data(), m_c.data()})
    QVERIFY(ZarnikTest::waitFor([editor] { return editor->isLoaded(); }, LoadTimeout));
  QTRY_VERIFY_WITH_TIMEOUT(m_results->isPageReady(), LoadTimeout);
  QVERIFY(search([] { CFindAll::instance()->OnStartFindAll(options(QStringLiteral("needle"))); }));
  // The doomed document comes first because it was moved to the front of the list, not because of
  // its id.
  QCOMPARE(headers(), (QStringList{QStringLiteral("1 hits in ") + doomed->GetFilePath() + QLatin1Char(' '),
                                   QStringLiteral("2 hits in ") + m_a->GetFilePath() + QLatin1Char(' '),
                                   QStringLiteral("2 hits in ") + m_c->GetFilePath() + QLatin1Char(' ')}));
}

void TestFindAll::replaceAll_changesEveryDocumentAndListsNewWord()
{
  QVERIFY(search([this] {
    ZarnikTest::evalIn(m_a, QStringLiteral("window.external.OnStartReplaceAll('") +
                       options(QStringLiteral("needle"), QStringLiteral("pin")) + QStringLiteral("')"));
  }));
  // The text is read from the pages, not from the files. It shows that both occurrences in a.js
  // changed and the pin already there was left alone.
  QCOMPARE(ZarnikTest::pageText(m_a), QStringLiteral("let pin = 1;\npin(pin);\n"));
  QCOMPARE(ZarnikTest::pageText(m_b), QStringLiteral("nothing to see\n"));
  QCOMPARE(ZarnikTest::pageText(m_c), QStringLiteral("x = 'pin'\n\t<a href=\"q\">&amp; pin\\ it's</a>\n"));
  // Every occurrence of the new word, also the one that was there before.
  QCOMPARE(headers(), (QStringList{QStringLiteral("3 hits in ") + m_a->GetFilePath() + QLatin1Char(' '),
                                   QStringLiteral("2 hits in ") + m_c->GetFilePath() + QLatin1Char(' ')}));
  // Three in a.js, made up of two replaced words and the older pin, and two in the third document.
  QCOMPARE(rows().size(), 5);
}

// Needs the texts as replaceAll left them: three pins in the first document and two in the third
// give the five rows counted here.
void TestFindAll::closedDocument_clickDoesNothing()
{
  QVERIFY(search([] { CFindAll::instance()->OnStartFindAll(options(QStringLiteral("pin"))); }));
  QCOMPARE(rows().size(), 5);
  // The rows of the deleted document stay in the results page. Index 4 is its second hit, so the
  // click below asks for a document that is gone.
  delete m_c.data();
  QVERIFY(!m_c);
  evalInPage(m_results->page(),
             QStringLiteral("document.querySelectorAll('#find-results .find-result-anchor')[4].click(); true"));
  // The id still arrives, and the handler answers it with null.
  QTRY_COMPARE(m_activated, QList<int>{3});
  // The first document still answers.
  QCOMPARE(ZarnikTest::pageText(m_a), QStringLiteral("let pin = 1;\npin(pin);\n"));
  // A search without the closed document lists only the open ones.
  QVERIFY(search([] { CFindAll::instance()->OnStartFindAll(options(QStringLiteral("pin"))); }));
  QCOMPARE(headers(), QStringList{QStringLiteral("3 hits in ") + m_a->GetFilePath() + QLatin1Char(' ')});
}

void TestFindAll::longLineRows_showBoundedContext_data()
{
  QTest::addColumn<QString>("needle");
  QTest::addColumn<bool>("regExp");
  QTest::addColumn<QStringList>("expected"); // "ln col text" of each row
  const QString needle = QStringLiteral("NEEDLE");
  QTest::newRow("start, end, edges, surrogates")
      << needle << false
      << QStringList{
             QStringLiteral("1 0 (1,1) NEEDLE") + QString(100, QLatin1Char('a')) + Ellipsis,
             QStringLiteral("2 150 (2,151) ") + Ellipsis + QString(100, QLatin1Char('b')) + needle,
             QStringLiteral("3 100 (3,101) ") + QString(100, QLatin1Char('c')) + needle + QString(100, QLatin1Char('d')),
             QStringLiteral("4 101 (4,102) ") + Ellipsis + QString(100, QLatin1Char('c')) + needle +
                 QString(100, QLatin1Char('d')) + Ellipsis,
             // 100 units back from the match falls inside a pair: the whole
             // pair is shown, never half of one.
             QStringLiteral("5 121 (5,122) ") + Ellipsis + Emoji.repeated(50) + QStringLiteral("x") + needle +
                 Emoji.repeated(50) + Ellipsis,
         };
  // The expression takes all 400 letters of the last line as one match. The row shows the first
  // 300 and an ellipsis, and there is no context because nothing else is on the line.
  QTest::newRow("long match") << QStringLiteral("e{300,}") << true
                              << QStringList{QStringLiteral("6 0 (6,1) ") + QString(300, QLatin1Char('e')) + Ellipsis};
}

void TestFindAll::longLineRows_showBoundedContext()
{
  QFETCH(QString, needle);
  QFETCH(bool, regExp);
  QFETCH(QStringList, expected);
  QVERIFY(search([&] {
    // Written out here because options() has no field for regular expressions.
    CFindAll::instance()->OnStartFindAll(QStringLiteral("{\"needle\":\"%1\",\"caseSensitive\":true,\"regExp\":%2}")
                                             .arg(needle, regExp ? QStringLiteral("true") : QStringLiteral("false")));
  }));
  const QStringList found =
      evalInPage(m_results->page(),
                 QStringLiteral("Array.prototype.map.call(document.querySelectorAll('#find-results .find-result-anchor'),"
                                " function (e) { return e.getAttribute('ln') + ' ' + e.getAttribute('col') + ' ' +"
                                " e.textContent; })"))
          .toStringList();
  QCOMPARE(found, expected);
  // The highlight is the match itself (or its start).
  const QString firstMatch =
      evalInPage(m_results->page(), QStringLiteral("document.querySelector('#find-results .hyperace-match').textContent"))
          .toString();
  // In the plain case the highlight holds just the needle, without context. In the long case it is
  // the shortened match together with its ellipsis.
  QVERIFY2(firstMatch == needle || firstMatch == QString(300, QLatin1Char('e')) + Ellipsis, qPrintable(firstMatch));
}

void TestFindAll::longLineRow_clickGoesToExactColumn()
{
  QVERIFY(search([] { CFindAll::instance()->OnStartFindAll(options(QStringLiteral("NEEDLE"))); }));
  ZarnikTest::evalIn(m_long, QStringLiteral("editor.gotoLine(1, 0, false); true"));
  // The match at the end of the second line, clicked on its highlight.
  evalInPage(m_results->page(),
             QStringLiteral("document.querySelectorAll('#find-results .hyperace-match')[1].click(); true"));
  QTRY_COMPARE_WITH_TIMEOUT(m_activated, QList<int>{4}, 10000);
  // The row shows an ellipsis and 100 letters before the match, so the match is at index 101 of
  // the shown context. The cursor must still land at 150, its place in the document's full line.
  QTRY_COMPARE_WITH_TIMEOUT(
      ZarnikTest::evalIn(m_long, QStringLiteral("var p = editor.getCursorPosition(); p.row + ',' + p.column")).toString(),
      QStringLiteral("1,150"), 10000);
}

ZARNIK_TEST_MAIN(TestFindAll)
#include "tst_findall.moc"
