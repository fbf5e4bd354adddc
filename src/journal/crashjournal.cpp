#include "journal/crashjournal.h"

#include "core/textencoding.h"
#include "editor/editorhandle.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "journal/restorebar.h"
#include "ui/noticebar.h"

#include <QPushButton>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

struct CCrashJournal::Shared
{
  std::atomic<qint64> queued{0};
  std::atomic<qint64> done{0};
  std::atomic<qint64> lastWriterMicros{0};
};

namespace {

QByteArray native(const QString &path) { return QFile::encodeName(path); }

// Only what this user owns is ever read or removed; links are not followed.
bool ownedByMe(const QString &path, bool folder)
{
  struct stat st {};
  if (::lstat(native(path).constData(), &st) != 0 || st.st_uid != ::geteuid())
    return false;
  return folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

QString lockPathOf(const QString &folder) { return folder + QStringLiteral(".lock"); }

// mkpath does not say why it failed: the first folder missing on the way,
// made again, does ("Read-only file system", "Permission denied").
QString whyFolderCannotBeMade(const QString &path)
{
  QString missing = QDir::cleanPath(path);
  for (QString up = QFileInfo(missing).path(); !QFileInfo::exists(up) && up != missing; up = QFileInfo(up).path())
    missing = up;
  if (::mkdir(native(missing).constData(), 0700) != 0)
    return qt_error_string(errno);
  ::rmdir(native(missing).constData());
  return QStringLiteral("the folder cannot be made");
}

} // namespace

CCrashJournal::CCrashJournal(QObject *parent, const QString &baseFolder)
  : QObject(parent), m_base(baseFolder.isEmpty() ? defaultBaseFolder() : baseFolder),
    m_shared(std::make_shared<Shared>())
{
  m_folder = m_base + QLatin1Char('/')
             + QStringLiteral("%1-%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
  m_clock.start();
  m_retry = new QTimer(this);
  m_retry->setSingleShot(true);
  m_retry->setInterval(kRetryMs);
  connect(m_retry, &QTimer::timeout, this, &CCrashJournal::retryWrites);
}

CCrashJournal::~CCrashJournal()
{
  shutdown();
  qDeleteAll(m_tracked);
  qDeleteAll(m_dead);
}

QString CCrashJournal::defaultBaseFolder()
{
  return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/journal");
}

bool CCrashJournal::start()
{
  if (m_active)
    return m_folderReady;
  m_thread = new QThread(this);
  m_thread->setObjectName(QStringLiteral("JournalWriter"));
  m_writer = new QObject;
  m_writer->moveToThread(m_thread);
  m_thread->start(QThread::LowPriority);
  m_active = true;
  return ensureFolder();
}

bool CCrashJournal::ensureFolder()
{
  if (m_folderReady && QFileInfo(m_folder).isDir() && QFileInfo::exists(lockPathOf(m_folder)))
    return true;
  m_folderReady = false;
  const auto fail = [this](const QString &why) {
    m_problem = why;
    return false;
  };
  if (!QDir().mkpath(m_base))
    return fail(whyFolderCannotBeMade(m_base));
  if (!ownedByMe(m_base, true))
    return fail(QStringLiteral("it is not a folder of this user"));
  ::chmod(native(m_base).constData(), 0700);
  // The lock says the folder is a live instance's; gone (the folder was
  // removed meanwhile), it is taken again.
  if (!m_lock || !QFileInfo::exists(lockPathOf(m_folder))) {
    m_lock.reset();
    auto lock = std::make_unique<QLockFile>(lockPathOf(m_folder));
    // Only a dead process makes a lock stale, never its age.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
      return fail(lock->error() == QLockFile::PermissionError ? qt_error_string(EACCES)
                                                               : QStringLiteral("its lock cannot be taken"));
    m_lock = std::move(lock);
  }
  if (::mkdir(native(m_folder).constData(), 0700) != 0 && errno != EEXIST)
    return fail(qt_error_string(errno));
  if (!ownedByMe(m_folder, true))
    return fail(QStringLiteral("it is not a folder of this user"));
  m_folderReady = true;
  return true;
}

void CCrashJournal::post(std::function<void()> job)
{
  if (!m_writer)
    return;
  ++m_shared->queued;
  std::shared_ptr<Shared> shared = m_shared;
  QMetaObject::invokeMethod(
    m_writer,
    [shared, job = std::move(job)] {
      job();
      ++shared->done;
    },
    Qt::QueuedConnection);
}

CCrashJournal::Tracked *CCrashJournal::find(CZarnikEditDoc *document)
{
  for (Tracked *t : std::as_const(m_tracked)) {
    if (t->raw == document)
      return t;
  }
  return nullptr;
}

void CCrashJournal::track(CZarnikEditDoc *document)
{
  if (!document || !m_active || find(document))
    return;
  auto *t = new Tracked;
  t->doc = document;
  t->raw = document;
  t->entryFile = m_folder + QStringLiteral("/doc-") + QString::number(document->GetUniqueDocId()) + JournalEntrySuffix();
  t->timer = new QTimer(this);
  t->timer->setSingleShot(true);
  connect(t->timer, &QTimer::timeout, this, [this, t] { writeNow(*t); });
  m_tracked.append(t);

  if (IEditorHandle *editor = document->editorHandle())
    editor->onTextChanged(this, [this, document] { onChanged(document); });
  connect(document, &CZarnikEditDoc::documentSaved, this, [this, document] { onSaved(document); });
  connect(document, &CZarnikEditDoc::modifiedChanged, this, [this, document](bool modified) {
    Tracked *t = find(document);
    if (t && !modified) {
      // Back to what is on disk: nothing to keep.
      t->timer->stop();
      t->dirty = false;
      t->firstDirtyMs = -1;
      removeEntry(*t);
    }
  });
  connect(document, &QObject::destroyed, this, [this, document] { forget(document); });
}

void CCrashJournal::forget(CZarnikEditDoc *document)
{
  Tracked *t = find(document);
  if (!t)
    return;
  t->timer->stop();
  removeEntry(*t);
  m_tracked.removeOne(t);
  t->timer->deleteLater();
  delete t;
}

void CCrashJournal::onChanged(CZarnikEditDoc *document)
{
  Tracked *t = find(document);
  if (!t)
    return;
  t->dirty = true;
  t->saved = false;
  if (t->firstDirtyMs < 0)
    t->firstDirtyMs = m_clock.elapsed();
  // Typing without a journal folder is told at once, not after the quiet time.
  if (!m_folderReady && !m_unprotected && !ensureFolder())
    tellUnprotected(m_problem);
  schedule(*t);
}

void CCrashJournal::onSaved(CZarnikEditDoc *document)
{
  Tracked *t = find(document);
  if (!t)
    return;
  t->timer->stop();
  t->dirty = false;
  t->saved = true;
  t->firstDirtyMs = -1;
  removeEntry(*t);
}

void CCrashJournal::schedule(Tracked &t)
{
  const qint64 now = m_clock.elapsed();
  // Quiet for a while, but not forever while the typing goes on.
  qint64 wait = std::min<qint64>(kQuietMs, std::max<qint64>(0, t.firstDirtyMs + kLongestWaitMs - now));
  wait = std::max(wait, t.lastWriteMs + kMinIntervalMs - now);
  t.timer->start(int(std::max<qint64>(0, wait)));
}

void CCrashJournal::writeNow(Tracked &t)
{
  CZarnikEditDoc *doc = t.doc;
  IEditorHandle *editor = doc ? doc->editorHandle() : nullptr;
  if (!m_active || !editor || !t.dirty)
    return;
  if (!doc->isModified()) {
    t.dirty = false;
    t.firstDirtyMs = -1;
    removeEntry(t);
    return;
  }
  if (!ensureFolder()) {
    tellUnprotected(m_problem);
    m_retry->start(); // t stays dirty
    emit entryFailed(t.entryFile, m_problem);
    return;
  }
  QElapsedTimer ui;
  ui.start();
  JournalEntry entry;
  entry.path = doc->pathName();
  entry.title = doc->title();
  entry.encoding = editor->encoding().name;
  entry.encodingBom = editor->encoding().bom;
  entry.encodingRawBytes = editor->encoding().rawBytes;
  entry.decodeExact = editor->decodeExact();
  entry.lineEnd = editor->lineEnd();
  entry.mixedLineEnds = editor->mixedLineEnds();
  entry.row = editor->state().row;
  entry.column = editor->state().column;
  // A shared copy: the text is joined on the writer's thread.
  IEditorHandle::ShadowSnapshot snapshot = editor->shadowSnapshot();
  const QString file = t.entryFile;
  const QStringList dead = std::exchange(t.deadEntries, {});
  std::shared_ptr<Shared> shared = m_shared;
  post([this, shared, file, entry = std::move(entry), snapshot = std::move(snapshot), dead] {
    QElapsedTimer writer;
    writer.start();
    QString why;
    const bool ok = WriteJournalEntry(file, entry, snapshot.text(), &why);
    shared->lastWriterMicros = writer.nsecsElapsed() / 1000;
    if (!ok) {
      // The dead instance's entries stay: they still hold the text.
      QMetaObject::invokeMethod(this, [this, file, dead, why] { onWriteFailed(file, dead, why); },
                                Qt::QueuedConnection);
      return;
    }
    for (const QString &d : dead)
      QFile::remove(d);
    QMetaObject::invokeMethod(this, [this, file, dead] {
      tellProtected();
      emit entryWritten(file);
      for (const QString &d : dead)
        onDeadEntryGone(d);
    }, Qt::QueuedConnection);
  });
  t.hasEntry = true;
  t.dirty = false;
  t.firstDirtyMs = -1;
  t.lastWriteMs = m_clock.elapsed();
  m_lastUiMicros = ui.nsecsElapsed() / 1000;
}

void CCrashJournal::onWriteFailed(const QString &file, const QStringList &dead, const QString &why)
{
  for (Tracked *t : std::as_const(m_tracked)) {
    if (t->entryFile != file)
      continue;
    if (!t->saved) {
      // Still to be kept: written again at the next try.
      t->dirty = true;
      t->deadEntries << dead;
    }
    break;
  }
  tellUnprotected(why);
  m_retry->start();
  emit entryFailed(file, why);
}

void CCrashJournal::retryWrites()
{
  for (Tracked *t : std::as_const(m_tracked)) {
    if (t->dirty) {
      t->timer->stop();
      writeNow(*t);
    }
  }
}

void CCrashJournal::tellUnprotected(const QString &why)
{
  const QString text = QStringLiteral("Unsaved changes are not protected against a crash: the crash journal cannot "
                                      "write to %1 (%2). It keeps trying; this message goes once it can.")
                         .arg(m_folderReady ? m_folder : m_base, why);
  if (m_unprotected) {
    if (m_protectionBar)
      m_protectionBar->setText(text); // the latest reason; no second bar
    return;
  }
  m_unprotected = true;
  auto *bar = new CNoticeBar(text);
  bar->setObjectName(QStringLiteral("JournalProtectionBar"));
  m_protectionBar = bar;
  connect(bar, &CNoticeBar::closed, bar, &QObject::deleteLater);
  if (m_hooks.showBar)
    m_hooks.showBar(bar);
  else
    bar->deleteLater();
}

void CCrashJournal::tellProtected()
{
  m_unprotected = false;
  if (m_protectionBar)
    m_protectionBar->deleteLater();
}

QString CCrashJournal::protectionBarText() const
{
  return m_protectionBar ? m_protectionBar->text() : QString();
}

void CCrashJournal::removeEntry(Tracked &t)
{
  if (t.hasEntry) {
    t.hasEntry = false;
    const QString file = t.entryFile;
    post([this, file] {
      QFile::remove(file);
      QMetaObject::invokeMethod(this, [this, file] { emit entryRemoved(file); }, Qt::QueuedConnection);
    });
  }
  releaseDead(t);
}

// The document was saved, discarded or closed: what a dead instance kept of
// it is not needed any more.
void CCrashJournal::releaseDead(Tracked &t)
{
  const QStringList dead = std::exchange(t.deadEntries, {});
  if (dead.isEmpty())
    return;
  post([this, dead] {
    for (const QString &d : dead)
      QFile::remove(d);
    QMetaObject::invokeMethod(this, [this, dead] {
      for (const QString &d : dead)
        onDeadEntryGone(d);
    }, Qt::QueuedConnection);
  });
}

void CCrashJournal::onDeadEntryGone(const QString &file)
{
  const QString folder = QFileInfo(file).absolutePath();
  for (DeadFolder *d : std::as_const(m_dead)) {
    if (d->folder != folder)
      continue;
    if (--d->pending <= 0 && QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty()) {
      QDir().rmdir(folder);
      d->lock->unlock(); // removes the lock file
      m_dead.removeOne(d);
      delete d;
    }
    return;
  }
}

QString CCrashJournal::skipDamaged(const QString &file, const QString &why)
{
  // Kept aside rather than deleted: it may still hold something of use.
  const QString damaged = m_base + QStringLiteral("/damaged");
  QDir().mkpath(damaged);
  const QString kept = damaged + QLatin1Char('/') + QFileInfo(QFileInfo(file).absolutePath()).fileName()
                       + QLatin1Char('-') + QFileInfo(file).fileName();
  QString where = file;
  if (QFile::rename(file, kept))
    where = kept;
  return QStringLiteral("A journal entry could not be read (") + why + QStringLiteral(") and was skipped; it is kept as ")
         + where + QLatin1Char('.');
}

int CCrashJournal::restoreDeadInstances()
{
  if (!m_active)
    return 0;
  int restored = 0;
  QStringList notes;
  const QFileInfoList folders = QDir(m_base).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  for (const QFileInfo &info : folders) {
    const QString folder = info.absoluteFilePath();
    if (folder == m_folder || info.fileName() == QLatin1String("damaged") || !ownedByMe(folder, true))
      continue;
    const QString lockPath = lockPathOf(folder);
    if (QFileInfo::exists(lockPath) && !ownedByMe(lockPath, false))
      continue;
    auto lock = std::make_unique<QLockFile>(lockPath);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
      continue; // a live instance's
    auto *dead = new DeadFolder;
    dead->folder = folder;
    dead->lock = std::move(lock);
    m_dead.append(dead);

    QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral("*") + JournalEntrySuffix()}, QDir::Files | QDir::Hidden);
    std::sort(entries.begin(), entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
      return a.lastModified() < b.lastModified();
    });
    for (const QFileInfo &entryInfo : std::as_const(entries)) {
      const QString file = entryInfo.absoluteFilePath();
      if (!ownedByMe(file, false))
        continue;
      QString why;
      const std::optional<JournalEntry> entry = ReadJournalEntry(file, &why);
      if (!entry) {
        notes << skipDamaged(file, why);
        continue;
      }
      CZarnikEditDoc *doc = nullptr;
      QString note;
      if (!entry->path.isEmpty() && QFileInfo(entry->path).isFile()) {
        doc = m_hooks.openFile ? m_hooks.openFile(entry->path) : nullptr;
        if (doc && FileStampInfo::of(entry->path) != entry->disk)
          note = entry->path
                 + QStringLiteral(" changed on disk after its unsaved changes were recorded: the recorded text is "
                                  "shown, and the file was left as it is now.");
      } else {
        doc = m_hooks.newDocument ? m_hooks.newDocument() : nullptr;
        if (doc && !entry->path.isEmpty())
          note = entry->path + QStringLiteral(" no longer exists: its unsaved text is in ") + doc->title()
                 + QLatin1Char('.');
      }
      if (!doc) {
        notes << (entry->path.isEmpty() ? entry->title : entry->path)
                   + QStringLiteral(" could not be opened: its unsaved changes stay in the journal.");
        continue;
      }
      ++dead->pending;
      track(doc);
      applyRestored(doc, *entry, file);
      ++restored;
      if (!note.isEmpty())
        notes << note;
    }
    if (dead->pending == 0) {
      // Nothing to take over (or only damaged entries, now kept aside).
      if (QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty()) {
        QDir().rmdir(folder);
        dead->lock->unlock();
      }
      m_dead.removeOne(dead);
      delete dead;
    }
  }
  if (restored > 0 || !notes.isEmpty())
    showBar(restored, notes);
  return restored;
}

