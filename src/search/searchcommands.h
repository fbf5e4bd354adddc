#pragma once
// The search subsystem's command: "Find in Folder…" (Ctrl+Shift+F), which
// asks for a search with CFindInFolderDlg and runs it with CFindInFolder.
// Enabled with or without a document. User-interface thread only.

#include <QString>

#include <functional>

class CFindInFolder;
class CommandRegistry;
class QWidget;

namespace SearchCommands {

struct Hooks
{
  // The active document's folder, or empty (no document, or one never saved).
  std::function<QString()> activeFolder;
  // The window the dialog belongs to.
  std::function<QWidget *()> dialogParent;
};

// Registers the command (call once at start-up; the same function serves the
// program and the tests).
void install(CommandRegistry &registry, CFindInFolder *findInFolder, Hooks hooks);

} // namespace SearchCommands
