// ctest-labels: web slow
// Find in Folder over a real temporary tree with real ripgrep: .gitignore,
// a binary file, an unreadable folder, a loop of links, names with spaces
// and accents, regular expressions and literal text with their characters,
// an open document whose unsaved text differs from its file, the rows in
// the real results page and clicks on them, Stop in the middle, and an
// engine that is missing or refuses the search.
#include "common/testenv.h"

#include "editor/codeeditor.h"
#include "search/findinfolder.h"
#include "search/findresultwnd.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>

#include <unistd.h>

namespace {
using ZarnikTest::evalInPage;
// Milliseconds, so one minute. It bounds the waits for the page, the editor and the end of a
// search; the shorter 10000 is used where a click on the page should take effect.
constexpr int Timeout = 60000;
// Differs from 0, the id carried by rows that come from files on disk, so the id alone tells which
// source a row was read from.
constexpr int OpenDocumentId = 5;
const QString SpacedFolder = QStringLiteral("dossier \u00e9t\u00e9");
const QString SpacedFile = QStringLiteral("na\u00efve file.css");
} // namespace

// The tests share one tree, one results window and one search object, all built in initTestCase.
// Each test starts its own search, whose outcome and rows replace the previous ones, so none
// relies on rows another has left.
class TestFindInFolder : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanupTestCase();
  void search_listsWhatTheOptionsSelect_data();
  void search_listsWhatTheOptionsSelect();
  void unreadableAndLoop_areReportedAndTheRestSearched();
  void clickRow_opensDocumentOrFile();
  void stopInTheMiddle_endsAtOnceAndKeepsRows();
  void engineMissing_saysSo();
  void badRegularExpression_saysWhatRipgrepSaid();

private:
  bool search(const FolderSearchOptions &options);
  FolderSearchOptions options(const QString &text) const;
  QStringList rows(); // "relative/path:line:column:id", sorted
  QString status();
  QString path(const QString &relative) const { return m_dir.filePath(relative); }

  QTemporaryDir m_dir;
  // Kept apart from m_dir so that the wrapper script is not itself a file in the searched tree.
  QTemporaryDir m_tools;
  QMainWindow *m_frame = nullptr;
  CFindResultWnd *m_results = nullptr;
  CFindInFolder *m_search = nullptr;
  // Created without a parent, so cleanupTestCase deletes it. The QPointer turns null if the editor
  // goes away, which the documents provider tests before using it.
  QPointer<CCodeEditor> m_open;
  QString m_engine;
  // Calls of the result opener in the order they came: document id, file, line from 1, column from
  // 0.
  QList<std::tuple<int, QString, int, int>> m_opened;
};

