#pragma once
// Application operations on the console of the output pane. Both do nothing
// while no console is registered (before the main window exists).
// User-interface thread only; worker threads post MSG_SHELL_OUTPUT instead.

#include <QString>

class QObject;

// Colour codes of console text.
enum ConsoleColour : int {
  ConsoleBlack = 0,
  ConsoleRed = 1,
  ConsoleYellow = 2,
  ConsoleEcho = 3, // typed characters, shown black
  ConsoleBlue = 4,
};

void AppendConsoleText(const QString &text, int colour);
// From any thread: posts `text` to the console (MSG_SHELL_OUTPUT with
// `colour`). Does nothing when there is no application object.
void PostConsoleText(const QString &text, int colour);
void ClearConsole();
// Gives the console the keyboard focus (a run starts: typed keys go to the
// program). Output never takes the focus.
void FocusConsole();
// Whether keys typed into the console make an input line for the running
// program: opened when a run starts, closed when it ends or is stopped.
// Opening starts an empty line; closing drops a line typed but not sent.
void SetConsoleInputOpen(bool open);

// The console registers itself here; the registration ends when `console` is destroyed.
class ConsoleSink
{
public:
  virtual ~ConsoleSink() = default;
  virtual void appendConsoleText(const QString &text, int colour) = 0;
  virtual void clearConsole() = 0;
  virtual void focusConsole() {}
  virtual void setInputOpen(bool open) { (void)open; }
};
void RegisterConsoleSink(ConsoleSink *sink); // nullptr unregisters
ConsoleSink *RegisteredConsoleSink();        // the sink now registered, or nullptr