void CCrashJournal::applyRestored(CZarnikEditDoc *document, const JournalEntry &entry, const QString &deadEntry)
{
  if (Tracked *t = find(document))
    t->deadEntries << deadEntry;
  m_restored << document;
  QPointer<CZarnikEditDoc> doc(document);
  auto apply = [doc, entry] {
    IEditorHandle *editor = doc ? doc->editorHandle() : nullptr;
    if (!editor)
      return;
    // The file as it is on disk was loaded; the journalled text goes over it
    // as one change, which can be undone, so the document stays modified.
    if (auto encoding = EncodingByName(entry.encoding)) {
      encoding->bom = entry.encodingBom;
      encoding->rawBytes = entry.encodingRawBytes && encoding->isUtf8();
      editor->setEncoding(*encoding, entry.decodeExact);
    }
    editor->setLineEnd(entry.lineEnd, entry.mixedLineEnds);
    editor->SetText(entry.text);
    editor->GoToLine(entry.row + 1, entry.column);
  };
  // The restored text makes it modified: it needs its page.
  if (IEditorHandle *editor = document->editorHandle())
    editor->whenLoaded(this, apply);
}

void CCrashJournal::showBar(int restored, const QStringList &notes)
{
  QStringList lines;
  if (restored > 0)
    lines << (restored == 1 ? QStringLiteral("Restored 1 document with unsaved changes from a session that ended unexpectedly.")
                            : QStringLiteral("Restored %1 documents with unsaved changes from a session that ended "
                                             "unexpectedly.").arg(restored));
  lines << notes;
  if (m_bar)
    m_bar->deleteLater();
  auto *bar = new CJournalRestoreBar(lines.join(QLatin1Char('\n')));
  bar->discardButton()->setVisible(restored > 0);
  m_bar = bar;
  connect(bar, &CJournalRestoreBar::discardClicked, this, &CCrashJournal::discardRestored);
  connect(bar, &CJournalRestoreBar::closed, bar, &QObject::deleteLater);
  if (m_hooks.showBar)
    m_hooks.showBar(bar);
}

