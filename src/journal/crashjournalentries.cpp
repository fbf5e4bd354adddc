// CCrashJournal's entries: the documents it follows, when each is written
// (quiet time, longest wait, shortest interval), the entry written from the
// editor's shadow of the text, retries after a failure and the bar that says
// changes are not protected, and the entry removed when it is not needed.
// Part of CCrashJournal (see crashjournal.h); user-interface thread, except
// the write jobs, which run on the writer thread.

#include "journal/crashjournalinternal.h"

#include "editor/editorhandle.h"
#include "editor/zarnikeditdoc.h"
#include "ui/noticebar.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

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
