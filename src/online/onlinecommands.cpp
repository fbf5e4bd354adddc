/*
 * Ties the Help command to the tutorials window, which is fetched through a callback at each use,
 * never at registration.
 */
#include "online/onlinecommands.h"

#include "core/commandids.h"
#include "core/commandregistry.h"
#include "online/tutorialbrowser.h"

namespace OnlineCommands {

void install(CommandRegistry &registry, std::function<CTutorialBrowser *()> tutorials)
{
  // The handler holds its own copy of the callback; an empty callback or a null window makes Help
  // do nothing.
  registry.add(CommandId::Help, CommandRegistry::Handler{[tutorials](int) {
                                                           if (CTutorialBrowser *browser = tutorials ? tutorials() : nullptr)
                                                             browser->showTutorials();
                                                         },
                                                         {}, {}});
}

} // namespace OnlineCommands
