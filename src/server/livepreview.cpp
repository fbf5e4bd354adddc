#include "server/livepreview.h"

#include "core/appsettings.h"
#include "server/builtinserver.h"
#include "server/previewwindow.h"
#include "server/servermanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QWebEnginePage>

namespace {

CLivePreview *g_instance = nullptr;

// The running built-in server, or nullptr.
CBuiltInServer *runningServer()
{
  CServerManager *manager = CServerManager::instance();
  if (!manager || !manager->serverRunning())
    return nullptr;
  return dynamic_cast<CBuiltInServer *>(manager->server());
}

// `path` names a file inside `root` (links resolved).
bool isUnder(const QString &path, const QString &root)
{
  const QString file = QFileInfo(path).canonicalFilePath();
  QString folder = QFileInfo(root).canonicalFilePath();
  // canonicalFilePath is empty for a path that does not exist, so a file already gone counts as
  // outside.
  if (file.isEmpty() || folder.isEmpty())
    return false;
  // Without the slash, root /srv/www would also take /srv/www2/a.php; the root "/" already ends in
  // one.
  if (!folder.endsWith(QLatin1Char('/')))
    folder += QLatin1Char('/');
  return file.startsWith(folder);
}

bool showsServerPage(CPreviewWindow *window, const QString &portText)
{
  const QUrl url = window->page()->url();
  const QString host = url.host().toLower();
  return url.scheme() == QLatin1String("http") &&
         (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost")) &&
         QString::number(url.port(80)) == portText;
}

} // namespace

CLivePreview *CLivePreview::instance()
{
  if (!g_instance)
    g_instance = new CLivePreview(QCoreApplication::instance());
  return g_instance;
}

CLivePreview::CLivePreview(QObject *parent) : QObject(parent)
{
  m_timer.setSingleShot(true);
  // A coarse timer may fire up to 5 % early, inside the minimum interval.
  m_timer.setTimerType(Qt::PreciseTimer);
  connect(&m_timer, &QTimer::timeout, this, &CLivePreview::reloadNow);
}

void CLivePreview::documentSaved(const QString &path)
{
  if (!AppSettings::isOn(AppSettings().livePreview()))
    return;
  CBuiltInServer *server = runningServer();
  if (!server || !isUnder(path, server->rootDirectory()))
    return;
  if (m_timer.isActive())
    return; // the reload already planned takes this save too
  int delay = GatherMs;
  // With the last reload 100 ms ago the delay is max(50, 300 - 100) = 200; after 400 ms it is
  // max(50, -100) = 50.
  if (m_sinceLast.isValid())
    delay = qMax<qint64>(delay, MinIntervalMs - m_sinceLast.elapsed());
  m_timer.start(delay);
}

void CLivePreview::reloadNow()
{
  if (m_sinceLast.isValid() && m_sinceLast.elapsed() < MinIntervalMs) {
    m_timer.start(int(MinIntervalMs - m_sinceLast.elapsed()));
    return;
  }
  // Save All saves one document after another, the next one begun as the
  // one before ends: the reload comes once the last has been written, on a
  // busy machine as on an idle one.
  if (m_savesUnderWay && m_savesUnderWay()) {
    m_timer.start(GatherMs);
    return;
  }
  CBuiltInServer *server = runningServer();
  if (!server)
    return;
  int count = 0;
  for (CPreviewWindow *window : CPreviewWindow::openWindows()) {
    if (showsServerPage(window, server->portText())) {
      window->reloadKeepingScroll();
      ++count;
    }
  }
  m_sinceLast.start();
  if (count > 0)
    emit reloaded(count);
}
