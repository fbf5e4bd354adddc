#pragma once
// The screen recorder's commands in the Run menu: "Start Screen Recording"
// (33313) starts a recording when none runs, "Send Stop Message" (33314,
// Ctrl+Q) stops the running one. Each is enabled only when it can act.
// User-interface thread only.

class CommandRegistry;
class CScreenRecorder;

namespace RecorderCommands {

// Registers both commands on `recorder`, which the caller keeps; once it is
// gone the commands do nothing and show disabled.
void install(CommandRegistry &registry, CScreenRecorder &recorder);

} // namespace RecorderCommands
