// ctest-labels: web
// Find results page: rows as the editor pages make them, hostile rows,
// queued calls before the page is ready, and clicks on rows.
#include "common/testenv.h"

#include "search/findresultwnd.h"

#include <QSignalSpy>
#include <QWebEnginePage>

namespace {
using ZarnikTest::evalInPage;
// The path goes in as it is, so markup in it reaches the results window as markup. It is filled in
// last, which leaves percent marks in it alone.
QString header(const QString &path, int hits)
{
  return QStringLiteral("<tr><td style=\"background:#fff8e1;color:#000;\"><strong>%1 hits in %2 </strong></td></tr>")
      .arg(hits)
      .arg(path);
}

QString row(int index, int line, int column, const QString &docId, const QString &before,
            const QString &match, const QString &after)
{
  // Each arg() call fills the lowest number still open, so the calls must keep the order of the
  // numbers. The line number fills both places marked 2.
  return QStringLiteral("<tr data-session=\"0\"><td class=\"find-result-anchor\" data-index=\"%1\" ln=\"%2\" "
                        "col=\"%3\" uniquedocid=\"%4\">(%2,%5) %6<span class=\"hyperace-match\">%7</span>%8<br></td></tr>")
      .arg(index)
      .arg(line)
      .arg(column)
      .arg(docId)
      .arg(column + 1)
      .arg(before, match, after);
}
} // namespace

class TestFindResultWnd : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void hostileRows_showAsTextAndRunNothing();
  void longLine_isKept();
  void callsBeforeReady_runInOrder();
  void clicks_data();
  void clicks();
  void clickTexts_data();
  void clickTexts();

private:
  QString rowTexts();
  int rowCount();
  CFindResultWnd *m_results = nullptr;
};

void TestFindResultWnd::initTestCase()
{
  m_results = new CFindResultWnd;
  m_results->resize(800, 400);
  m_results->show();
  QTRY_VERIFY_WITH_TIMEOUT(m_results->isPageReady(), 30000);
}

void TestFindResultWnd::cleanupTestCase()
{
  delete m_results;
}

// One page serves all cases but callsBeforeReady, so each case starts by emptying it. The wait
// makes sure that a clear still under way can't remove rows the case appends, nor old rows add to
// its counts.
void TestFindResultWnd::init()
{
  m_results->ClearResults();
  QTRY_COMPARE(rowCount(), 0);
}

QString TestFindResultWnd::rowTexts()
{
  return evalInPage(m_results->page(),
                    QStringLiteral("Array.prototype.map.call(document.querySelectorAll('#find-results tr'),"
                                   " function (r) { return r.textContent; }).join('|')"))
      .toString();
}

// Counts header rows as well as match rows.
int TestFindResultWnd::rowCount()
{
  return evalInPage(m_results->page(), QStringLiteral("document.querySelectorAll('#find-results tr').length")).toInt();
}

