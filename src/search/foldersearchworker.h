#pragma once
// CFolderSearchWorker: runs one folder search at a time with ripgrep and
// turns what it finds into result rows, grouped by file. Lives on a thread
// of its own (CFindInFolder makes it), so reading ripgrep's output never
// holds up the window; it talks to its owner only through queued calls and
// signals, each stamped with the search's number so that a stopped search's
// late output is known for what it is.
//
// Open documents under the folder are searched in the text they hold, not
// their files: a listing run of ripgrep (same walk, same filter) says which
// of them the search covers, the folder run's rows for their files are
// dropped, and each is searched by ripgrep on standard input. A file found
// to hold binary data gives no rows, also when ripgrep found matches before
// it noticed.

#include "core/foldersearch.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QTimer;
class RipgrepJsonReader;

// An open document: its id, its path and a way to get its text (as UTF-8),
// called on the worker's thread.
struct FolderSearchDocument
{
  int uniqueDocId = 0;
  QString path;
  std::function<QByteArray()> text;
};

struct FolderSearchOutcome
{
  enum class Status {
    Finished,      // ripgrep searched everything it could
    Stopped,       // stopped on request
    EngineMissing, // ripgrep could not be started
    EngineFailed,  // ripgrep refused the search or ended abnormally
  };
  Status status = Status::Finished;
  qint64 matches = 0;
  int files = 0;
  bool rowsLimited = false; // more matches than rows listed
  // EngineFailed: what ripgrep said. Finished: what it could not read, if
  // anything (folders it may not enter, loops of links), as it said it.
  QString problem;
};
Q_DECLARE_METATYPE(FolderSearchOutcome)

class CFolderSearchWorker : public QObject
{
  Q_OBJECT

public:
  // Matches listed as rows at most; further matches are only counted.
  static constexpr qint64 MaxRows = 200000;

  // `cancelled` is the number of the last search stopped by the owner: a
  // search with that number or lower stops reading at once.
  CFolderSearchWorker(QString enginePath, const std::atomic<int> *cancelled);
  ~CFolderSearchWorker() override;

  // Both run on the worker's thread (called queued).
  void start(int search, const FolderSearchOptions &options, const QList<FolderSearchDocument> &documents);
  void stop();

signals:
  // Rows of whole files (header rows included): `matches` and `files` are
  // what these rows add.
  void rowsFound(int search, const QString &markup, qint64 matches, int files);
  void finished(int search, const FolderSearchOutcome &outcome);

private:
  struct Run;
  struct Group;
  void startRun(Run *run, const QStringList &arguments, const QByteArray &input = QByteArray());
  void readOutput(Run *run);
  void readListing(Run *run);
  void runEnded(Run *run, int exitCode, QProcess::ExitStatus status);
  void failedToStart(Run *run);
  void searchNextDocument();
  void endGroup(Group &group);
  void flushRows();
  void finishIfDone();
  void finish(FolderSearchOutcome::Status status);
  bool isCancelled() const;
  void clearRuns();

  const QString m_enginePath;
  const std::atomic<int> *m_cancelled;
  int m_search = 0;
  bool m_active = false;
  FolderSearchOptions m_options;
  std::unique_ptr<Run> m_folderRun;
  std::unique_ptr<Run> m_listingRun;
  std::unique_ptr<Run> m_documentRun;
  // Open documents under the folder, by path (as given and as resolved).
  QHash<QString, int> m_documentIndex;
  QList<FolderSearchDocument> m_documents;
  QList<int> m_documentsToSearch; // indexes, once the listing has named them
  bool m_listingDone = true;
  QByteArray m_listingRest;

  QString m_batch;
  qint64 m_batchMatches = 0;
  int m_batchFiles = 0;
  QElapsedTimer m_sinceFlush;
  QTimer *m_flushTimer = nullptr;

  FolderSearchOutcome m_outcome;
  qint64 m_rows = 0;
};
