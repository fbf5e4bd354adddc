#include "shell/closeapproval.h"

#include <QPointer>
#include <QWidget>

#include <memory>

bool CCloseApproval::approve(QWidget *window, const Ask &ask)
{
  if (m_approved) {
    m_approved = false;
    return true;
  }
  if (m_asking)
    return false;
  m_asking = true;
  // An answer given before ask() returns decides this close event itself.
  struct Round
  {
    bool inside = true;
    bool answered = false;
    bool mayClose = false;
  };
  auto round = std::make_shared<Round>();
  QPointer<QWidget> guard(window);
  ask([this, guard, round](bool mayClose) {
    if (round->inside) {
      round->answered = true;
      round->mayClose = mayClose;
      return;
    }
    if (!guard)
      return; // the window, and this with it, is gone
    m_asking = false;
    if (mayClose) {
      m_approved = true;
      guard->close();
    }
  });
  round->inside = false;
  if (!round->answered)
    return false;
  m_asking = false;
  return round->mayClose;
}
