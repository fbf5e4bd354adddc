#pragma once
// The Run menu's commands: Run (32885) saves the active document and runs it
// through its interpreter, Stop (32993) stops the running program, and
// Configure (33328) opens the runtime configuration file in the editor.
// User-interface thread only.

#include <QString>

#include <functional>

class CommandRegistry;
class CZarnikEditView;

namespace RunCommands {

// Registers the three commands. Run acts on the view `activeView` gives;
// Configure opens the file through `openInEditor`.
void install(CommandRegistry &registry, std::function<CZarnikEditView *()> activeView,
             std::function<void(const QString &path)> openInEditor);

} // namespace RunCommands