void TestFindInFolder::initTestCase()
{
  QVERIFY(m_dir.isValid());
  m_engine = CFindInFolder::defaultEnginePath();
  // Fails here instead of skipping. Qt Test then runs no test function but still calls
  // cleanupTestCase, where deleting the pointers that are still null does nothing.
  if (m_engine.isEmpty())
    QFAIL("ripgrep (rg) is not installed: tools/install-deps installs it");
  using ZarnikTest::writeFile;
  QDir().mkpath(path(QStringLiteral("ignored")));
  QDir().mkpath(path(SpacedFolder));
  QDir().mkpath(path(QStringLiteral("locked")));
  QDir().mkpath(path(QStringLiteral("loop")));
  QDir().mkpath(path(QStringLiteral(".hidden")));
  // By default ripgrep obeys .gitignore only inside a git repository, and this folder makes the
  // tree look like one. It also holds a file with the searched word, which must not be listed.
  QDir().mkpath(path(QStringLiteral(".git")));
  QVERIFY(!writeFile(m_dir, QStringLiteral(".gitignore"), "ignored/\n*.log\n").isEmpty());
  // Columns count from 0: in the first line "color" follows the seven characters "body { " and is
  // at 7; in the second it follows ".x { background-" and is at 16.
  writeFile(m_dir, QStringLiteral("a.css"), "body { color: red; }\n.x { background-color: blue; }\n");
  writeFile(m_dir, QStringLiteral("b.txt"), "colors and colorful\n");
  writeFile(m_dir, QStringLiteral("index.php"), "<?php echo 'Color'; ?>\n");
  writeFile(m_dir, QStringLiteral("ignored/skip.css"), "color\n");
  writeFile(m_dir, QStringLiteral("debug.log"), "color\n");
  // The length is given because the text holds a zero byte: 5 + 1 + 13 characters make 19. Without
  // it the array would end at the zero byte and the file would be plain text reading "color".
  writeFile(m_dir, QStringLiteral("image.bin"), QByteArray("color\0binary color\n", 19));
  writeFile(m_dir, SpacedFolder + QLatin1Char('/') + SpacedFile, "h1 { color: green }\n");
  writeFile(m_dir, QStringLiteral("locked/in.css"), "color\n");
  writeFile(m_dir, QStringLiteral(".hidden/h.css"), "color\n");
  writeFile(m_dir, QStringLiteral(".git/config"), "color\n");
  writeFile(m_dir, QStringLiteral("meta.txt"), "x = a+b (c) [d] $e\n");
  // On disk the open document has a match its unsaved text no longer has.
  writeFile(m_dir, QStringLiteral("open.css"), "color old\n");
  // The link leads back to the root of the tree. An engine that followed it without noticing the
  // loop would find each file again under loop/back.
  QVERIFY(QFile::link(m_dir.path(), path(QStringLiteral("loop/back"))));
  // With no permission bits at all the folder can be neither listed nor entered, so in.css stays
  // out of reach.
  QVERIFY(QFile::setPermissions(path(QStringLiteral("locked")), QFileDevice::Permissions()));
  // Root reads every folder whatever its bits: the engine then runs without
  // the capabilities that allow it, as a user's would.
  if (::geteuid() == 0) {
    QVERIFY(m_tools.isValid());
    // A program started by root gets its capabilities within the bounding set, so taking the two
    // out makes the locked folder unreadable again. Both exec steps keep the process id, so the
    // process the search started becomes ripgrep itself, and "$@" hands over arguments with spaces
    // unbroken.
    m_engine = writeFile(m_tools.filePath(QStringLiteral("rg-as-user")),
                         "#!/bin/sh\nexec setpriv --bounding-set=-dac_override,-dac_read_search -- " +
                             QFile::encodeName(CFindInFolder::defaultEnginePath()) + " \"$@\"\n",
                         QFileDevice::ExeOwner);
    QVERIFY(!m_engine.isEmpty());
  }

  m_frame = new QMainWindow;
  m_results = new CFindResultWnd(m_frame);
  m_frame->setCentralWidget(m_results);
  m_frame->resize(1000, 600);
  m_frame->show();
  // The tests read rows and status by running scripts in this page, so nothing may start before it
  // is ready.
  QTRY_VERIFY_WITH_TIMEOUT(m_results->isPageReady(), Timeout);

  m_open = new CCodeEditor;
  m_open->setUniqueDocId(OpenDocumentId);
  m_open->SetFilePath(path(QStringLiteral("open.css")));
  m_open->resize(600, 300);
  m_open->show();
  QVERIFY(ZarnikTest::waitFor([this] { return m_open->isLoaded(); }, Timeout));
  m_open->SetText(QStringLiteral("p { color: red }\n"));
  // The provider below reads the shadow copy of the text, so the tests must wait until it has
  // caught up with SetText. In this text "color" is at column 4; on disk it is at 0, which shows
  // which of the two was searched.
  QVERIFY(ZarnikTest::waitFor([this] { return m_open->shadowText() == QStringLiteral("p { color: red }\n"); },
                              Timeout));

  m_search = new CFindInFolder(m_frame);
  m_search->setEnginePath(m_engine);
  m_search->setResultsWindow(m_results);
  m_search->setDocumentsProvider([this] {
    QList<FolderSearchDocument> documents;
    if (m_open) {
      // The callback captures the snapshot by value and not the editor, so the text it returns is
      // the one taken when the provider was called.
      const CCodeEditor::ShadowSnapshot snapshot = m_open->shadowSnapshot();
      documents.append({m_open->uniqueDocId(), m_open->GetFilePath(),
                        [snapshot] { return snapshot.content.join(QStringLiteral("\n")).toUtf8(); }});
    }
    return documents;
  });
  // Only records the call, so a test can compare what a click asked for without any file being
  // opened.
  m_search->setResultOpener([this](int id, const QString &file, int line, int column) {
    m_opened.append({id, file, line, column});
  });
}

