// ctest-labels: web
// The tutorials window with the real web engine and pages served on
// loopback: the placeholder until the first page, the history as pages are
// visited by links (Back, Forward, an equal page, eleven pages), Start Page
// bypassing the cache, the toolbar, and closing that only hides; the
// program's own pages when no tutorials page is set or it cannot be reached.
#include "common/localhttpserver.h"
#include "common/testenv.h"
#include "core/appsettings.h"
#include "core/commandids.h"
#include "core/shortcutlist.h"
#include "online/helppages.h"
#include "online/tutorialbrowser.h"

#include <QAction>
#include <QPointer>
#include <QSignalSpy>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineView>

using ZarnikTest::LocalHttpServer;

namespace {

// The title goes into both the title element, which the browser's history records, and the
// heading. A non-empty `next` adds a link with the id "next", the one followLink() clicks. Without
// it the script finds no element, no page arrives and followLink() fails after its wait, so such a
// page can only end a chain.
QByteArray html(const QByteArray &title, const QByteArray &next = {})
{
  QByteArray page = "<!DOCTYPE html><html><head><title>" + title + "</title></head><body><h1>" + title + "</h1>";
  if (!next.isEmpty())
    page += "<a id=\"next\" href=\"" + next + "\">next</a>";
  return page + "</body></html>";
}

// Keeps the order of entries(), so the first address is the page added last.
QStringList historyUrls(const CTutorialBrowser &browser)
{
  QStringList list;
  for (const CHistoryObj &entry : browser.history().entries())
    list.append(entry.url);
  return list;
}

} // namespace

class TestTutorialBrowser : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase() { HelpPages::registerScheme(); }
  void init();
  void cleanup();

  void placeholder_untilFirstPageLoads();
  void noTutorialsPage_showsOwnPages();
  void unreachableTutorialsPage_showsOwnPages();
  void toolbar_buttonsInOrder();
  void pagesByLinks_backAndForward();
  void equalPage_notAddedTwice();
  void elevenPages_keepTheTenNewest();
  void startPage_bypassesCache();
  void close_onlyHides();

private:
  // A browser on `startPath` of the server; waits for its first page unless
  // `waitForFirst` is false.
  CTutorialBrowser *makeBrowser(const QByteArray &startPath, bool waitForFirst = true);
  // Clicks the page's "next" link and waits until the page it leads to is in.
  bool followLink();
  // `count` is the total of completed pages so far, not how many more to wait for.
  bool waitForPages(int count);
  QString url(const QByteArray &path) const { return m_server->url(QString::fromLatin1(path)); }

  LocalHttpServer *m_server = nullptr;
  // Made without a parent, so cleanup() has to delete it.
  CTutorialBrowser *m_browser = nullptr;
  // Records navigateComplete of m_browser from its creation on; null until makeBrowser() has run.
  QSignalSpy *m_completed = nullptr;
};

void TestTutorialBrowser::init()
{
  // Settings are stored outside the test object, so a tutorials page set by one test would reach
  // the next. sync() writes the clearing out before another settings object reads the profile.
  QSettings profile = AppSettings::openProfile();
  profile.clear();
  profile.sync();
  m_server = new LocalHttpServer(this);
  QVERIFY(m_server->listen());
}

void TestTutorialBrowser::cleanup()
{
  // The browser goes before the server it loads from. A test that failed before makeBrowser()
  // leaves null pointers here, which delete accepts, and resetting them keeps that true for the
  // next test.
  delete m_completed;
  m_completed = nullptr;
  delete m_browser;
  m_browser = nullptr;
  delete m_server;
  m_server = nullptr;
}

CTutorialBrowser *TestTutorialBrowser::makeBrowser(const QByteArray &startPath, bool waitForFirst)
{
  // The constructor takes no address, so the start page has to be in the settings before the
  // browser is made.
  AppSettings().setTutorialsPage(startPath.isEmpty() ? QString() : url(startPath));
  m_browser = new CTutorialBrowser;
  // Attached before events are processed here again, so that a first page finishing later is
  // counted.
  m_completed = new QSignalSpy(m_browser, &CTutorialBrowser::navigateComplete);
  // A null result means that the first page did not come. The browser still exists then, and
  // cleanup() deletes it through m_browser.
  if (waitForFirst && !waitForPages(1))
    return nullptr;
  return m_browser;
}

