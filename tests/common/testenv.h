#pragma once
// Test harness: every test runs headless, with its own temporary home, settings
// and documents folders, so nothing touches the real user's profile.
//
// Use ZARNIK_TEST_MAIN(TestClass) instead of QTEST_MAIN.

#include <QApplication>
#include <QEventLoop>
#include <QFileDevice>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QVariant>

class QTemporaryDir;
class QWebEnginePage;
class QWebEngineView;

namespace ZarnikTest {

// Sets the platform, sandbox, HOME and XDG variables before the application
// object exists. Returns the temporary home folder (removed at exit).
QString prepareEnvironment();

// Folder of test data files (tests/data).
QString dataDir();

// Runs the event loop until `done()` is true or `timeoutMs` passed; returns
// done(). Unlike QTest::qWaitFor it never sleeps between rounds: the web
// engine's many small messages would each wait for the next round, which
// makes a page load about ten times slower.
template <typename Predicate>
bool waitFor(Predicate done, int timeoutMs)
{
  if (done())
    return true;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done())
      loop.quit();
  });
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  poll.start();
  deadline.start(timeoutMs);
  loop.exec();
  return done();
}

// Runs `script` in `page` (its main world) and returns the value, waiting
// without pauses; invalid after 10 s with a warning.
QVariant evalInPage(QWebEnginePage *page, const QString &script);

// Writes `content` to `path` (replacing it) and adds `extra` permissions;
// returns `path`, or an empty text when the file could not be written.
QString writeFile(const QString &path, const QByteArray &content, QFileDevice::Permissions extra = {});
// The same for `name` in `dir`.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content);

// `script` evaluated in the page of `view` (an editor, a results page),
// straight through the web engine: the program's own calls are not used, so
// the answer is the page's, whatever the host thinks.
QVariant evalIn(QWebEngineView *view, const QString &script);
// The editor page's whole text ("editor.getValue()").
QString pageText(QWebEngineView *view);

// A loopback port of four digits (the preview server takes no other) that is
// free right now; 0 when none was found.
int freeFourDigitPort();

} // namespace ZarnikTest

#define ZARNIK_TEST_MAIN(TestObject)                                                   \
  int main(int argc, char **argv)                                                      \
  {                                                                                    \
    ZarnikTest::prepareEnvironment();                                                  \
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                        \
    QApplication app(argc, argv);                                                      \
    app.setAttribute(Qt::AA_Use96Dpi, true);                                           \
    TestObject tc;                                                                     \
    QTEST_SET_MAIN_SOURCE_PATH                                                         \
    return QTest::qExec(&tc, argc, argv);                                              \
  }
