/*
 * Keeps the state of an editor page and lets it change only along a fixed table of from-to pairs.
 * A request to moveTo() is looked up first; a refused one is logged as a warning and leaves the
 * state alone, while an accepted one is traced, stored and then announced through changed().
 */
#include "editor/pagelife.h"

#include <QLoggingCategory>

#include <utility>

Q_LOGGING_CATEGORY(lcPage, "zarnik.editor.page", QtWarningMsg)

namespace {

using S = PageState;

// The chart of the header, one row per change.
constexpr std::pair<S, S> kAllowed[] = {
  {S::NoPage, S::Loading},
  {S::Loading, S::Starting},
  {S::Loading, S::Loading}, // lost before it showed the document: started again
  {S::Loading, S::Failed},
  {S::Starting, S::Shown},
  {S::Starting, S::Unresponsive},
  {S::Starting, S::Loading},
  {S::Starting, S::Failed},
  {S::Shown, S::Unresponsive},
  {S::Unresponsive, S::Shown},
  {S::Shown, S::Lost},
  {S::Unresponsive, S::Lost},
  {S::Lost, S::Restoring},
  {S::Lost, S::Lost},
  {S::Lost, S::Gone},
  {S::Restoring, S::Shown},
  {S::Restoring, S::Unresponsive},
  {S::Restoring, S::Lost},
  {S::Restoring, S::Gone},
  {S::Shown, S::PutAway},
  {S::PutAway, S::Waking},
  {S::Waking, S::Returning},
  {S::Waking, S::Waking},
  {S::Waking, S::Gone},
  {S::Returning, S::Shown},
  {S::Returning, S::Unresponsive},
  {S::Returning, S::Waking},
  {S::Returning, S::Gone},
};

bool traceAll()
{
  // Read once, at the first accepted change; setting the variable later in the run has no effect.
  static const bool on = qEnvironmentVariableIntValue("ZARNIK_PAGE_TRACE") == 1;
  return on;
}

} // namespace

const char *pageStateName(PageState state)
{
  switch (state) {
  case S::NoPage: return "NoPage";
  case S::Loading: return "Loading";
  case S::Starting: return "Starting";
  case S::Shown: return "Shown";
  case S::Unresponsive: return "Unresponsive";
  case S::Lost: return "Lost";
  case S::Restoring: return "Restoring";
  case S::PutAway: return "PutAway";
  case S::Waking: return "Waking";
  case S::Returning: return "Returning";
  case S::Failed: return "Failed";
  case S::Gone: return "Gone";
  case S::Closed: return "Closed";
  }
  // Reached only by a value outside the enum, since the switch names every state.
  return "?";
}

bool pageTransitionAllowed(PageState from, PageState to)
{
  // Closed has no rows in the table: it can be entered from every other state, and nothing leads
  // out of it. Failed and Gone have no outgoing rows either, so Closed is all that can follow
  // them.
  if (to == S::Closed)
    return from != S::Closed;
  for (const auto &[a, b] : kAllowed)
    if (a == from && b == to)
      return true;
  return false;
}

PageLife::PageLife(PageState initial, QObject *parent) : QObject(parent), m_state(initial) {}

bool PageLife::moveTo(PageState to, const char *why)
{
  const PageState from = m_state;
  if (!pageTransitionAllowed(from, to)) {
    qCWarning(lcPage, "page %s: %s -> %s refused (%s)", qPrintable(m_traceName), pageStateName(from),
              pageStateName(to), why);
    return false;
  }
  if (traceAll())
    qInfo("page %s: %s -> %s (%s)", qPrintable(m_traceName), pageStateName(from), pageStateName(to), why);
  else
    qCDebug(lcPage, "page %s: %s -> %s (%s)", qPrintable(m_traceName), pageStateName(from), pageStateName(to), why);
  // Stored before the signal, so a directly connected slot that calls state() sees the new value.
  m_state = to;
  emit changed(from, to);
  return true;
}
