#include "server/servercommands.h"

#include "core/commandids.h"
#include "core/commandregistry.h"
#include "core/appsettings.h"
#include "core/editorcommands.h"
#include "editor/editorhandle.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "server/servermanager.h"
#include "ui/messagebox.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {

const char *const kAskToStart = "The server is not running.\n The action called requires the server "
                                "to be run.  Do you want to run the server?";
const char *const kBadPort = "The server listening port is incorrect!";

// The folder of a saved document: the path without its last component.
QString folderOf(const QString &path)
{
  // "/home/u/a.php" gives "/home/u", "/a.php" gives "/", and "a.php" gives an empty folder.
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash < 0)
    return {};
  return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// The saved page in the preview window (the second half of Test on Browser).
void showInBrowser(IEditorHandle *editor, const QString &path);

// Save for a view's document: its path after a successful save.
ServerCommands::SaveDocument saveOf(CZarnikEditView *view)
{
  return [document = QPointer<CZarnikEditDoc>(view->document())](std::function<void(const QString &)> then) {
    if (!document) {
      then({});
      return;
    }
    document->DoFileSave([document, then](bool saved) {
      const QString path = saved && document ? document->pathName() : QString();
      // The save ends inside the page's answer; a question asked from there
      // (start the server? which interpreter?) would hold every later answer
      // of the page until it is closed, and the preview window's call would
      // find the page not answering. Go on from the top of the event loop.
      QTimer::singleShot(0, QCoreApplication::instance(), [then, path] { then(path); });
    });
  };
}

} // namespace

namespace ServerCommands {

void installHandlers(CommandRegistry &registry, std::function<CZarnikEditView *()> activeView,
                     std::function<void()> settingsChanged)
{
  // Told once the save is over and the start was tried.
  const auto told = [settingsChanged] {
    if (settingsChanged)
      settingsChanged();
  };
  registry.add(CommandId::ServerStart, {[activeView, told](int) {
                                          if (CZarnikEditView *view = activeView())
                                            Start(saveOf(view), told);
                                        },
                                        [activeView](int) { return activeView() && IsStartEnabled(); }, {}});
  registry.add(CommandId::ServerStop, {[](int) { Stop(); },
                                       [activeView](int) { return activeView() && IsStopEnabled(); }, {}});
  registry.add(CommandId::TestOnBrowser, {[activeView, told](int) {
                                            if (CZarnikEditView *view = activeView())
                                              TestOnBrowser(view->editorHandle(), saveOf(view), told);
                                          },
                                          [activeView](int) { return activeView() != nullptr; }, {}});
}

void Start(const SaveDocument &save, std::function<void()> started)
{
  if (!CServerManager::instance() || !save)
    return;
  save([started](const QString &path) {
    CServerManager *manager = CServerManager::instance();
    const QString folder = folderOf(path);
    // A saved document always has an absolute path; a folder-less path has
    // no system error to report, so nothing is shown.
    if (manager && !path.isEmpty() && !folder.isEmpty())
      manager->StartServer(folder);
    if (started)
      started();
  });
}

void Stop()
{
  if (CServerManager *manager = CServerManager::instance())
    manager->StopServer();
}

bool IsStartEnabled()
{
  const CServerManager *manager = CServerManager::instance();
  // A server still stopping keeps Start disabled too, until the stop has finished.
  return manager && !manager->serverRunning() && !manager->serverStopping();
}

bool IsStopEnabled()
{
  const CServerManager *manager = CServerManager::instance();
  return manager && manager->serverRunning();
}

void TestOnBrowser(IEditorHandle *editor, const SaveDocument &save, std::function<void()> started)
{
  if (!CServerManager::instance() || !editor || !save)
    return;
  save([guard = EditorHandlePtr(editor), started](const QString &path) {
    if (guard && !path.isEmpty())
      showInBrowser(guard, path);
    if (started)
      started();
  });
}

} // namespace ServerCommands

namespace {

void showInBrowser(IEditorHandle *editor, const QString &path)
{
  CServerManager *manager = CServerManager::instance();
  if (!manager)
    return;
  if (!manager->serverRunning()) {
    if (ShowAppMessage(QString::fromUtf8(kAskToStart)) == AppMessageCancel)
      return;
    if (!manager->StartServer(folderOf(path)))
      return;
  }

  editor->OpenPreview(QString());

  const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  const QString portText = QString::number(AppSettings().listeningPort());
  if (portText.size() != 4) {
    ShowAppMessage(QString::fromUtf8(kBadPort));
    return;
  }
  editor->OpenPreview(EditorCommands::previewAddress(portText, fileName));
}

} // namespace
