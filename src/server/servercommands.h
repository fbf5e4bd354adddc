#pragma once
// The editor view's server commands: Start (33307), Stop (33308) and
// Test on Browser (33305), with the enabled states of Start and Stop.
// They act on the application's CServerManager (CServerManager::instance());
// without one they do nothing. User-interface thread only.

#include <QString>

#include <functional>

class IEditorHandle;
class CZarnikEditView;
class CommandRegistry;

namespace ServerCommands {

// Saves the document the way the Save command does and hands its full path
// to `then` once saved, or an empty text when the save failed or was
// cancelled (`then` may run before the call returns).
using SaveDocument = std::function<void(std::function<void(const QString &path)> then)>;

// Registers Start, Stop and Test on Browser (with the enabled states of
// Start and Stop), acting on the view `activeView` gives and saving through
// its document. Called once at start-up, after the CServerManager exists.
// (The preview windows the pages open are CPreviewWindow::openWindow.)
// `settingsChanged` is told after a start that may have stored settings
// (an interpreter found on this machine), so that panes showing them follow.
void installHandlers(CommandRegistry &registry, std::function<CZarnikEditView *()> activeView,
                     std::function<void()> settingsChanged = {});

// Start (33307): saves, then starts the server with the document's folder as
// the default root; `started` is told after the start was tried.
void Start(const SaveDocument &save, std::function<void()> started = {});
// Stop (33308).
void Stop();
// Start is enabled while the server is stopped, Stop while it runs.
bool IsStartEnabled();
bool IsStopEnabled();

// Test on Browser (33305): saves; once saved, when the server is stopped,
// asks whether to start it and starts it with the document's folder as the
// default root; then has the editor page open (or reuse) its preview window,
// kept by the page as `logWindow`, and point it at
// http://127.0.0.1:PORT//FILENAME. The scripts are posted to `editor` in
// order and their results are not read. Nothing happens when the editor
// went meanwhile.
// `started` is told after a start of the server was tried.
void TestOnBrowser(IEditorHandle *editor, const SaveDocument &save, std::function<void()> started = {});

} // namespace ServerCommands
