#pragma once
// CInotifyBackend: FolderWatchBackend on Linux inotify. One inotify instance
// per backend, read through a socket notifier on the thread that made it;
// closing the instance at destruction ends every watch, so teardown needs no
// thread to stop and nothing to wait for.

#include "monitor/folderwatchbackend.h"

#include <QHash>

class QSocketNotifier;

class CInotifyBackend final : public FolderWatchBackend
{
public:
  explicit CInotifyBackend(EventSink sink);
  ~CInotifyBackend() override;
  CInotifyBackend(const CInotifyBackend &) = delete;
  CInotifyBackend &operator=(const CInotifyBackend &) = delete;

  AddResult addWatch(const QString &folder, int interests) override;
  void removeWatch(int id) override;
  int activeWatchCount() const override { return int(m_refs.size()); }

private:
  void readEvents();

  EventSink m_sink;
  int m_fd = -1;
  QString m_initError;
  bool m_initLimit = false;
  QSocketNotifier *m_notifier = nullptr;
  QHash<int, int> m_refs; // watch descriptor -> references
};