bool TestTutorialBrowser::waitForPages(int count)
{
  // The wait ends at `count` or more, and the second test then refuses a surplus. With `count` 3,
  // a jump from 2 to 4 ends the wait but gives false, so a page reported twice is noticed.
  return ZarnikTest::waitFor([&] { return m_completed->size() >= count; }, 30000) && m_completed->size() == count;
}

bool TestTutorialBrowser::followLink()
{
  // Read before the click, so that a page completing while the script call is still running counts
  // as the new one.
  const int before = int(m_completed->size());
  ZarnikTest::evalInPage(m_browser->view()->page(), QStringLiteral("document.getElementById('next').click()"));
  return waitForPages(before + 1);
}

void TestTutorialBrowser::placeholder_untilFirstPageLoads()
{
  LocalHttpServer::Response silent;
  // The request is received and counted but gets no reply, which keeps the browser loading for the
  // whole test.
  silent.answer = false;
  m_server->setResponse("/zarnik_tutorials", silent);
  // No page will complete, so waiting for the first one would only run into the time-out.
  QVERIFY(makeBrowser("/zarnik_tutorials", false));
  QCOMPARE(m_browser->windowTitle(), QStringLiteral("Zarnik - Tutorials"));
  QVERIFY(m_browser->isWindow());
  QVERIFY(!m_browser->parentWidget());
  // The tutorials are asked for, and while they do not come the placeholder stays.
  QVERIFY(ZarnikTest::waitFor([&] { return m_server->requestCount("/zarnik_tutorials") == 1; }, 30000));
  QWebEnginePage *page = m_browser->view()->page();
  QCOMPARE(ZarnikTest::evalInPage(page, QStringLiteral("document.body.innerText")).toString(),
           QStringLiteral("Connecting to ") + url("/zarnik_tutorials"));
  // getAttribute() gives the link as written in the placeholder; the href property would give the
  // address as resolved by the engine.
  QCOMPARE(ZarnikTest::evalInPage(page, QStringLiteral("document.querySelector('a').getAttribute('href')")).toString(),
           url("/zarnik_tutorials"));
  // The placeholder is a page in the engine too, but it must not be reported or recorded, or Back
  // could lead to it.
  QVERIFY(m_completed->isEmpty());
  QVERIFY(m_browser->history().entries().isEmpty());
  QVERIFY(!m_browser->toolAction(CommandId::BrowserBack)->isEnabled());
  QVERIFY(!m_browser->toolAction(CommandId::BrowserForward)->isEnabled());
}

// No page set (the default): the program's own pages, in its dark look,
// linked to each other, with the shortcuts of the command table; nothing is
// asked of the network.
void TestTutorialBrowser::noTutorialsPage_showsOwnPages()
{
  QVERIFY(makeBrowser({}));
  QWebEnginePage *page = m_browser->view()->page();
  QCOMPARE(m_browser->view()->url(), HelpPages::startUrl());
  QCOMPARE(m_browser->history().entries().first().title, QStringLiteral("Getting started"));
  QCOMPARE(ZarnikTest::evalInPage(page, QStringLiteral("getComputedStyle(document.body).backgroundColor")).toString(),
           QStringLiteral("rgb(43, 43, 43)"));
  QCOMPARE(ZarnikTest::evalInPage(page, QStringLiteral("document.querySelectorAll('nav a').length")).toInt(), 6);

  const int before = int(m_completed->size());
  ZarnikTest::evalInPage(page, QStringLiteral("document.querySelector('nav a[href=\"keyboard-shortcuts.html\"]').click()"));
  QVERIFY(waitForPages(before + 1));
  QCOMPARE(m_browser->history().entries().first().title, QStringLiteral("Keyboard shortcuts"));
  QCOMPARE(ZarnikTest::evalInPage(page, QStringLiteral("document.querySelectorAll('td:first-child').length")).toInt(),
           int(ShortcutList::rows().size()));
  const QString rows = ZarnikTest::evalInPage(page, QStringLiteral("document.querySelector('table').innerText")).toString();
  QVERIFY2(rows.contains(QLatin1String("Next Document\tCtrl+PgDn")), qPrintable(rows));
  QVERIFY2(rows.contains(QLatin1String("Save As...\tCtrl+Alt+S")), qPrintable(rows));

  // Back and Start Page lead to the first page again.
  QVERIFY(m_browser->toolAction(CommandId::BrowserBack)->isEnabled());
  m_browser->OnStartPage();
  QVERIFY(waitForPages(before + 2));
  QCOMPARE(m_browser->view()->url(), HelpPages::startUrl());
  QVERIFY(m_server->requests().isEmpty());
}

