#include "editor/keptpicture.h"

#include "ui/promptframes.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimerEvent>
#include <QWidget>

namespace {

// The QQuickWidget a web view draws through (its focus proxy), when it
// draws in the software scene. (With a graphics card the same slots make
// and free its texture, which a paint before the next frame would show
// empty: that picture stays.)
QWidget *pictureWidget(QWidget *view)
{
  auto *quick = qobject_cast<QQuickWidget *>(view ? view->focusProxy() : nullptr);
  const QSGRendererInterface *scene =
    quick && quick->quickWindow() ? quick->quickWindow()->rendererInterface() : nullptr;
  return scene && scene->graphicsApi() == QSGRendererInterface::Software ? quick : nullptr;
}

// The widget's own slots (private, but in its meta-object): in the software
// scene they free and make its image.
bool invoke(QWidget *widget, const char *slot)
{
  return QMetaObject::invokeMethod(widget, slot, Qt::DirectConnection);
}

} // namespace

bool ReleaseKeptPicture(QWidget *view)
{
  QWidget *widget = pictureWidget(view);
  if (!widget || widget->metaObject()->indexOfMethod("createFramebufferObject()") < 0
      || widget->metaObject()->indexOfMethod("triggerUpdate()") < 0)
    return false;
  return invoke(widget, "destroyFramebufferObject");
}

void RedrawKeptPicture(QWidget *view)
{
  QWidget *widget = pictureWidget(view);
  if (!widget || !invoke(widget, "createFramebufferObject"))
    return;
  // A frame is due (the widget asks for one when shown); it is drawn now
  // rather than after the widget's pause.
  invoke(widget, "triggerUpdate");
  if (const int timer = PendingFrameTimer(widget)) {
    QTimerEvent due(timer);
    QCoreApplication::sendEvent(widget, &due);
  }
}