void TestFindInFolder::cleanupTestCase()
{
  // Must come before m_dir is destroyed: the temporary tree can be removed only if this folder can
  // be listed and entered again.
  QFile::setPermissions(path(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner);
  delete m_open.data();
  delete m_frame;
}

FolderSearchOptions TestFindInFolder::options(const QString &text) const
{
  FolderSearchOptions o;
  o.text = text;
  o.folder = m_dir.path();
  return o;
}

// Runs one search to its end; false means that no outcome was shown within Timeout.
bool TestFindInFolder::search(const FolderSearchOptions &options)
{
  QSignalSpy shown(m_search, &CFindInFolder::outcomeShown);
  m_search->start(options);
  // wait() runs the event loop, which the search and the page both need. The bare "true" is a
  // round trip to the page, made before the caller reads rows or status from it.
  return shown.wait(Timeout) && evalInPage(m_results->page(), QStringLiteral("true")).toBool();
}

QStringList TestFindInFolder::rows()
{
  // The values come from the attributes of the rows in the page, not from the search object, so
  // the whole way to the screen is tested. JSON brings them over as a single string.
  const QString json =
      evalInPage(m_results->page(),
                 QStringLiteral("JSON.stringify(Array.prototype.map.call("
                                "document.querySelectorAll('#find-results .find-result-anchor'), function (e) {"
                                " return [e.getAttribute('data-path'), e.getAttribute('ln'), e.getAttribute('col'),"
                                " e.getAttribute('uniqueDocId')]; }))"))
          .toString();
  QStringList out;
  const QString root = m_dir.path() + QLatin1Char('/');
  for (const QJsonValue &row : QJsonDocument::fromJson(json.toUtf8()).array()) {
    const QJsonArray cells = row.toArray();
    QString file = cells.at(0).toString();
    if (file.startsWith(root))
      file = file.mid(root.size());
    out << QStringLiteral("%1:%2:%3:%4").arg(file, cells.at(1).toString(), cells.at(2).toString(),
                                             cells.at(3).toString());
  }
  // Sorted because the order in which files are found is not fixed.
  out.sort();
  return out;
}

QString TestFindInFolder::status()
{
  // The last expression is the script's value: the class of the status bar, or "hidden", then its
  // text, as in "done: ...".
  return evalInPage(m_results->page(),
                    QStringLiteral("var s = document.getElementById('status');"
                                   "(s.hidden ? 'hidden' : s.className) + ': ' + "
                                   "document.getElementById('status-text').textContent"))
      .toString();
}

void TestFindInFolder::search_listsWhatTheOptionsSelect_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("regularExpression");
  QTest::addColumn<bool>("matchCase");
  QTest::addColumn<bool>("wholeWord");
  QTest::addColumn<bool>("skipIgnored");
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QStringList>("expected");
  const QString spaced = SpacedFolder + QLatin1Char('/') + SpacedFile + QStringLiteral(":1:5:0");
  const QString open = QStringLiteral("open.css:1:4:%1").arg(OpenDocumentId);
  // Never: the ignored files, the binary one, the unreadable folder, .git,
  // the loop's second way in, the open document's file on disk.
  QTest::newRow("default") << "color" << false << false << false << true << ""
                           << QStringList{".hidden/h.css:1:0:0", "a.css:1:7:0", "a.css:2:16:0", "b.txt:1:0:0",
                                          "b.txt:1:11:0", "index.php:1:12:0", open, spaced};
  QTest::newRow("match case") << "Color" << false << true << false << true << ""
                              << QStringList{"index.php:1:12:0"};
  // "colors" and "colorful" both go on with a letter after "color", so neither is a whole word.
  QTest::newRow("whole word") << "color" << false << false << true << true << "*.txt"
                              << QStringList{};
  // The hyphen in "background-color" is no word character, so that match counts as a whole word.
  // Turning skipIgnored off adds debug.log and ignored/skip.css; the filter leaves out image.bin.
  QTest::newRow("ignored files too") << "color" << false << true << true << false << "*.log, *.css"
                                     << QStringList{".hidden/h.css:1:0:0", "a.css:1:7:0", "a.css:2:16:0",
                                                    "debug.log:1:0:0", "ignored/skip.css:1:0:0", open, spaced};
  // Blanks around the patterns are dropped and a semicolon separates them as a comma does. *.PHP
  // does not select index.php.
  QTest::newRow("filter is case-sensitive") << "color" << false << false << false << true << " *.css; *.PHP"
                                            << QStringList{".hidden/h.css:1:0:0", "a.css:1:7:0", "a.css:2:16:0",
                                                           open, spaced};
  QTest::newRow("literal with regex characters") << "a+b (c) [d] $e" << false << true << false << true << ""
                                                 << QStringList{"meta.txt:1:4:0"};
  // Here + means "one or more a", then b. In meta.txt a real plus sign stands between the two
  // letters, so nothing matches.
  QTest::newRow("same text as a regular expression") << "a+b" << true << true << false << true << ""
                                                     << QStringList{};
  QTest::newRow("regular expression") << "b \\(c\\) \\[d\\]|colou?rful" << true << true << false << true << ""
                                      << QStringList{"b.txt:1:11:0", "meta.txt:1:6:0"};
}

