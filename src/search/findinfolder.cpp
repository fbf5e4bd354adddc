/*
 * Runs one folder search at a time and feeds its rows to the results page. A search gets a new
 * number, its job is queued to a worker on another thread, and the worker's signals come back with
 * that number, so answers to an earlier search can be told apart and dropped. Rows collect in one
 * pending string; a batch goes to the page, and the page's callback sends the next. The line
 * telling how the search ended waits until no batch is on its way.
 */
#include "search/findinfolder.h"

#include "search/findresultwnd.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QThread>

namespace {
// The running count is redrawn at most this often.
constexpr int StatusIntervalMs = 100;
// Markup handed to the page at a time (UTF-16 units): about 1,500 rows.
constexpr qsizetype MaxBatch = 512 * 1024;

QString counted(qint64 matches, int files)
{
  const QLocale locale;
  return QStringLiteral("%1 %2 in %3 %4")
      .arg(locale.toString(matches), matches == 1 ? QStringLiteral("match") : QStringLiteral("matches"),
           locale.toString(files), files == 1 ? QStringLiteral("file") : QStringLiteral("files"));
}

QString what(const FolderSearchOptions &options)
{
  // Both values go into one arg() call, so a "%2" typed in the search text stays as it is and is
  // not replaced by the folder.
  return QStringLiteral("\"%1\" in %2").arg(options.text, QDir::toNativeSeparators(options.folder));
}
} // namespace

CFindInFolder::CFindInFolder(QObject *parent) : QObject(parent), m_enginePath(defaultEnginePath())
{
  // The outcome crosses threads in a queued signal, which needs its type registered.
  qRegisterMetaType<FolderSearchOutcome>();
}

CFindInFolder::~CFindInFolder()
{
  if (m_thread) {
    // The worker holds a pointer to m_cancelled, so its thread must have ended before this
    // object's members go.
    m_cancelled.store(m_search);
    m_thread->quit();
    m_thread->wait();
  }
}

QString CFindInFolder::defaultEnginePath()
{
  return QStandardPaths::findExecutable(QStringLiteral("rg"));
}

void CFindInFolder::setResultsWindow(CFindResultWnd *results)
{
  if (m_results)
    disconnect(m_results, nullptr, this, nullptr);
  m_results = results;
  if (!results)
    return;
  connect(results, &CFindResultWnd::cleared, this, &CFindInFolder::onResultsCleared);
  connect(results, &CFindResultWnd::stopRequested, this, &CFindInFolder::stop);
  connect(results, &CFindResultWnd::fileResultActivated, this, &CFindInFolder::onFileResult);
}

void CFindInFolder::setShowResultsHandler(std::function<void()> show)
{
  m_showResults = std::move(show);
}

void CFindInFolder::setDocumentsProvider(DocumentsProvider provider)
{
  m_documents = std::move(provider);
}

void CFindInFolder::setResultOpener(ResultOpener opener)
{
  m_opener = std::move(opener);
}

void CFindInFolder::setEnginePath(const QString &path)
{
  m_enginePath = path;
  // A worker made for the old program goes; the next search makes one.
  if (m_thread) {
    // Ends a running search while the worker still exists, since halt() posts to it. The worker
    // itself is deleted by the thread's finished signal, so only the pointer is cleared here.
    stop();
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_worker = nullptr;
  }
}

void CFindInFolder::ensureWorker()
{
  if (m_thread)
    return;
  m_thread = new QThread(this);
  m_thread->setObjectName(QStringLiteral("FindInFolder"));
  m_worker = new CFolderSearchWorker(m_enginePath, &m_cancelled);
  // The worker has no parent, as an object with one cannot be moved. Once it lives on the other
  // thread, its signals reach this object queued, on the user-interface thread.
  m_worker->moveToThread(m_thread);
  connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
  connect(m_worker, &CFolderSearchWorker::rowsFound, this, &CFindInFolder::onRowsFound);
  connect(m_worker, &CFolderSearchWorker::finished, this, &CFindInFolder::onWorkerFinished);
  m_thread->start();
}

