#pragma once
// The file browser's commands: the filter bar's standard folders (menu 462,
// 32976 to 32982) re-root the tree; the context menu's commands (menu 463,
// 32984 to 32991) open, create, rename, delete and print the entry at the
// pane's context path. User-interface thread only.

#include "filebrowser/fileoperations.h"

class CFileBrowserDockPane;
class CommandRegistry;

namespace FileBrowserCommands {

// Registers every command of menus 462 and 463 with `registry` for `pane`,
// makes the pane's menus run through `registry`, and gives the tree the
// program's hooks (opening a file in the editor, the open documents that
// follow a rename). `registry` must outlive the pane.
void install(CommandRegistry &registry, CFileBrowserDockPane *pane, FileBrowserHooks hooks);

// The question asked before deleting `path`.
QString deleteQuestion(const QString &path);

} // namespace FileBrowserCommands
