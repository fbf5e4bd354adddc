/*
 * Decides from the X server's extension list whether OpenGL is left on, and if not, sets two
 * environment variables that Qt reads at start. The probe opens and closes its own connection, and
 * a server it cannot reach changes nothing.
 */
#include "app/directrendering.h"

#include <QByteArray>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <cstring>

namespace {

bool hasExtension(xcb_connection_t *connection, const char *name)
{
  const xcb_query_extension_cookie_t cookie =
    xcb_query_extension(connection, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_query_extension_reply_t *reply = xcb_query_extension_reply(connection, cookie, nullptr);
  // A failed request gives a null reply, which counts as not present.
  const bool present = reply && reply->present;
  free(reply);
  return present;
}

} // namespace

DirectRendering ProbeDirectRendering()
{
  xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
  // xcb_connect reports failure through a non-null connection in an error state, which must still
  // be disconnected to free it.
  if (!connection || xcb_connection_has_error(connection)) {
    if (connection)
      xcb_disconnect(connection);
    return DirectRendering::Unknown;
  }
  const bool offered = hasExtension(connection, "DRI3") || hasExtension(connection, "DRI2");
  xcb_disconnect(connection);
  return offered ? DirectRendering::Offered : DirectRendering::Absent;
}

void AvoidSoftwareOpenGL()
{
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  // Qt takes a list here: "xcb;wayland" goes on to the probe, while "wayland;xcb" or "offscreen"
  // ends here.
  if (!platform.isEmpty() && !platform.startsWith("xcb"))
    return;
  if (qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION") || qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
    return;
  if (qgetenv("DISPLAY").isEmpty() || ProbeDirectRendering() != DirectRendering::Absent)
    return;
  qputenv("QT_XCB_GL_INTEGRATION", "none");
  qputenv("QT_QUICK_BACKEND", "software");
}