CJournalRestoreBar *CCrashJournal::bar() const
{
  return m_bar;
}

QString CCrashJournal::barText() const
{
  return m_bar ? m_bar->text() : QString();
}

void CCrashJournal::discardRestored()
{
  const QList<QPointer<CZarnikEditDoc>> restored = std::exchange(m_restored, {});
  for (const QPointer<CZarnikEditDoc> &doc : restored) {
    if (!doc)
      continue;
    if (Tracked *t = find(doc)) {
      t->timer->stop();
      t->dirty = false;
      t->saved = true;
      t->firstDirtyMs = -1;
      removeEntry(*t);
    }
    IEditorHandle *editor = doc->editorHandle();
    if (!editor)
      continue;
    // Back to the file as it is, with nothing to undo.
    const auto empty = [editor = EditorHandlePtr(editor)] {
      if (!editor)
        return;
      editor->SetText(QString());
      editor->ResetUndo();
    };
    if (doc->pathName().isEmpty())
      empty();
    else
      editor->ReloadFile(std::nullopt, false, [empty](bool read) {
        if (!read)
          empty();
      });
  }
  if (m_bar)
    m_bar->deleteLater();
}

void CCrashJournal::flushNow()
{
  for (Tracked *t : std::as_const(m_tracked)) {
    if (t->dirty) {
      t->timer->stop();
      writeNow(*t);
    }
  }
}

