#pragma once
// CommandRegistry: who serves each command. Subsystems register a handler per
// command id (or id range) at start-up; menus, toolbar and keys run commands
// and ask their states only through here. A command without a handler is
// not served: it never runs and shows disabled.
//
// Owned by the application (tests make their own); user-interface thread only.

#include <QHash>
#include <QList>

#include <functional>

class CommandRegistry
{
public:
  struct Handler
  {
    // Runs the command; `id` is the command run (useful for ranges).
    std::function<void(int id)> run;
    // Whether it can run now; empty means always. Must be cheap: it is asked
    // whenever a menu opens and on every state change of the active editor.
    std::function<bool(int id)> enabled;
    // The check mark of a checkable command; empty means unchecked.
    std::function<bool(int id)> checked;
  };

  // Later registrations of the same id replace earlier ones.
  void add(int id, Handler handler);
  // Every id from `first` to `last`; single ids win over ranges.
  void addRange(int first, int last, Handler handler);
  // An enabled command that does nothing: for menu items that are meant to
  // be there and do nothing.
  void addNoOp(int id);
  void remove(int id);

  bool isServed(int id) const;
  // False for commands nobody serves.
  bool isEnabled(int id) const;
  bool isChecked(int id) const;
  // Runs the command when it is served and enabled; true when it ran.
  bool run(int id) const;

private:
  const Handler *handlerFor(int id) const;

  struct Range
  {
    int first;
    int last;
    Handler handler;
  };
  QHash<int, Handler> m_handlers;
  QList<Range> m_ranges;
};