// A set page that cannot be reached gives way to the program's own pages,
// which say so; the failed load is not kept.
void TestTutorialBrowser::unreachableTutorialsPage_showsOwnPages()
{
  QString address;
  {
    LocalHttpServer gone; // a port nobody listens on any more
    QVERIFY(gone.listen());
    address = gone.url(QStringLiteral("/zarnik_tutorials"));
  }
  AppSettings().setTutorialsPage(address);
  m_browser = new CTutorialBrowser;
  m_completed = new QSignalSpy(m_browser, &CTutorialBrowser::navigateComplete);
  QVERIFY(waitForPages(1));
  QCOMPARE(m_browser->view()->url(), HelpPages::startUrl(address));
  QCOMPARE(m_browser->history().entries().size(), 1);
  const QString note = ZarnikTest::evalInPage(m_browser->view()->page(), QStringLiteral("document.querySelector('.note').innerText"))
                         .toString();
  QCOMPARE(note, QStringLiteral("The tutorials page %1 cannot be reached; these pages come with the program.").arg(address));
}

void TestTutorialBrowser::toolbar_buttonsInOrder()
{
  m_server->setResponse("/zarnik_tutorials", LocalHttpServer::page(html("Start")));
  QVERIFY(makeBrowser("/zarnik_tutorials"));
  QStringList buttons;
  // Command id, tool tip and status tip are joined into one string per action, so a single
  // comparison covers the order, the texts and any extra action. The order is not that of the ids:
  // 33333 stands before 33332.
  for (QAction *action : m_browser->toolBar()->actions())
    buttons.append(QStringLiteral("%1 %2 | %3").arg(action->data().toInt()).arg(action->toolTip(), action->statusTip()));
  QCOMPARE(buttons, (QStringList{QStringLiteral("33329 Back | Goes back one step."),
                                 QStringLiteral("33330 Forward | Goes forward one step."),
                                 QStringLiteral("33333 Start Page | Opens your start page."),
                                 QStringLiteral("33332 Refresh | Refreshes the contents of the current page")}));
}

void TestTutorialBrowser::pagesByLinks_backAndForward()
{
  // A chain from /a to /b to /c, which has no link and ends it.
  m_server->setResponse("/a", LocalHttpServer::page(html("A", "/b")));
  m_server->setResponse("/b", LocalHttpServer::page(html("B", "/c")));
  m_server->setResponse("/c", LocalHttpServer::page(html("C")));
  QVERIFY(makeBrowser("/a"));
  QVERIFY(followLink());
  QVERIFY(followLink());
  QCOMPARE(historyUrls(*m_browser), (QStringList{url("/c"), url("/b"), url("/a")}));
  QCOMPARE(m_browser->history().entries().first().title, QStringLiteral("C"));
  QCOMPARE(m_browser->history().position(), 0);
  QAction *back = m_browser->toolAction(CommandId::BrowserBack);
  QAction *forward = m_browser->toolAction(CommandId::BrowserForward);
  QVERIFY(back->isEnabled());
  QVERIFY(!forward->isEnabled());

  back->trigger();
  // Three pages were loaded before, so the page reached by Back is the fourth completion.
  QVERIFY(waitForPages(4));
  QCOMPARE(m_browser->view()->url().toString(), url("/b"));
  // In the list /c, /b, /a, position 1 is /b. It has a newer and an older neighbour, so both
  // buttons are enabled.
  QCOMPARE(m_browser->history().position(), 1);
  QVERIFY(back->isEnabled());
  QVERIFY(forward->isEnabled());

  forward->trigger();
  QVERIFY(waitForPages(5));
  QCOMPARE(m_browser->view()->url().toString(), url("/c"));
  QCOMPARE(m_browser->history().position(), 0);
  QVERIFY(!forward->isEnabled());
  // Walking the history adds nothing to it.
  QCOMPARE(historyUrls(*m_browser), (QStringList{url("/c"), url("/b"), url("/a")}));
}

