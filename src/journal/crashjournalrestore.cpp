// CCrashJournal's restore: the folders of instances that died, their entries
// reopened and applied as one undoable change, damaged entries kept aside,
// the restore bar and its Discard, and a dead folder removed once nothing in
// it is needed. Part of CCrashJournal (see crashjournal.h); user-interface
// thread, except the removal jobs, which run on the writer thread.

#include "journal/crashjournalinternal.h"

#include "core/textencoding.h"
#include "editor/editorhandle.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "journal/restorebar.h"

#include <QPushButton>

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QTimer>

#include <algorithm>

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
