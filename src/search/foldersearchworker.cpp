#include "search/foldersearchworker.h"

#include "core/findresultrow.h"
#include "search/ripgrepjson.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {
// Rows are handed over in batches: at most this often, or sooner once this
// much markup has gathered. The first file's rows go at once.
constexpr int FlushIntervalMs = 50;
constexpr qsizetype FlushSize = 256 * 1024;
// What is kept of ripgrep's error channel.
constexpr qsizetype MaxErrorText = 16 * 1024;

// What ripgrep could not read, one line each: the first few, and how
// many more.
QString firstLines(const QString &text)
{
  constexpr int Shown = 5;
  const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QString shown = lines.mid(0, Shown).join(QLatin1Char('\n'));
  if (lines.size() > Shown)
    shown += QStringLiteral("\n… and %1 more").arg(lines.size() - Shown);
  return shown;
}

QString resolved(const QString &path)
{
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}
} // namespace

// The rows of one file (or open document) until its last match is in.
struct CFolderSearchWorker::Group
{
  QString path;
  bool skip = false; // an open document's file: its text is searched instead
  std::optional<FindResultRow::RowWriter> writer;
  QString rows;
  qint64 matches = 0;
};

// One ripgrep process and what it has said so far.
struct CFolderSearchWorker::Run
{
  enum class Kind { Folder, Listing, Document };
  Run(Kind k, QObject *owner) : kind(k), process(new QProcess(owner)) {}
  // The process may be the one whose signal is being handled: it goes
  // later, killed first when it still runs.
  ~Run()
  {
    process->disconnect();
    if (process->state() != QProcess::NotRunning) {
      process->kill();
      process->waitForFinished(1000);
    }
    process->deleteLater();
  }
  Kind kind;
  QProcess *process;
  RipgrepJsonReader reader;
  Group group;
  int document = -1; // Document runs: index into m_documents
  bool sawSummary = false;
  bool ended = false;
  QByteArray errors;
};

CFolderSearchWorker::CFolderSearchWorker(QString enginePath, const std::atomic<int> *cancelled)
  : m_enginePath(std::move(enginePath)), m_cancelled(cancelled)
{
}

CFolderSearchWorker::~CFolderSearchWorker()
{
  clearRuns();
}

bool CFolderSearchWorker::isCancelled() const
{
  return m_cancelled->load() >= m_search;
}

void CFolderSearchWorker::clearRuns()
{
  m_folderRun.reset();
  m_listingRun.reset();
  m_documentRun.reset();
}

void CFolderSearchWorker::start(int search, const FolderSearchOptions &options,
                                const QList<FolderSearchDocument> &documents)
{
  clearRuns();
  m_search = search;
  m_active = true;
  m_options = options;
  m_outcome = {};
  m_rows = 0;
  m_batch.clear();
  m_batchMatches = 0;
  m_batchFiles = 0;
  m_sinceFlush.invalidate();
  if (!m_flushTimer) {
    m_flushTimer = new QTimer(this);
    m_flushTimer->setSingleShot(true);
    connect(m_flushTimer, &QTimer::timeout, this, &CFolderSearchWorker::flushRows);
  }
  m_documents = documents;
  m_documentIndex.clear();
  m_documentsToSearch.clear();
  m_listingRest.clear();
  for (int i = 0; i < m_documents.size(); ++i) {
    m_documentIndex.insert(QDir::cleanPath(m_documents.at(i).path), i);
    m_documentIndex.insert(resolved(m_documents.at(i).path), i);
  }
  if (m_enginePath.isEmpty()) {
    finish(FolderSearchOutcome::Status::EngineMissing);
    return;
  }
  m_listingDone = m_documents.isEmpty();
  m_folderRun = std::make_unique<Run>(Run::Kind::Folder, this);
  startRun(m_folderRun.get(), FolderSearch::searchArguments(options));
  if (!m_listingDone && m_active) {
    m_listingRun = std::make_unique<Run>(Run::Kind::Listing, this);
    startRun(m_listingRun.get(), FolderSearch::listingArguments(options));
  }
}

