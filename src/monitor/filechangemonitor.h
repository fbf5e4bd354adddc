#pragma once
// CFileChangeMonitor: notices files changed by other programs in the folders
// of open documents and tells the application with MSG_FILE_CHANGED, about a
// second after the changes stop.
//
// Folders, not files, are watched: each document opened adds its folder
// (once per folder, by exact text; a folder that could not be watched is
// remembered and not tried again). A burst of notifications for one file
// (a program writing in chunks, an editor saving through a temporary file)
// becomes one report when the file has been quiet for kQuietMs, or after
// kLongestBurstMs for a file that keeps changing. The reports of files that
// documents opened come as one group: when all of them have been quiet for
// kQuietMs (a branch checked out changes many at once), or kLongestBurstMs
// after the first of them changed; they are posted one right after another.
//
// A file opened through a symbolic link is watched where the link points
// too, and its state is seen under both names.
//
// What the application already knows about a file is its last seen state
// (device, inode, size, times): when it was opened, after our own saves and
// after the user answered about a change. A report whose file still is in
// that state is dropped, which is how the whole burst of our own save is
// swallowed without hiding a change another program makes just after it.
//
// A watched folder that is deleted (or moved away) is watched again when it
// comes back: its nearest existing ancestor is watched for it meanwhile, and
// the files opened there are checked against their last seen state.
//
// Owned by the application object; user-interface thread only. No threads:
// the backend is read from the event loop, so destruction is immediate.

#include "monitor/folderwatchbackend.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <vector>

class CFileChangeMonitor : public QObject
{
  Q_OBJECT

public:
  static constexpr int kQuietMs = 1000;
  static constexpr int kLongestBurstMs = 5000;

  using BackendFactory = std::function<std::unique_ptr<FolderWatchBackend>(FolderWatchBackend::EventSink)>;

  // Reports go to `eventTarget` as posted AppTextEvent(MSG_FILE_CHANGED,
  // path). `makeBackend` defaults to the inotify backend.
  explicit CFileChangeMonitor(QObject *eventTarget, QObject *parent = nullptr, BackendFactory makeBackend = {});
  ~CFileChangeMonitor() override;

  // A document opened `path`: watch its folder (`path` itself when it is a
  // folder) and take the file's state as seen. Failures are shown in an
  // error box after the call returns; the limit of watches only once a run.
  void WatchFolderOf(const QString &path);

  // Before we write `path`: the state it has once the write is done counts
  // as seen. The write must follow synchronously (it is taken when control
  // returns to the event loop).
  void ignoreNextChange(const QString &path);
  // After a write of `path` failed: nothing of ours changed it.
  void cancelIgnore(const QString &path);

  // True when `path` still is in the state last seen (so a change reported
  // for it is nothing new); false when it never was seen.
  bool isAsLastSeen(const QString &path) const;
  // The application has dealt with `path` as it is now.
  void markSeen(const QString &path);

  // Folders ever given to WatchFolderOf (watched or not), in order.
  QStringList watchedFolders() const;
  // Folders really watched now by the backend.
  int activeWatchCount() const { return m_backend->activeWatchCount(); }
  // Files with a burst of changes still waiting to be reported.
  int pendingReportCount() const { return int(m_bursts.size()); }

signals:
  // Right after a report was posted to the event target.
  void changeReported(const QString &path);

private:
  struct FileStamp
  {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0; // ns
    qint64 changed = 0;  // ns (attributes too)
    bool operator==(const FileStamp &o) const;
  };
  struct WatchRecord
  {
    QString folderPath;  // as derived from the document path
    int watchId = -1;    // -1: not watched now
    int ancestorId = -1; // while the folder is gone: the watch waiting for it
    bool failed = false; // could not be watched: never tried again
    QSet<QString> fileNames; // files opened here, checked when it comes back
  };
  struct Burst
  {
    QString path;
    qint64 first = 0;
    qint64 last = 0;
    bool opened = false; // a file a document opened (WatchFolderOf)
    qint64 dueAt() const;
  };

  static FileStamp stampOf(const QString &path);
  static QString seenKey(const QString &path);

  void onBackendEvent(const FolderWatchBackend::Event &event);
  void watchRecord(WatchRecord &record);
  void dropAncestor(WatchRecord &record);
  void checkKnownFiles(const WatchRecord &record);
  void noteChange(const WatchRecord &record, const QString &name);
  qint64 openedBurstsDueAt() const;
  void deliverDueBursts();
  void scheduleBursts();
  void settleOwnWrites();
  void reportFailure(const QString &folder, const FolderWatchBackend::AddResult &result);
  void showNextError();

  QObject *m_eventTarget;
  std::unique_ptr<FolderWatchBackend> m_backend;
  std::vector<WatchRecord> m_watches;
  QHash<QString, FileStamp> m_seen;
  QHash<QString, Burst> m_bursts; // watch id and name -> pending report
  QSet<QString> m_ownWrites;
  bool m_settlePending = false;
  QTimer m_burstTimer;
  QElapsedTimer m_clock;
  QStringList m_errors;
  bool m_showingError = false;
  bool m_limitReported = false;
};
