#pragma once
// CTutorialHistory: the tutorials window's own short history, newest first,
// at most MaxEntries pages, with the position of the page shown. A page
// enters when it has finished loading, unless an entry has exactly its title
// and address (case-sensitive), in which case nothing changes, the position
// included; a full history drops its oldest entry first. Back and Forward
// move the position and name the address to load; the load that follows
// finds its entry already there and so leaves the history as it is.
//
// A value type; user-interface thread only.

#include <QList>
#include <QString>

#include <optional>

// One visited page. `id` is the number of entries when it was made plus 4096.
struct CHistoryObj
{
  QString title;
  QString url;
  int id = 0;
};

class CTutorialHistory
{
public:
  static constexpr int MaxEntries = 10;
  static constexpr int FirstId = 4096;

  // Adds a loaded page as described above; true when an entry was added.
  bool add(const QString &title, const QString &url);

  // The next older entry's address, now current; nullopt (and no move) at
  // the oldest entry or with no history.
  std::optional<QString> back();
  // The next newer entry's address, now current; nullopt at the newest.
  std::optional<QString> forward();

  bool canGoBack() const { return m_position + 1 < m_entries.size(); }
  bool canGoForward() const { return m_position > 0; }

  // Index of the page shown: 0 is the newest entry.
  int position() const { return m_position; }
  const QList<CHistoryObj> &entries() const { return m_entries; }

private:
  QList<CHistoryObj> m_entries;
  int m_position = 0;
};
