/*
 * Keeps visited pages newest first and an index into them, which going back raises and a new page
 * resets to zero.
 */
#include "online/tutorialhistory.h"

bool CTutorialHistory::add(const QString &title, const QString &url)
{
  for (const CHistoryObj &entry : std::as_const(m_entries)) {
    if (entry.title == title && entry.url == url)
      return false;
  }
  if (m_entries.size() >= MaxEntries)
    m_entries.removeLast();
  // The id counts the entries before the insert: 4096 for the first, 4105 for the tenth.
  m_entries.prepend(CHistoryObj{title, url, int(m_entries.size()) + FirstId});
  m_position = 0;
  return true;
}

std::optional<QString> CTutorialHistory::back()
{
  if (!canGoBack())
    return std::nullopt;
  ++m_position;
  return m_entries.at(m_position).url;
}

std::optional<QString> CTutorialHistory::forward()
{
  if (!canGoForward())
    return std::nullopt;
  --m_position;
  return m_entries.at(m_position).url;
}
