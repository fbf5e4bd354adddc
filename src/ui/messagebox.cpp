#include "ui/messagebox.h"

#include "ui/zarnikmessagebox.h"

#include <QApplication>
#include <QMainWindow>

namespace {

std::function<int(const QString &)> &responder()
{
  static std::function<int(const QString &)> instance;
  return instance;
}

QWidget *mainWindow()
{
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (QWidget *window : windows) {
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