void TestFindInFolder::search_listsWhatTheOptionsSelect()
{
  QFETCH(QString, text);
  QFETCH(bool, regularExpression);
  QFETCH(bool, matchCase);
  QFETCH(bool, wholeWord);
  QFETCH(bool, skipIgnored);
  QFETCH(QString, filter);
  QFETCH(QStringList, expected);
  FolderSearchOptions o = options(text);
  o.regularExpression = regularExpression;
  o.matchCase = matchCase;
  o.wholeWord = wholeWord;
  o.skipIgnored = skipIgnored;
  o.filter = filter;
  QVERIFY(search(o));
  // rows() is sorted too. The table puts the accented file last, though it sorts between b.txt and
  // index.php.
  expected.sort();
  QCOMPARE(rows(), expected);
  QCOMPARE(m_search->outcome().status, FolderSearchOutcome::Status::Finished);
  QCOMPARE(m_search->matches(), qint64(expected.size()));
  QVERIFY2(status().startsWith(QStringLiteral("done: \"") + text), qPrintable(status()));
}

void TestFindInFolder::unreadableAndLoop_areReportedAndTheRestSearched()
{
  QVERIFY(search(options(QStringLiteral("color"))));
  // a.css and b.txt give two rows each, .hidden/h.css, index.php, open.css and the accented file
  // one each: 8 matches in 6 files.
  QCOMPARE(rows().size(), 8);
  const QString problem = m_search->outcome().problem;
  QVERIFY2(problem.contains(QStringLiteral("locked")) && problem.contains(QStringLiteral("Permission denied")),
           qPrintable(problem));
  QVERIFY2(problem.contains(QStringLiteral("loop")), qPrintable(problem));
  const QString shown = status();
  QVERIFY2(shown.contains(QStringLiteral("8 matches in 6 files")) &&
               shown.contains(QStringLiteral("Not everything could be read")),
           qPrintable(shown));
  // The rows show their text with the match marked.
  const QString spacedRow =
      evalInPage(m_results->page(), QStringLiteral("var c = document.querySelector('[data-path$=\"%1\"]');"
                                                   "c.textContent + '|' +"
                                                   " c.querySelector('.hyperace-match').textContent")
                                        .arg(SpacedFile))
          .toString();
  // The row shows the column counted from 1, so 5 becomes 6, and the spaces of the found line as
  // no-break spaces.
  QCOMPARE(spacedRow, QStringLiteral("(1,6) h1\u00a0{\u00a0color:\u00a0green\u00a0}|color"));
}

void TestFindInFolder::clickRow_opensDocumentOrFile()
{
  QVERIFY(search(options(QStringLiteral("color"))));
  m_opened.clear();
  evalInPage(m_results->page(),
             QStringLiteral("document.querySelector('[data-path$=\"a.css\"][ln=\"2\"] .hyperace-match').click();"
                            "document.querySelector('[data-path$=\"open.css\"]').click(); true"));
  QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 2, 10000);
  QCOMPARE(m_opened.at(0), std::make_tuple(0, path(QStringLiteral("a.css")), 2, 16));
  QCOMPARE(m_opened.at(1), std::make_tuple(OpenDocumentId, path(QStringLiteral("open.css")), 1, 4));
}

