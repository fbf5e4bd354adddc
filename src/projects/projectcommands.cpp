/*
 * Ties the New Project command to the caller's hooks, so the code here needs to know neither the
 * document's type nor its window.
 */
#include "projects/projectcommands.h"

#include "core/commandids.h"
#include "core/commandregistry.h"

namespace ProjectCommands {

void install(CommandRegistry &registry, Hooks hooks)
{
  registry.add(CommandId::NewProject, CommandRegistry::Handler{[hooks](int) {
                                                                 // The handler holds its own copy of the hooks. An
                                                                 // empty openProject counts as no open project, so
                                                                 // the run goes on to newProject; an open one without
                                                                 // activate does nothing.
                                                                 if (QObject *open = hooks.openProject ? hooks.openProject() : nullptr) {
                                                                   if (hooks.activate)
                                                                     hooks.activate(open);
                                                                 } else if (hooks.newProject) {
                                                                   hooks.newProject();
                                                                 }
                                                               },
                                                               {}, {}});
}

} // namespace ProjectCommands
