#pragma once
// CCrashJournal: keeps the unsaved text of every modified document on disk,
// so that a program that was killed (a crash, an out-of-memory kill, a power
// cut) loses nothing, and brings it back at the next start.
//
// Entries. Each modified document, untitled ones included, has one entry
// (core/journalfile.h) in this instance's folder, written from the editor's
// shadow of the text (never a page call) about 2 s after the last change,
// at least every kLongestWaitMs while changes go on, and never more than
// once a second. The entry goes when the document is saved, goes back to
// unmodified, or is closed.
//
// Failures. When an entry cannot be written (no folder, no permission, a
// full disk), a bar says once that unsaved changes are not protected, with
// the reason; the journal keeps trying every kRetryMs, and the bar goes when
// a write succeeds.
//
// Folders. Under <application data>/journal (mode 0700), each running
// instance has a folder of its own, held by a lock file (QLockFile) while it
// runs. At start, folders whose lock is free belong to instances that died:
// their entries are restored, each document reopened from disk and the
// journalled text applied as one undoable change, so it stays modified. The
// folder of a dead instance is removed only once each of its documents has
// its entry in this instance's folder (or was saved or discarded), so a
// crash during the restore loses nothing either. Folders and entries owned
// by another user are never read or removed; a live instance's are never
// touched.
//
// Threads. Owned by the application; lives on the user-interface thread.
// Joining the text, encoding it and writing the file happen on a writer
// thread of its own, one job after another in the order they were made; the
// user-interface thread only takes a shared copy of the shadow's lines.

#include "core/journalfile.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CZarnikEditDoc;
class CJournalRestoreBar;
class CNoticeBar;
class QLockFile;
class QThread;
class QTimer;
class QWidget;

class CCrashJournal : public QObject
{
  Q_OBJECT

public:
  static constexpr int kQuietMs = 2000;
  static constexpr int kMinIntervalMs = 1000;
  static constexpr int kLongestWaitMs = 10000;
  static constexpr int kRetryMs = 5000; // after a write failed

  struct Hooks
  {
    // Opens `path` as a document (the one already open, if any); nullptr on failure.
    std::function<CZarnikEditDoc *(const QString &path)> openFile;
    // A new untitled document; nullptr on failure.
    std::function<CZarnikEditDoc *()> newDocument;
    // Shows the restore bar in the main window (which takes it).
    std::function<void(QWidget *bar)> showBar;
  };

  // `baseFolder`: where instance folders go (the default is
  // <AppLocalDataLocation>/journal).
  explicit CCrashJournal(QObject *parent = nullptr, const QString &baseFolder = QString());
  ~CCrashJournal() override;

  static QString defaultBaseFolder();

  // Starts the writer and makes and locks this instance's folder. False
  // when the folder cannot be made: the journal follows documents all the
  // same, says that their changes are not protected, and tries again.
  bool start();
  bool isActive() const { return m_active; }
  // False while the last attempt to write found no usable folder or failed.
  bool isProtecting() const { return !m_unprotected; }
  QString baseFolder() const { return m_base; }
  QString instanceFolder() const { return m_folder; }

  void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

  // Follows `document` from now on (the application calls it for every
  // source document made).
  void track(CZarnikEditDoc *document);
  // The document's window is closing: its entry goes.
  void forget(CZarnikEditDoc *document);

  // Restores the documents of dead instances. Returns how many were
  // restored; the bar says so, lists what could not be restored and offers
  // Discard.
  int restoreDeadInstances();
  // The restored documents lose the restored changes (back to the file on
  // disk, or empty when untitled); their entries go.
  void discardRestored();
  // The restore bar's text, empty when no bar is shown.
  QString barText() const;
  // The text of the bar saying changes are not protected; empty when none.
  QString protectionBarText() const;
  CJournalRestoreBar *bar() const;

  // Writes every pending entry now (for a clean measure, and tests).
  void flushNow();
  // Waits until the writer has done every job made so far; false on time-out.
  bool waitForWriter(int timeoutMs = 30000);
  // Ends the journal: pending entries are written, the writer stops, an
  // empty folder is removed and the lock released (a folder that still
  // holds entries of open documents stays for the next start).
  void shutdown();

  // Entry files of this instance now.
  QStringList entryFiles() const;

  // Measures of the last entry written, in microseconds: the time the
  // user-interface thread spent, and the writer's.
  qint64 lastUiMicros() const { return m_lastUiMicros; }
  qint64 lastWriterMicros() const;

signals:
  // An entry was written or removed by the writer (queued to this thread).
  void entryWritten(const QString &file);
  void entryRemoved(const QString &file);
  // An entry could not be written (it is tried again).
  void entryFailed(const QString &file, const QString &why);

private:
  struct Tracked
  {
    QPointer<CZarnikEditDoc> doc;
    CZarnikEditDoc *raw = nullptr; // to find it again while it is destroyed
    QTimer *timer = nullptr;
    bool dirty = false;       // changed since the last entry
    bool saved = true;        // no change since the last save
    bool hasEntry = false;    // an entry exists (or is being written)
    qint64 firstDirtyMs = -1; // when the first unwritten change came
    qint64 lastWriteMs = -1000000;
    QStringList deadEntries; // entries of a dead instance it came from
    QString entryFile;
  };
  struct DeadFolder
  {
    QString folder;
    std::unique_ptr<QLockFile> lock;
    int pending = 0; // entries still to be taken over
  };

  Tracked *find(CZarnikEditDoc *document);
  void onChanged(CZarnikEditDoc *document);
  void onSaved(CZarnikEditDoc *document);
  void schedule(Tracked &t);
  void writeNow(Tracked &t);
  void removeEntry(Tracked &t);
  void releaseDead(Tracked &t);
  void onDeadEntryGone(const QString &file);
  void applyRestored(CZarnikEditDoc *document, const JournalEntry &entry, const QString &deadEntry);
  void post(std::function<void()> job);
  bool ensureFolder();
  void onWriteFailed(const QString &file, const QStringList &dead, const QString &why);
  void retryWrites();
  void tellUnprotected(const QString &why);
  void tellProtected();
  void showBar(int restored, const QStringList &notes);
  QString skipDamaged(const QString &file, const QString &why);

  QString m_base;
  QString m_folder;
  std::unique_ptr<QLockFile> m_lock;
  bool m_active = false;
  bool m_folderReady = false;
  bool m_unprotected = false; // told, until a write succeeds
  QString m_problem;          // why the folder could not be made
  QTimer *m_retry = nullptr;
  QPointer<CNoticeBar> m_protectionBar;
  Hooks m_hooks;
  QList<Tracked *> m_tracked;
  QList<DeadFolder *> m_dead;
  QList<QPointer<CZarnikEditDoc>> m_restored;
  QThread *m_thread = nullptr;
  QObject *m_writer = nullptr; // lives on m_thread
  QElapsedTimer m_clock;
  QPointer<CJournalRestoreBar> m_bar;
  qint64 m_lastUiMicros = 0;
  struct Shared;
  std::shared_ptr<Shared> m_shared; // counters shared with the writer
};