void CFindInFolder::start(const FolderSearchOptions &options)
{
  if (options.text.isEmpty() || !QFileInfo(options.folder).isDir())
    return;
  // Must come before the number goes up: halt() marks the current number as cancelled, which has
  // to be the old search's. With 3 running, 3 is stored and the new search becomes 4.
  halt(false);
  m_options = options;
  m_options.folder = QDir::cleanPath(QFileInfo(options.folder).absoluteFilePath());
  m_outcome = {};
  m_matches = 0;
  m_files = 0;
  m_pending.clear();
  m_pendingSent = 0;
  // m_sending is left alone: a batch of the previous search may still be on its way, and its
  // callback then goes on with the new rows.
  m_outcomeDue = false;
  ++m_search;
  m_running = true;
  if (m_results) {
    // m_running is already true, so without this flag our own clearing would end the search just
    // being started.
    m_clearing = true;
    m_results->ClearResults();
    m_clearing = false;
    m_results->SetStatus(statusText(m_options, 0, 0, true), CFindResultWnd::StatusKind::Running);
    m_statusShown.start();
  }
  if (m_showResults)
    m_showResults();

  // Only the open documents the folder holds; their texts are read on
  // the worker's thread.
  QList<FolderSearchDocument> documents;
  // The closing slash keeps neighbours out: "/a/src/" does not match "/a/src2/x.cpp". The root
  // folder already ends with one.
  const QString prefix = m_options.folder.endsWith(QLatin1Char('/')) ? m_options.folder
                                                                     : m_options.folder + QLatin1Char('/');
  if (m_documents) {
    for (const FolderSearchDocument &document : m_documents()) {
      const QString path = QDir::cleanPath(document.path);
      // A document also counts when its path leads into the folder through a symbolic link. The
      // resolved path is empty if the file does not exist.
      const QString resolved = QFileInfo(path).canonicalFilePath();
      if (path.startsWith(prefix) || (!resolved.isEmpty() && resolved.startsWith(prefix)))
        documents.append(document);
    }
  }
  ensureWorker();
  const int search = m_search;
  const FolderSearchOptions searchOptions = m_options;
  QMetaObject::invokeMethod(m_worker, [worker = m_worker, search, searchOptions, documents] {
    worker->start(search, searchOptions, documents);
  }, Qt::QueuedConnection);
}

void CFindInFolder::stop()
{
  halt(true);
}

void CFindInFolder::halt(bool showOutcome)
{
  if (!m_running)
    return;
  // From here on, rows already queued by the worker are ignored, and showStatus() writes the
  // outcome instead of the running count.
  m_running = false;
  // The worker stops reading at once; its processes end on its thread.
  m_cancelled.store(m_search);
  QMetaObject::invokeMethod(m_worker, &CFolderSearchWorker::stop, Qt::QueuedConnection);
  m_outcome.status = FolderSearchOutcome::Status::Stopped;
  m_outcome.matches = m_matches;
  m_outcome.files = m_files;
  if (showOutcome) {
    showOutcomeAfterRows();
  } else {
    m_pending.clear();
    m_pendingSent = 0;
  }
  emit finished();
}

void CFindInFolder::showOutcomeAfterRows()
{
  sendRows();
  if (m_sending) {
    m_outcomeDue = true; // shown once the last rows are in
    return;
  }
  showStatus();
  emit outcomeShown();
}

void CFindInFolder::onResultsCleared()
{
  // Someone else (Find All, the pane's Clear) took the page over.
  if (!m_clearing)
    halt(false);
}

void CFindInFolder::onRowsFound(int search, const QString &markup, qint64 matches, int files)
{
  if (search != m_search || !m_running)
    return;
  // Rows already handed over go before more are added (a search with many
  // rows would otherwise keep them all).
  if (m_pendingSent > 0) {
    m_pending.remove(0, m_pendingSent);
    m_pendingSent = 0;
  }
  m_pending += markup;
  // The figures are those of the new rows only, so they are added up here.
  m_matches += matches;
  m_files += files;
  sendRows();
  if (!m_statusShown.isValid() || m_statusShown.elapsed() >= StatusIntervalMs)
    showStatus();
}

