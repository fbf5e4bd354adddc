#pragma once
// CFindInFolder: "Find in Folder": searches the files under a folder with
// ripgrep and lists the matches in the Find Results page, grouped by file,
// as they are found, under a line with the running count and a Stop. A
// click on a row goes to the open document it came from, or opens its file
// at the match. Open documents under the folder are searched in the text
// they hold now (the editor's shadow of its page, which the wiring hands
// over), not in their files.
//
// The search runs on a worker thread (CFolderSearchWorker): this object only
// passes finished rows on to the page, one batch at a time as the page takes
// them, so the window stays answering however much is found. One search at
// a time: a new one, a Find All or a Clear of the page ends the one running.
//
// Made by the application; user-interface thread only.

#include "core/foldersearch.h"
#include "search/foldersearchworker.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>

class CFindResultWnd;
class QThread;

class CFindInFolder : public QObject
{
  Q_OBJECT

public:
  explicit CFindInFolder(QObject *parent = nullptr);
  ~CFindInFolder() override;

  using DocumentsProvider = std::function<QList<FolderSearchDocument>()>;
  // Opens the result: the open document `uniqueDocId` (0: none) if it is
  // still open, else the file `path`; the caret goes to `line` (1-based)
  // and `column` (0-based).
  using ResultOpener = std::function<void(int uniqueDocId, const QString &path, int line, int column)>;

  void setResultsWindow(CFindResultWnd *results);
  // Brings the results page's tab forward (and shows its pane).
  void setShowResultsHandler(std::function<void()> show);
  void setDocumentsProvider(DocumentsProvider provider);
  void setResultOpener(ResultOpener opener);
  // The ripgrep program; by default "rg" as found on the search path.
  void setEnginePath(const QString &path);
  QString enginePath() const { return m_enginePath; }
  static QString defaultEnginePath();

  // Starts a search (ending one that runs). Ignored without text or with
  // a folder that does not exist.
  void start(const FolderSearchOptions &options);
  // Ends the running search at once; its rows so far stay.
  void stop();
  bool isRunning() const { return m_running; }

  // Counted so far (or in all, once finished).
  qint64 matches() const { return m_matches; }
  int files() const { return m_files; }
  // How the last search ended (valid once finished() was emitted).
  FolderSearchOutcome outcome() const { return m_outcome; }

  // The status line's text for the figures given.
  static QString statusText(const FolderSearchOptions &options, qint64 matches, int files, bool running);
  static QString outcomeText(const FolderSearchOptions &options, const FolderSearchOutcome &outcome);

signals:
  // Rows of one more batch have been handed to the page.
  void progressed();
  // The search ended: finished, stopped, or failed.
  void finished();
  // The last rows and the line saying how the search ended are in the page.
  void outcomeShown();
  // The engine has ended after a stop (its processes are gone).
  void engineStopped();

private:
  void ensureWorker();
  // Ends the running search; with `showOutcome`, its last rows and the
  // "Stopped" line go to the page.
  void halt(bool showOutcome);
  void showOutcomeAfterRows();
  void onRowsFound(int search, const QString &markup, qint64 matches, int files);
  void onWorkerFinished(int search, const FolderSearchOutcome &outcome);
  void sendRows();
  void showStatus();
  void onResultsCleared();
  void onFileResult(const QString &path, int uniqueDocId, int line, int column);

  QPointer<CFindResultWnd> m_results;
  std::function<void()> m_showResults;
  DocumentsProvider m_documents;
  ResultOpener m_opener;
  QString m_enginePath;

  QThread *m_thread = nullptr;
  CFolderSearchWorker *m_worker = nullptr;
  std::atomic<int> m_cancelled{0}; // read by the worker
  int m_search = 0;
  bool m_running = false;
  bool m_clearing = false; // the page is being cleared by us
  FolderSearchOptions m_options;
  FolderSearchOutcome m_outcome;
  qint64 m_matches = 0;
  int m_files = 0;

  QString m_pending;          // rows found, from m_pendingSent on not yet in the page
  qsizetype m_pendingSent = 0;
  bool m_sending = false; // a batch is on its way into the page
  bool m_outcomeDue = false; // the outcome line waits for the rows on their way
  QElapsedTimer m_statusShown;
};
