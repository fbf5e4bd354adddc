/*
 * Shows application messages and system errors in modal boxes, unless a responder function has
 * been installed to answer in their place. The two responders are kept for the life of the
 * program, and both kinds of box reduce their result to OK or Cancel.
 */
#include "ui/messagebox.h"

#include "ui/zarnikmessagebox.h"

#include <QApplication>
#include <QMainWindow>

#include <cerrno>

namespace {

// Returns a reference to a static made on first use, so the setter can assign through it; an empty
// function means that the real box is shown.
std::function<int(const QString &)> &responder()
{
  static std::function<int(const QString &)> instance;
  return instance;
}

std::function<int(const QString &, const QString &)> &errorResponder()
{
  static std::function<int(const QString &, const QString &)> instance;
  return instance;
}

QWidget *mainWindow()
{
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (QWidget *window : windows) {
    // Hidden main windows are passed over; with none visible the box gets no parent.
    if (qobject_cast<QMainWindow *>(window) && window->isVisible())
      return window;
  }
  return nullptr;
}

} // namespace

int ShowAppMessage(const QString &text, QWidget *parent)
{
  if (responder())
    return responder()(text);
  CZarnikMessageBox box(text, parent ? parent : mainWindow());
  const int result = box.exec();
  // exec() answers 0 when the box was closed some other way (its parent
  // went away, the event loop was left); that is a Cancel.
  return result == AppMessageOk ? AppMessageOk : AppMessageCancel;
}

void SetAppMessageResponder(std::function<int(const QString &)> responderFunction)
{
  responder() = std::move(responderFunction);
}

int ShowSystemError(const QString &caption, int errorCode)
{
  // Code 0 means no error, so nothing is shown and no responder is asked.
  if (errorCode == 0)
    return 0;
  const QString text = qt_error_string(errorCode);
  if (errorResponder())
    return errorResponder()(caption, text);
  // The message responder stands in when no error responder is set, but it receives the text
  // without the caption.
  if (responder())
    return responder()(text);
  CZarnikMessageBox box(text, mainWindow());
  box.setWindowTitle(caption);
  const int result = box.exec();
  return result == AppMessageOk ? AppMessageOk : AppMessageCancel;
}

int ShowLastError(const QString &caption)
{
  // Call this straight after the failing call, since other library calls may overwrite errno.
  return ShowSystemError(caption, errno);
}

void SetErrorBoxResponder(std::function<int(const QString &, const QString &)> responderFunction)
{
  errorResponder() = std::move(responderFunction);
}
