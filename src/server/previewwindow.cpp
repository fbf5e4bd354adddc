#include "server/previewwindow.h"

#include <QApplication>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

QList<CPreviewWindow *> &windows()
{
  static QList<CPreviewWindow *> open;
  return open;
}

// The preview's page: windows it opens itself (target="_blank" links,
// window.open in the previewed page) become preview windows too.
class PreviewPage : public QWebEnginePage
{
public:
  using QWebEnginePage::QWebEnginePage;

protected:
  QWebEnginePage *createWindow(WebWindowType) override
  {
    return CPreviewWindow::openWindow(profile());
  }
};

} // namespace

CPreviewWindow::CPreviewWindow(QWebEngineProfile *profile)
{
  setAttribute(Qt::WA_DeleteOnClose);
  // Closing the main window ends the program even while previews are open.
  setAttribute(Qt::WA_QuitOnClose, false);

  m_view = new QWebEngineView(this);
  m_view->setPage(new PreviewPage(profile, m_view));
  // The editor page that opens and points this window is a local file; the
  // web engine refuses its navigations to http:// unless this is allowed.
  m_view->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_view);

  connect(m_view, &QWebEngineView::titleChanged, this, &QWidget::setWindowTitle);
  // The page's window.close() closes the window like the user would.
  connect(m_view->page(), &QWebEnginePage::windowCloseRequested, this, &QWidget::close);

  const auto addKey = [this](const QKeySequence &key, QWebEnginePage::WebAction action) {
    auto *shortcut = new QShortcut(key, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, m_view, [this, action] { m_view->triggerPageAction(action); });
  };
  addKey(QKeySequence(Qt::ALT | Qt::Key_Left), QWebEnginePage::Back);
  addKey(QKeySequence(Qt::ALT | Qt::Key_Right), QWebEnginePage::Forward);
  addKey(QKeySequence(Qt::Key_F5), QWebEnginePage::Reload);
  addKey(QKeySequence(Qt::CTRL | Qt::Key_R), QWebEnginePage::Reload);

  connect(qApp, &QCoreApplication::aboutToQuit, this, &QObject::deleteLater);
  resize(1024, 768);
  windows().append(this);
}

CPreviewWindow::~CPreviewWindow()
{
  m_closing = true;
  windows().removeAll(this);
  // The view (and with it the page) goes first, while the profile still exists.
  delete m_view;
}

QWebEnginePage *CPreviewWindow::page() const
{
  return m_view->page();
}

QList<CPreviewWindow *> CPreviewWindow::openWindows()
{
  return windows();
}

void CPreviewWindow::reloadKeepingScroll()
{
  QPointer<CPreviewWindow> self(this);
  m_view->page()->runJavaScript(QStringLiteral("[window.scrollX, window.scrollY]"), [self](const QVariant &result) {
    // A page being destroyed answers its pending calls with nothing.
    if (!self || self->m_closing || !result.isValid())
      return;
    const QVariantList position = result.toList();
    const int x = position.value(0).toInt();
    const int y = position.value(1).toInt();
    disconnect(self->m_restoreScroll);
    if (x != 0 || y != 0) {
      self->m_restoreScroll = connect(self->m_view, &QWebEngineView::loadFinished, self, [self, x, y](bool) {
        disconnect(self->m_restoreScroll);
        self->m_view->page()->runJavaScript(QStringLiteral("window.scrollTo(%1, %2)").arg(x).arg(y));
      });
    }
    self->m_view->triggerPageAction(QWebEnginePage::Reload);
  });
}

QWebEnginePage *CPreviewWindow::openWindow(QWebEngineProfile *profile)
{
  auto *window = new CPreviewWindow(profile);
  window->show();
  return window->page();
}
