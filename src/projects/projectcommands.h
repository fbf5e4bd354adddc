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
  // Opens a file as a document (the project tree's double click).
  std::function<void(const QString &path)> openFile;
};

// Registers New Project with `registry`, which must outlive the project
// windows: their context menus ask it for their commands.
void install(CommandRegistry &registry, Hooks hooks);

// The registry given to install(), or nullptr before.
CommandRegistry *registry();

} // namespace ProjectCommands
