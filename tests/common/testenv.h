#pragma once
// Test harness: every test runs headless, with its own temporary home, settings
// and documents folders, so nothing touches the real user's profile.
//
// Use ZARNIK_TEST_MAIN(TestClass) instead of QTEST_MAIN.

#include <QApplication>
#include <QString>
#include <QTest>

namespace ZarnikTest {

// Sets the platform, sandbox, HOME and XDG variables before the application
// object exists. Returns the temporary home folder (removed at exit).
QString prepareEnvironment();

// Folder of test data files (tests/data).
QString dataDir();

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
