#pragma once
// CZarnikEditApp: the application object. Starts the program and owns the
// process-wide services.

class CZarnikEditApp
{
public:
  // Runs the program: start-up, the event loop, the exit order. Returns the exit code.
  static int run(int argc, char **argv);
};
