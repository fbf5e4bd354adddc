#pragma once
// What a window manager does to a window, done from the test's own X
// connection, for tests that run under X11 (label x11).

class QWidget;

namespace ZarnikTest {

// Sends `window` the close request a window manager sends when the user
// closes it (WM_PROTOCOLS / WM_DELETE_WINDOW). False without an X display.
bool sendWindowManagerClose(QWidget *window);

} // namespace ZarnikTest