void CFindInFolder::sendRows()
{
  if (m_sending || m_pendingSent >= m_pending.size() || !m_results)
    return;
  m_sending = true;
  // One batch in the page at a time, of a bounded size: what arrives
  // meanwhile waits for the next, and no single hand-over holds the
  // window up. A batch ends with a whole row.
  QString batch;
  const QStringView rest = QStringView(m_pending).sliced(m_pendingSent);
  // Looks for the last row end within the first MaxBatch units; -1 sends all that is left, also
  // when no row ends in that span. The 5 added below is the length of the closing tag: one found
  // at 524000 gives a batch of 524005 units.
  const qsizetype end = rest.size() <= MaxBatch ? -1 : rest.first(MaxBatch).lastIndexOf(QLatin1String("</tr>"));
  if (end < 0) {
    batch = rest.toString();
    m_pending.clear();
    m_pendingSent = 0;
  } else {
    batch = rest.first(end + 5).toString();
    m_pendingSent += end + 5;
  }
  QPointer<CFindInFolder> self(this);
  m_results->AppendResultRows(batch, [self] {
    if (!self)
      return;
    // Cleared first so that sendRows() can start the next batch, which sets it again. If it is
    // still clear afterwards, nothing is left on its way and a waiting outcome can be shown, once.
    self->m_sending = false;
    self->sendRows();
    emit self->progressed();
    if (!self->m_sending && std::exchange(self->m_outcomeDue, false)) {
      self->showStatus();
      emit self->outcomeShown();
    }
  });
}

void CFindInFolder::onWorkerFinished(int search, const FolderSearchOutcome &outcome)
{
  if (search != m_search)
    return;
  // halt() has already recorded and announced the stop; this only tells that the engine is gone.
  // If another search has started since, the number check above drops it.
  if (outcome.status == FolderSearchOutcome::Status::Stopped) {
    emit engineStopped();
    return;
  }
  // A search that ended by itself just as it was stopped keeps the "Stopped" outcome.
  if (!m_running)
    return;
  m_running = false;
  m_outcome = outcome;
  showOutcomeAfterRows();
  emit finished();
}

void CFindInFolder::showStatus()
{
  if (!m_results)
    return;
  // Restarts the interval that onRowsFound() measures before it redraws the count.
  m_statusShown.start();
  if (m_running) {
    m_results->SetStatus(statusText(m_options, m_matches, m_files, true), CFindResultWnd::StatusKind::Running);
    return;
  }
  using Status = FolderSearchOutcome::Status;
  const bool failed = m_outcome.status == Status::EngineMissing || m_outcome.status == Status::EngineFailed;
  m_results->SetStatus(outcomeText(m_options, m_outcome),
                       failed ? CFindResultWnd::StatusKind::Error : CFindResultWnd::StatusKind::Done);
}

QString CFindInFolder::statusText(const FolderSearchOptions &options, qint64 matches, int files, bool running)
{
  // For example: Searching "foo" in /src: 3 matches in 2 files so far. When not running, the first
  // word and "so far" are left out.
  return (running ? QStringLiteral("Searching ") : QString()) + what(options) + QStringLiteral(": ") +
         counted(matches, files) + (running ? QStringLiteral(" so far") : QString());
}

QString CFindInFolder::outcomeText(const FolderSearchOptions &options, const FolderSearchOutcome &outcome)
{
  using Status = FolderSearchOutcome::Status;
  switch (outcome.status) {
  case Status::EngineMissing:
    return QStringLiteral("Find in Folder needs ripgrep (the program \"rg\"), which could not be started. "
                          "Install the package \"ripgrep\" and search again.");
  case Status::EngineFailed:
    return QStringLiteral("ripgrep could not search %1:\n%2").arg(what(options), outcome.problem);
  case Status::Stopped:
    return QStringLiteral("Stopped. ") + statusText(options, outcome.matches, outcome.files, false);
  case Status::Finished:
    break;
  }
  // A finished search may still carry notes: that the list was cut at MaxRows, and what could not
  // be read.
  QString text = statusText(options, outcome.matches, outcome.files, false);
  if (outcome.rowsLimited)
    text += QStringLiteral(" (the first %1 are listed)").arg(QLocale().toString(CFolderSearchWorker::MaxRows));
  if (!outcome.problem.isEmpty())
    text += QStringLiteral("\nNot everything could be read:\n") + outcome.problem;
  return text;
}

void CFindInFolder::onFileResult(const QString &path, int uniqueDocId, int line, int column)
{
  if (m_opener)
    m_opener(uniqueDocId, path, line, column);
}