void TestTutorialBrowser::equalPage_notAddedTwice()
{
  // The two pages link to each other, so the second followLink() returns to an address already
  // recorded.
  m_server->setResponse("/a", LocalHttpServer::page(html("A", "/b")));
  m_server->setResponse("/b", LocalHttpServer::page(html("B", "/a")));
  QVERIFY(makeBrowser("/a"));
  QVERIFY(followLink());
  // Refresh loads the same title and address again.
  m_browser->toolAction(CommandId::BrowserRefresh)->trigger();
  QVERIFY(waitForPages(3));
  // The second request shows that Refresh really loaded the page, so the unchanged history below
  // is not due to a refresh that did nothing.
  QCOMPARE(m_server->requestCount("/b"), 2);
  QCOMPARE(historyUrls(*m_browser), (QStringList{url("/b"), url("/a")}));
  // Back to A by a link: A is in already, so nothing moves, not even the position.
  QVERIFY(followLink());
  QCOMPARE(m_browser->view()->url().toString(), url("/a"));
  QCOMPARE(historyUrls(*m_browser), (QStringList{url("/b"), url("/a")}));
  // The view shows /a while position 0 is still the entry of /b: the position need not match the
  // page shown after a link to a recorded page.
  QCOMPARE(m_browser->history().position(), 0);
}

void TestTutorialBrowser::elevenPages_keepTheTenNewest()
{
  for (int i = 1; i <= 11; ++i) {
    const QByteArray name = "/p" + QByteArray::number(i);
    // /p11 links to /p12, which has no response set, but the loop below stops before that link is
    // used.
    m_server->setResponse(name, LocalHttpServer::page(html("Page " + QByteArray::number(i), "/p" + QByteArray::number(i + 1))));
  }
  QVERIFY(makeBrowser("/p1"));
  // Starts at 2 because makeBrowser() has loaded /p1. The number reported on failure is that of
  // the page that did not come.
  for (int i = 2; i <= 11; ++i)
    QVERIFY2(followLink(), qPrintable(QString::number(i)));
  // Eleven pages were visited, so /p1 has gone and /p11 down to /p2 remain.
  QCOMPARE(m_browser->history().entries().size(), 10);
  QCOMPARE(m_browser->history().entries().first().url, url("/p11"));
  QCOMPARE(m_browser->history().entries().first().title, QStringLiteral("Page 11"));
  QCOMPARE(m_browser->history().entries().last().url, url("/p2"));
}

void TestTutorialBrowser::startPage_bypassesCache()
{
  // A start page the cache could keep for an hour.
  m_server->setResponse("/zarnik_tutorials",
                        LocalHttpServer::page(html("Start", "/b"), {{"Cache-Control", "max-age=3600"}}));
  m_server->setResponse("/b", LocalHttpServer::page(html("B")));
  QVERIFY(makeBrowser("/zarnik_tutorials"));
  QVERIFY(followLink());
  m_browser->toolAction(CommandId::BrowserStartPage)->trigger();
  // The start page, /b and the start page again.
  QVERIFY(waitForPages(3));
  QCOMPARE(m_browser->view()->url().toString(), url("/zarnik_tutorials"));
  // With max-age=3600 a copy from the cache would have been allowed, and the count would have
  // stayed at 1.
  QCOMPARE(m_server->requestCount("/zarnik_tutorials"), 2);
  // The first load is held to the same header as the one by the button. The head is lowered
  // because HTTP header names ignore case.
  for (const LocalHttpServer::Request &request : m_server->requests()) {
    if (request.path == "/zarnik_tutorials")
      QVERIFY2(request.head.toLower().contains("cache-control: no-cache"), request.head.constData());
  }
}

void TestTutorialBrowser::close_onlyHides()
{
  m_server->setResponse("/a", LocalHttpServer::page(html("A")));
  QVERIFY(makeBrowser("/a"));
  // Becomes null if the window is destroyed, which the raw pointer could not show.
  QPointer<CTutorialBrowser> browser = m_browser;
  m_browser->showTutorials();
  QVERIFY(m_browser->isVisible());
  // With this attribute off, Qt leaves the window out when it decides whether closing the last
  // window ends the application.
  QVERIFY(!m_browser->testAttribute(Qt::WA_QuitOnClose));
  // The close may be refused or accepted, but in both cases the window has to be hidden once the
  // events have run.
  QVERIFY(m_browser->close() == false || !m_browser->isVisible());
  QCoreApplication::processEvents();
  QVERIFY(browser);
  QVERIFY(!m_browser->isVisible());
  QCOMPARE(m_browser->history().entries().size(), 1);

  // Shown again as it was; a minimised window comes back restored.
  m_browser->showTutorials();
  QVERIFY(m_browser->isVisible());
  m_browser->showMinimized();
  m_browser->showTutorials();
  QVERIFY(!m_browser->isMinimized());
  QVERIFY(m_browser->isVisible());
  // Hiding, minimising and showing again must not record the page a second time.
  QCOMPARE(m_browser->history().entries().size(), 1);
}

ZARNIK_TEST_MAIN(TestTutorialBrowser)
#include "tst_tutorialbrowser.moc"