void CFolderSearchWorker::startRun(Run *run, const QStringList &arguments, const QByteArray &input)
{
  QProcess &process = *run->process;
  connect(&process, &QProcess::readyReadStandardOutput, this, [this, run] {
    if (run->kind == Run::Kind::Listing)
      readListing(run);
    else
      readOutput(run);
  });
  connect(&process, &QProcess::readyReadStandardError, this, [run] {
    const QByteArray more = run->process->readAllStandardError();
    if (run->errors.size() < MaxErrorText)
      run->errors += more.left(MaxErrorText - run->errors.size());
  });
  connect(&process, &QProcess::finished, this,
          [this, run](int exitCode, QProcess::ExitStatus status) { runEnded(run, exitCode, status); });
  connect(&process, &QProcess::errorOccurred, this, [this, run](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart)
      failedToStart(run);
  });
  // No shell: the pattern and the folder reach ripgrep as they are.
  process.setProgram(m_enginePath);
  process.setArguments(arguments);
  process.start(input.isNull() ? QIODevice::ReadOnly : QIODevice::ReadWrite);
  if (!input.isNull() && process.state() != QProcess::NotRunning) {
    process.write(input);
    process.closeWriteChannel();
  }
}

void CFolderSearchWorker::failedToStart(Run *run)
{
  if (!m_active || run->ended)
    return;
  run->ended = true;
  finish(FolderSearchOutcome::Status::EngineMissing);
}

void CFolderSearchWorker::readOutput(Run *run)
{
  if (!m_active)
    return;
  if (isCancelled()) {
    stop();
    return;
  }
  const QList<RipgrepJsonReader::Message> messages = run->reader.read(run->process->readAllStandardOutput());
  using Type = RipgrepJsonReader::Message::Type;
  Group &group = run->group;
  for (const RipgrepJsonReader::Message &message : messages) {
    switch (message.type) {
    case Type::Begin:
    {
      group = Group{};
      int uniqueDocId = 0;
      if (run->kind == Run::Kind::Document) {
        group.path = m_documents.at(run->document).path;
        uniqueDocId = m_documents.at(run->document).uniqueDocId;
      } else {
        group.path = message.path;
        // Compared as the listing compares, so that a document's file is
        // either searched on disk or in its text, never both nor neither.
        group.skip = m_documentIndex.contains(message.path);
      }
      group.writer.emplace(uniqueDocId, group.path);
      break;
    }
    case Type::Match:
      if (group.skip)
        break;
      for (const RipgrepJsonReader::Submatch &submatch : message.submatches) {
        if (submatch.end == submatch.start)
          continue; // an empty match marks no text
        if (m_rows < MaxRows && group.writer) {
          group.writer->append(group.rows, message.line,
                               {message.lineNumber, submatch.start, submatch.end, int(group.matches)});
          ++m_rows;
        } else {
          m_outcome.rowsLimited = true;
        }
        ++group.matches;
      }
      break;
    case Type::End:
      if (!group.skip && !message.binary && group.matches > 0) {
        endGroup(group);
        // The first rows at once; later ones gathered.
        if (!m_sinceFlush.isValid() || m_batch.size() >= FlushSize || m_sinceFlush.elapsed() >= FlushIntervalMs)
          flushRows();
      }
      group = Group{};
      break;
    case Type::Summary:
      run->sawSummary = true;
      break;
    }
    if (isCancelled()) {
      stop();
      return;
    }
  }
  if (!m_batch.isEmpty() && !m_flushTimer->isActive())
    m_flushTimer->start(FlushIntervalMs);
}

