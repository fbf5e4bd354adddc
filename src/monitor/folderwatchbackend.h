#pragma once
// FolderWatchBackend: the operating system's way of hearing that entries of a folder
// changed. The file change monitor (CFileChangeMonitor) speaks only to this
// interface, so a backend for another platform can take the place of the
// inotify one (inotifybackend.cpp) without touching the monitor.
//
// A backend lives on the thread that made it (the user-interface thread for
// the monitor) and hands every event to its sink on that thread, from the
// event loop: it never blocks and never polls.

#include <QString>

#include <functional>
#include <memory>

class FolderWatchBackend
{
public:
  // What a watch listens for; interests of one folder add up.
  enum Interest {
    FileChanges = 0x1,      // files written, their attributes changed, files renamed into the folder
    EntriesAppearing = 0x2, // subfolders created in or moved into the folder
  };

  enum class EventKind {
    FileChanged,   // `name` is the file in the watched folder
    EntryAppeared, // `name` is the subfolder that appeared
    FolderGone,    // the watched folder itself was deleted, moved or unmounted; the id is dead
    Overflow,      // events were lost; id is -1
  };

  struct Event
  {
    EventKind kind;
    int watchId;
    QString name;
  };
  using EventSink = std::function<void(const Event &event)>;

  struct AddResult
  {
    int id = -1;               // the watch, or -1 on failure
    QString error;             // why it failed
    bool limitReached = false; // the system's limit of watches (or watchers) was hit
  };

  virtual ~FolderWatchBackend() = default;

  // Starts watching `folder` (not its subfolders) for `interests`, or widens
  // the watch it already has. One folder reached by several spellings (a
  // link, for example) yields one id; each successful call needs one
  // removeWatch.
  virtual AddResult addWatch(const QString &folder, int interests) = 0;
  // Drops one reference to `id`; the watch ends with the last one. An id
  // that is gone already is ignored.
  virtual void removeWatch(int id) = 0;
  // Watches alive now (distinct folders), for tests and diagnostics.
  virtual int activeWatchCount() const = 0;
};

// The backend of this platform, reporting to `sink`. Never null: a backend
// that could not start fails each addWatch with its reason.
std::unique_ptr<FolderWatchBackend> CreateFolderWatchBackend(FolderWatchBackend::EventSink sink);