void TestFindResultWnd::hostileRows_showAsTextAndRunNothing()
{
  // The header carries the file path unencoded; a path may hold markup.
  const QString path = QStringLiteral("/tmp/<img src=x onerror=\"document.title='pwned'\">'\\x.js");
  // Four pieces: a header with markup in the path, a match row with a script element in its text,
  // a cell with event handlers and a frame, and an element outside any row.
  const QString rows =
      header(path, 2) +
      row(0, 1, 4, QStringLiteral("3"), QStringLiteral("a\\b&nbsp;'q'&nbsp;&quot;"), QStringLiteral("&lt;tag&gt;"),
          QStringLiteral("&amp;&nbsp;&nbsp;&nbsp;&nbsp;\u2028</td><script>document.title='pwned'</script>")) +
      QStringLiteral("<tr><td onclick=\"document.title='pwned'\" onmouseover=\"document.title='pwned'\">"
                     "<iframe src=\"http://127.0.0.1:9/\"></iframe>x</td></tr>") +
      QStringLiteral("<div>stray</div>");
  m_results->AppendResultRows(rows);
  // The element outside the rows must not add one.
  QTRY_COMPARE(rowCount(), 3);
  const QString texts = rowTexts();
  // The path's tag is visible as text. Its src value has gained quotes, so the text shown is the
  // tag written out again after parsing, not a copy of the input. The encoded "&lt;tag&gt;" reads
  // as "<tag>", and the line separator U+2028 is kept.
  QVERIFY2(texts.startsWith(QStringLiteral("2 hits in /tmp/<img src=\"x\" onerror=\"document.title='pwned'\">'\\x.js |"
                                           "(1,5) a\\b\u00a0'q'\u00a0\"<tag>&\u00a0\u00a0\u00a0\u00a0\u2028")),
           qPrintable(texts));
  QVERIFY(texts.endsWith(QStringLiteral("|<iframe src=\"http://127.0.0.1:9/\"></iframe>x")));
  // Counts forbidden elements, then elements with a handler attribute; both must be 0 even though
  // the same words are visible as text.
  const QString dangerous = evalInPage(m_results->page(),
      QStringLiteral("var t = document.getElementById('find-results');"
                     "[t.querySelectorAll('img,script,iframe,div').length,"
                     " t.querySelectorAll('[onclick],[onmouseover],[onerror]').length].join(',')")).toString();
  QCOMPARE(dangerous, QStringLiteral("0,0"));
  // The last cell is the one that came with a click handler, which would change the title if it
  // had been kept.
  evalInPage(m_results->page(), QStringLiteral("document.querySelector('#find-results tr:last-child td').click(); 1"));
  // Had markup run, it would have done so by the time a later script runs.
  evalInPage(m_results->page(), QStringLiteral("new Promise(function (done) { setTimeout(done, 0); })"));
  QVERIFY(m_results->page()->title() != QStringLiteral("pwned"));
  QVERIFY(evalInPage(m_results->page(), QStringLiteral("document.title")).toString() != QStringLiteral("pwned"));
}

void TestFindResultWnd::longLine_isKept()
{
  const QString longText = QString(2 * 1024 * 1024, QLatin1Char('y'));
  m_results->AppendResultRows(header(QStringLiteral("/tmp/big.txt"), 1) +
                              row(0, 1, 0, QStringLiteral("1"), QString(), QStringLiteral("needle"), longText));
  QTRY_COMPARE_WITH_TIMEOUT(rowCount(), 2, 20000);
  const int length = evalInPage(m_results->page(),
      QStringLiteral("document.querySelector('.find-result-anchor').textContent.length")).toInt();
  // "(1,1) " and "needle" have 6 characters each, so with the 2,097,152 of the long text the cell
  // must hold 2,097,164. A line cut anywhere would come out shorter.
  QCOMPARE(length, 6 + 6 + longText.size());
}

void TestFindResultWnd::callsBeforeReady_runInOrder()
{
  // A window of its own, because the shared one has been ready since initTestCase. No event is
  // handled between show() and the check below.
  CFindResultWnd fresh;
  fresh.show();
  QVERIFY(!fresh.isPageReady());
  QSignalSpy appended(&fresh, &CFindResultWnd::rowsAppended);
  fresh.AppendResultRows(header(QStringLiteral("/old.js"), 1));
  fresh.ClearResults(); // a new search before the page came up
  fresh.AppendResultRows(header(QStringLiteral("/a.js"), 1));
  fresh.AppendResultRows(header(QStringLiteral("/b.js"), 1));
  // The signal comes with the call, not when the page has taken the rows: three appends give three
  // signals before the page is ready, and the clear gives none.
  QCOMPARE(appended.count(), 3);
  QTRY_VERIFY_WITH_TIMEOUT(fresh.isPageReady(), 30000);
  QString texts;
  // The header of /old.js is missing because the clear was carried out after it and before the
  // other two. Lost or reordered calls would give another text.
  QTRY_VERIFY_WITH_TIMEOUT(
      (texts = evalInPage(fresh.page(), QStringLiteral("document.getElementById('find-results').textContent"))
                   .toString()) == QStringLiteral("1 hits in /a.js 1 hits in /b.js "),
      10000);
}

void TestFindResultWnd::clicks_data()
{
  // Which cell of the table is clicked (in row order), and whether on its match text.
  QTest::addColumn<int>("cell");
  QTest::addColumn<bool>("onMatch");
  QTest::addColumn<bool>("activates");
  QTest::newRow("match text") << 1 << true << true;
  QTest::newRow("rest of row") << 1 << false << true;
  QTest::newRow("header") << 0 << false << false;
  QTest::newRow("script in line number") << 2 << false << false;
  // Read as a number, "007" would be 7, the id in the valid row. It is refused because the text
  // isn't the plain form of the number.
  QTest::newRow("padded id") << 3 << false << false;
}

