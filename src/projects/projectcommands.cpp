/*
 * Stores the registry in one file-level pointer and routes the hooks: openFile goes to the project
 * tree class, while the New Project handler captures a copy of the whole set, so they outlive
 * install().
 */
#include "projects/projectcommands.h"

#include "core/commandids.h"
#include "core/commandregistry.h"
#include "projects/projecttree.h"

namespace ProjectCommands {

namespace {
CommandRegistry *g_registry = nullptr;
} // namespace

void install(CommandRegistry &registry, Hooks hooks)
{
  g_registry = &registry;
  CProjectTree::setOpenFileHook(hooks.openFile);
  registry.add(CommandId::NewProject, CommandRegistry::Handler{[hooks](int) {
                                                                 // An unset openProject counts as no open project.
                                                                 // When one is open but activate is unset, nothing
                                                                 // happens; newProject runs only without an open
                                                                 // project, which keeps them to one.
                                                                 if (QObject *open = hooks.openProject ? hooks.openProject() : nullptr) {
                                                                   if (hooks.activate)
                                                                     hooks.activate(open);
                                                                 } else if (hooks.newProject) {
                                                                   hooks.newProject();
                                                                 }
                                                               },
                                                               {}, {}});
}

CommandRegistry *registry()
{
  return g_registry;
}

} // namespace ProjectCommands
