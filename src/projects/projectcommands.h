#pragma once
// The projects' commands: New Project (33309) opens the project window, or
// brings the open one forward (there is at most one), and the project
// tree's context menu asks the same registry whether its "Add Item" (33310)
// is served (it is not yet, so it shows disabled).
// User-interface thread only.

#include <QString>

#include <functional>

class CommandRegistry;
class QObject;

namespace ProjectCommands {

struct Hooks
{
  // The open project document, or nullptr.
  std::function<QObject *()> openProject;
  // Makes a new project document with its window, shown; nullptr on failure.
  std::function<QObject *()> newProject;
  // Brings the window of `project` forward.
  std::function<void(QObject *project)> activate;
};

// Registers New Project with `registry`.
void install(CommandRegistry &registry, Hooks hooks);

} // namespace ProjectCommands
