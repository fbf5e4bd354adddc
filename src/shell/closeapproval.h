#pragma once
// CCloseApproval: decides a window's close whose questions may end later
// than the close event (a save question answered yes waits for the save,
// which waits for its editor page). Held by the window; user-interface
// thread only.

#include <functional>

class QWidget;

class CCloseApproval
{
public:
  using Answer = std::function<void(bool mayClose)>;
  using Ask = std::function<void(Answer done)>;

  // For a close event of `window`: true when it may close now. Otherwise
  // the event is to be ignored: `ask` is under way, and once it says yes
  // `window` is closed again, and that close passes. A close asked while
  // `ask` runs is ignored too.
  bool approve(QWidget *window, const Ask &ask);

private:
  bool m_approved = false;
  bool m_asking = false;
};