void TestFindResultWnd::clicks()
{
  QFETCH(int, cell);
  QFETCH(bool, onMatch);
  QFETCH(bool, activates);
  // Gives cells 0 to 3 in the order the data rows name them: the header, the valid row, the script
  // in place of a line number and the padded id.
  m_results->AppendResultRows(
      header(QStringLiteral("/tmp/a.js"), 3) +
      row(0, 12, 4, QStringLiteral("7"), QStringLiteral("let&nbsp;"), QStringLiteral("needle"), QStringLiteral(";")) +
      QStringLiteral("<tr><td class=\"find-result-anchor\" ln=\"1);alert(1\" col=\"0\" uniquedocid=\"7\">x</td></tr>"
                     "<tr><td class=\"find-result-anchor\" ln=\"1\" col=\"0\" uniquedocid=\"007\">x</td></tr>"));
  QTRY_COMPARE(rowCount(), 4);
  const QString script =
      QStringLiteral("var cell = document.querySelectorAll('#find-results td')[%1];"
                     "(%2 ? cell.querySelector('.hyperace-match') : cell).click(); true")
          .arg(cell)
          .arg(onMatch ? QStringLiteral("true") : QStringLiteral("false"));
  QSignalSpy activated(m_results, &CFindResultWnd::resultActivated);
  QVERIFY(evalInPage(m_results->page(), script).toBool());
  if (activates) {
    QTRY_COMPARE(activated.count(), 1);
    // The signal carries id, line and column, with the line counted from 1 and the column from 0
    // as in the row's attributes.
    QCOMPARE(activated.at(0), (QVariantList{7, 12, 4}));
  } else {
    // A click that does activate, behind it on the same channel: once it
    // arrives, the first one would have.
    QVERIFY(evalInPage(m_results->page(),
                       QStringLiteral("document.querySelectorAll('#find-results td')[%1].click(); true").arg(1))
              .toBool());
    QTRY_COMPARE(activated.count(), 1);
    // The values tell which click came through: the row with the padded id would have given 7, 1,
    // 0 if it had been accepted.
    QCOMPARE(activated.at(0), (QVariantList{7, 12, 4}));
  }
}

void TestFindResultWnd::clickTexts_data()
{
  QTest::addColumn<QString>("ln");
  QTest::addColumn<QString>("col");
  QTest::addColumn<QString>("id");
  QTest::addColumn<bool>("activates");
  QTest::newRow("plain") << "3" << "0" << "1" << true;
  // Lines start at 1 and columns at 0, so 0 is refused here but accepted as a column in the row
  // above.
  QTest::newRow("line 0") << "0" << "0" << "1" << false;
  QTest::newRow("negative column") << "3" << "-1" << "1" << false;
  QTest::newRow("empty id") << "3" << "0" << "" << false;
  QTest::newRow("negative id") << "3" << "0" << "-1" << false;
  QTest::newRow("id with sign") << "3" << "0" << "+1" << false;
  // One less than 2 to the power of 32, which fits an unsigned 32-bit number but not a signed one,
  // whose largest value is 2147483647.
  QTest::newRow("id too big") << "3" << "0" << "4294967295" << false;
  QTest::newRow("line with space") << " 3" << "0" << "1" << false;
  QTest::newRow("script") << "3" << "0);alert(1" << "1" << false;
}

// Calls the slot directly with texts a page could send. The count is read straight after the call,
// so the signal must come before OnResultClick returns.
void TestFindResultWnd::clickTexts()
{
  QFETCH(QString, ln);
  QFETCH(QString, col);
  QFETCH(QString, id);
  QFETCH(bool, activates);
  QSignalSpy activated(m_results, &CFindResultWnd::resultActivated);
  m_results->OnResultClick(ln, col, id);
  QCOMPARE(activated.count(), activates ? 1 : 0);
}

ZARNIK_TEST_MAIN(TestFindResultWnd)
#include "tst_findresultwnd.moc"
