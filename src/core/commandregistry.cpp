/*
 * Stores handlers by single id and by id range, and answers each query through one lookup, so that
 * a command's state and its execution agree on who serves it.
 */
#include "core/commandregistry.h"

void CommandRegistry::add(int id, Handler handler)
{
  m_handlers.insert(id, std::move(handler));
}

void CommandRegistry::addRange(int first, int last, Handler handler)
{
  m_ranges.append({first, last, std::move(handler)});
}

void CommandRegistry::addNoOp(int id)
{
  add(id, {[](int) {}, {}, {}});
}

void CommandRegistry::remove(int id)
{
  m_handlers.remove(id);
}

// The pointer leads into the registry's own containers, so it must not be kept across a
// registration or removal.
const CommandRegistry::Handler *CommandRegistry::handlerFor(int id) const
{
  const auto found = m_handlers.constFind(id);
  // A single-id entry ends the search even if its run function is empty; it then hides any range
  // covering that id.
  if (found != m_handlers.constEnd())
    return found->run ? &*found : nullptr;
  // The latest range registered wins.
  for (qsizetype i = m_ranges.size() - 1; i >= 0; --i) {
    const Range &range = m_ranges.at(i);
    if (id >= range.first && id <= range.last && range.handler.run)
      return &range.handler;
  }
  return nullptr;
}

bool CommandRegistry::isServed(int id) const
{
  return handlerFor(id) != nullptr;
}

bool CommandRegistry::isEnabled(int id) const
{
  const Handler *h = handlerFor(id);
  return h && (!h->enabled || h->enabled(id));
}

bool CommandRegistry::isChecked(int id) const
{
  const Handler *h = handlerFor(id);
  return h && h->checked && h->checked(id);
}

bool CommandRegistry::run(int id) const
{
  const Handler *h = handlerFor(id);
  if (!h || (h->enabled && !h->enabled(id)))
    return false;
  // A copy: the handler may replace its own registration while it runs.
  const auto run = h->run;
  run(id);
  return true;
}
