#pragma once
// Tests of the composed program: the real application object, so that what
// is tested is the wiring the program ships with.
//
// Use ZARNIK_APP_TEST_MAIN(TestClass) instead of ZARNIK_TEST_MAIN; the test
// starts it with CZarnikEditApp::instance()->InitInstance(...).

#include "app/zarnikeditapp.h"
#include "common/testenv.h"

#define ZARNIK_APP_TEST_MAIN(TestObject)                                                \
  int main(int argc, char **argv)                                                      \
  {                                                                                    \
    ZarnikTest::prepareEnvironment();                                                  \
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                        \
    CZarnikEditApp app(argc, argv);                                                    \
    app.setAttribute(Qt::AA_Use96Dpi, true);                                           \
    app.setQuitOnLastWindowClosed(false);                                              \
    int result = 0;                                                                    \
    {                                                                                  \
      TestObject tc;                                                                   \
      QTEST_SET_MAIN_SOURCE_PATH                                                       \
      result = QTest::qExec(&tc, argc, argv);                                          \
    }                                                                                  \
    app.ExitInstance();                                                                \
    return result;                                                                     \
  }