void TestFindInFolder::stopInTheMiddle_endsAtOnceAndKeepsRows()
{
  // Enough that the search is still going when its first rows are shown.
  QTemporaryDir big;
  QVERIFY(big.isValid());
  const QByteArray line = "color color color color color color color color\n";
  const QByteArray content = line.repeated(2000);
  for (int i = 0; i < 400; ++i)
    QVERIFY(!ZarnikTest::writeFile(big, QStringLiteral("f%1.txt").arg(i), content).isEmpty());
  FolderSearchOptions o = options(QStringLiteral("color"));
  o.folder = big.path();
  QSignalSpy stopped(m_search, &CFindInFolder::engineStopped);
  QSignalSpy finished(m_search, &CFindInFolder::finished);
  m_search->start(o);
  QVERIFY(ZarnikTest::waitFor([this] { return m_search->matches() > 0; }, Timeout));
  // Without this check a search that had already ended would make the Stop below meaningless.
  QVERIFY(m_search->isRunning());
  // Stop as the page's button does.
  evalInPage(m_results->page(), QStringLiteral("document.getElementById('status-stop').click(); true"));
  QTRY_VERIFY_WITH_TIMEOUT(!m_search->isRunning(), 10000);
  QCOMPARE(finished.count(), 1);
  QCOMPARE(m_search->outcome().status, FolderSearchOutcome::Status::Stopped);
  // The engine may end before or after the search is reported finished. wait() counts only signals
  // that come after it is called, hence the look at the count first.
  QVERIFY(stopped.count() == 1 || stopped.wait(Timeout));
  QVERIFY(m_search->matches() > 0);
  // 400 files of 2000 lines with 8 matches each would give 6,400,000; fewer means that the search
  // was cut short.
  QVERIFY(m_search->matches() < qint64(400) * 2000 * 8);
  // Once the engine is gone nothing more arrives: the rows are what was counted.
  evalInPage(m_results->page(), QStringLiteral("true"));
  // The page holds at most MaxRows rows while matches() counts on, so the smaller number is
  // expected. The comparison is repeated until the page has caught up.
  QTRY_COMPARE_WITH_TIMEOUT(evalInPage(m_results->page(),
                                       QStringLiteral("document.querySelectorAll('.find-result-anchor').length"))
                                .toLongLong(),
                            qMin(m_search->matches(), CFolderSearchWorker::MaxRows), 10000);
  QVERIFY2(status().startsWith(QStringLiteral("done: Stopped.")), qPrintable(status()));
}

void TestFindInFolder::engineMissing_saysSo()
{
  m_search->setEnginePath(m_dir.filePath(QStringLiteral("no-such-rg")));
  QVERIFY(search(options(QStringLiteral("color"))));
  // Restored ahead of the comparisons: one that fails returns from the function at once, and the
  // next test needs the real engine.
  m_search->setEnginePath(m_engine);
  QCOMPARE(m_search->outcome().status, FolderSearchOutcome::Status::EngineMissing);
  // The rows of the search before must be gone as well, not just no new ones added.
  QCOMPARE(rows(), QStringList{});
  const QString shown = status();
  QVERIFY2(shown.startsWith(QStringLiteral("error: ")) && shown.contains(QStringLiteral("\"ripgrep\"")),
           qPrintable(shown));
}

void TestFindInFolder::badRegularExpression_saysWhatRipgrepSaid()
{
  // The group is never closed, so ripgrep rejects the expression.
  FolderSearchOptions o = options(QStringLiteral("(color"));
  o.regularExpression = true;
  QVERIFY(search(o));
  QCOMPARE(m_search->outcome().status, FolderSearchOutcome::Status::EngineFailed);
  const QString shown = status();
  QVERIFY2(shown.startsWith(QStringLiteral("error: ")) && shown.contains(QStringLiteral("regex parse error")),
           qPrintable(shown));
  // The same search read literally finds nothing, and says so plainly.
  o.regularExpression = false;
  QVERIFY(search(o));
  // Finding nothing is not a failure, nor is the locked folder, which is part of this search too.
  QCOMPARE(m_search->outcome().status, FolderSearchOutcome::Status::Finished);
  QVERIFY2(status().contains(QStringLiteral("0 matches in 0 files")), qPrintable(status()));
}

ZARNIK_TEST_MAIN(TestFindInFolder)
#include "tst_findinfolder.moc"