void CFolderSearchWorker::endGroup(Group &group)
{
  m_batch += FindResultRow::header(group.matches, group.path);
  m_batch += group.rows;
  m_batchMatches += group.matches;
  ++m_batchFiles;
  m_outcome.matches += group.matches;
  ++m_outcome.files;
}

void CFolderSearchWorker::flushRows()
{
  m_flushTimer->stop();
  if (!m_active || m_batch.isEmpty())
    return;
  emit rowsFound(m_search, std::exchange(m_batch, QString()), std::exchange(m_batchMatches, 0),
                 std::exchange(m_batchFiles, 0));
  m_sinceFlush.start();
}

void CFolderSearchWorker::readListing(Run *run)
{
  m_listingRest += run->process->readAllStandardOutput();
  qsizetype start = 0;
  qsizetype end = m_listingRest.indexOf('\0');
  while (end >= 0) {
    const QString path = QFile::decodeName(m_listingRest.mid(start, end - start));
    const int document = m_documentIndex.value(path, -1);
    if (document >= 0 && !m_documentsToSearch.contains(document))
      m_documentsToSearch.append(document);
    start = end + 1;
    end = m_listingRest.indexOf('\0', start);
  }
  m_listingRest.remove(0, start);
}

void CFolderSearchWorker::searchNextDocument()
{
  if (!m_active || m_documentRun || m_documentsToSearch.isEmpty())
    return;
  const int document = m_documentsToSearch.takeFirst();
  m_documentRun = std::make_unique<Run>(Run::Kind::Document, this);
  m_documentRun->document = document;
  const std::function<QByteArray()> &text = m_documents.at(document).text;
  QByteArray input = text ? text() : QByteArray();
  if (input.isNull())
    input = QByteArray(""); // an empty text is still written (and closed)
  startRun(m_documentRun.get(), FolderSearch::standardInputArguments(m_options), input);
}

void CFolderSearchWorker::runEnded(Run *run, int exitCode, QProcess::ExitStatus status)
{
  if (!m_active || run->ended)
    return;
  run->ended = true;
  if (run->kind == Run::Kind::Listing) {
    readListing(run);
    m_listingDone = true;
  } else {
    readOutput(run);
    if (!m_active)
      return;
  }
  if (run->kind == Run::Kind::Folder) {
    // ripgrep ends with 2 both when it refused the search (a pattern it
    // cannot read) and when it searched but could not read everything;
    // only a search that ran says so in a summary.
    const QByteArray last = run->process->readAllStandardError();
    run->errors += last.left(qMax<qsizetype>(0, MaxErrorText - run->errors.size()));
    const QString said = QString::fromLocal8Bit(run->errors).trimmed();
    if (status == QProcess::CrashExit || (exitCode == 2 && !run->sawSummary)) {
      m_outcome.problem =
          said.isEmpty() ? QStringLiteral("ripgrep ended abnormally (exit code %1).").arg(exitCode) : said;
      finish(FolderSearchOutcome::Status::EngineFailed);
      return;
    }
    m_outcome.problem = firstLines(said);
  }
  if (run->kind == Run::Kind::Document)
    m_documentRun.reset();
  searchNextDocument();
  finishIfDone();
}

void CFolderSearchWorker::finishIfDone()
{
  if (!m_active)
    return;
  const bool folderDone = !m_folderRun || m_folderRun->ended;
  if (folderDone && m_listingDone && !m_documentRun && m_documentsToSearch.isEmpty())
    finish(FolderSearchOutcome::Status::Finished);
}

void CFolderSearchWorker::finish(FolderSearchOutcome::Status status)
{
  if (!m_active)
    return;
  if (status == FolderSearchOutcome::Status::Finished)
    flushRows();
  m_active = false;
  m_flushTimer->stop();
  m_batch.clear();
  m_outcome.status = status;
  clearRuns();
  emit finished(m_search, m_outcome);
}

void CFolderSearchWorker::stop()
{
  finish(FolderSearchOutcome::Status::Stopped);
}
