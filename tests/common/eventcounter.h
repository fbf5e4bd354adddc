#pragma once
// Counts the events of one type an object receives (as its own event
// filters see them), for tests of what a change sets off: a layout, a paint.

#include <QEvent>
#include <QObject>

namespace ZarnikTest {

class EventCounter : public QObject
{
public:
  EventCounter(QObject *target, QEvent::Type type) : m_type(type) { target->installEventFilter(this); }
  int count = 0;

protected:
  bool eventFilter(QObject *, QEvent *event) override
  {
    count += event->type() == m_type;
    return false;
  }

private:
  QEvent::Type m_type;
};

} // namespace ZarnikTest
