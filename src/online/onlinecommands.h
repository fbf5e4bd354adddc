#pragma once
// The online services' command: Help (33321) shows the tutorials window.
// User-interface thread only.

#include <functional>

class CommandRegistry;
class CTutorialBrowser;

namespace OnlineCommands {

// Registers Help. `tutorials` gives the one tutorials window, made on first
// use and kept by the caller; Help shows it (restored when minimised) and
// brings it to the top.
void install(CommandRegistry &registry, std::function<CTutorialBrowser *()> tutorials);

} // namespace OnlineCommands
