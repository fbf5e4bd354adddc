/*
 * Opens a short-lived X connection of its own and posts a WM_DELETE_WINDOW client message to the
 * widget's window.
 */
#include "common/x11.h"

#include <QWidget>

#include <X11/Xlib.h>

namespace ZarnikTest {

bool sendWindowManagerClose(QWidget *window)
{
  Display *display = XOpenDisplay(nullptr);
  if (!display)
    return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(window->winId());
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With NoEventMask the event goes to the client that created the window, whatever events it
  // selected.
  const Status sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
  return sent != 0;
}

} // namespace ZarnikTest