bool CCrashJournal::waitForWriter(int timeoutMs)
{
  QElapsedTimer timer;
  timer.start();
  while (m_shared->done.load() < m_shared->queued.load()) {
    if (timer.elapsed() > timeoutMs)
      return false;
    QThread::msleep(1);
  }
  // What the writer sent back.
  QCoreApplication::sendPostedEvents(this);
  return true;
}

qint64 CCrashJournal::lastWriterMicros() const
{
  return m_shared->lastWriterMicros.load();
}

QStringList CCrashJournal::entryFiles() const
{
  if (m_folder.isEmpty())
    return {};
  const QStringList names = QDir(m_folder).entryList({QStringLiteral("*") + JournalEntrySuffix()}, QDir::Files, QDir::Name);
  QStringList files;
  for (const QString &name : names)
    files << m_folder + QLatin1Char('/') + name;
  return files;
}

void CCrashJournal::shutdown()
{
  if (!m_active)
    return;
  flushNow();
  waitForWriter(60000);
  m_active = false;
  m_thread->quit();
  m_thread->wait();
  delete m_writer;
  m_writer = nullptr;
  for (Tracked *t : std::as_const(m_tracked))
    t->timer->stop();
  m_retry->stop();
  // Entries of documents still open stay for the next start.
  if (QDir(m_folder).entryList(QDir::Files | QDir::Hidden).isEmpty())
    QDir().rmdir(m_folder);
  if (m_lock)
    m_lock->unlock();
  for (DeadFolder *d : std::as_const(m_dead))
    d->lock->unlock();
}
