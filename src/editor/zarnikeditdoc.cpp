/*
 * Keeps a source document's name, title and modified flag, opens its file and writes its text. The
 * save calls meet in saveTo, which asks its questions first and then queues a PendingSave;
 * runNextSave runs one CSaveJob at a time, and onSaveFinished reports the result and starts the
 * next. writeDocument turns a text into bytes and tells the file monitor about the write.
 * SaveModified and SaveAll put the close question on top of that queue. Message boxes and
 * callbacks can end the document's life, so methods hold a QPointer to it and test that before
 * touching members again.
 */
#include "editor/zarnikeditdoc.h"

#include "core/filesave.h"
#include "core/sourcetext.h"
#include "editor/codeeditor.h"
#include "editor/savejob.h"
#include "editor/zarnikeditview.h"
#include "ui/listchoicedialog.h"
#include "ui/messagebox.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace {

int g_lastDocId = 0; // the first document takes 1
// Plain pointers in order of construction: the constructor appends and the destructor removes, so
// a listed pointer belongs to a document not yet destroyed.
QList<CZarnikEditDoc *> g_documents;

// What a document made without services uses: nothing outside, the default dialogs.
const CZarnikEditDoc::Services kNoServices;

// Longest name proposed from a title: 256 characters, a file name's usual limit.
constexpr int kMaxProposedName = 256;

QString defaultSavePrompt(QWidget *parent, const QString &caption, const QString &proposal)
{
  // Path-must-exist is the dialog's own rule for a save; read-only files are
  // not offered as a choice.
  return QFileDialog::getSaveFileName(parent, caption, proposal, QString(), nullptr,
                                      QFileDialog::Options());
}

// An answer that is neither Yes nor No counts as Cancel, so that dismissing the box keeps the
// document open.
CZarnikEditDoc::SaveAnswer defaultSaveQuestion(QWidget *parent, const QString &text)
{
  const auto button = QMessageBox::question(parent, QApplication::applicationDisplayName(), text,
                                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                            QMessageBox::Yes);
  if (button == QMessageBox::Yes)
    return CZarnikEditDoc::AnswerYes;
  if (button == QMessageBox::No)
    return CZarnikEditDoc::AnswerNo;
  return CZarnikEditDoc::AnswerCancel;
}

// Builds the question with only the buttons that apply; a button not offered stays a null pointer,
// and Cancel is there in every case.
CZarnikEditDoc::BusyAnswer defaultBusyPageQuestion(QWidget *parent, const QString &text, bool copyOffered,
                                                   bool waitOffered)
{
  QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), text, QMessageBox::NoButton, parent);
  QPushButton *wait = waitOffered ? box.addButton(QStringLiteral("Wait"), QMessageBox::AcceptRole) : nullptr;
  QPushButton *copy = copyOffered ? box.addButton(QStringLiteral("Save the Copy"), QMessageBox::DestructiveRole) : nullptr;
  QPushButton *cancel = box.addButton(QMessageBox::Cancel);
  // The default button is Wait, or Cancel when the page is gone, so a stray Enter does not write
  // the host's copy.
  box.setDefaultButton(wait ? wait : cancel);
  box.exec();
  // The second test matters when Wait was not offered: clickedButton() can be null too, and null
  // equal to null would otherwise read as Wait. The copy button below is guarded the same way.
  if (box.clickedButton() == wait && wait)
    return CZarnikEditDoc::BusyWait;
  if (box.clickedButton() == copy && copy)
    return CZarnikEditDoc::BusySaveCopy;
  return CZarnikEditDoc::BusyCancel;
}

// Enough of a file's start to tell what it holds.
constexpr qint64 kSniffBytes = 16 * 1024;

// The first `index` characters of `text` hold this many line breaks.
int lineOf(const QString &text, qsizetype index)
{
  // Lines count from 1. In "ab\ncd" index 3 is the "c": the three characters before it hold one
  // break, so the result is 2.
  return int(QStringView(text).left(index).count(QLatin1Char('\n'))) + 1;
}

// Returns a whole character for display. One outside the basic plane, such as U+1F600, takes two
// QChars, and showing only the first would put half a pair into the message.
QString characterAt(const QString &text, qsizetype index)
{
  if (index + 1 < text.size() && text.at(index).isHighSurrogate())
    return text.mid(index, 2);
  return text.mid(index, 1);
}

} // namespace

// Without services m_services points at the empty kNoServices, so it can be read without a null
// test; each hook in it is still tested before it is called.
CZarnikEditDoc::CZarnikEditDoc(const Services *services, QObject *parent)
  : QObject(parent), m_uniqueDocId(++g_lastDocId), m_services(services ? services : &kNoServices)
{
  g_documents.append(this);
}

CZarnikEditDoc::~CZarnikEditDoc()
{
  // Leaves the list before the callbacks below run, so that they cannot find this half-destroyed
  // document through allDocuments or findByUniqueId.
  g_documents.removeOne(this);
  // Saves still waiting learn that nothing was written. The running one may
  // be the caller of this (a question it asked): it goes from the loop.
  if (m_save)
    m_save->deleteLater();
  m_save = nullptr;
  // The queue is emptied before the first callback, so the loop walks a list of its own that no
  // callback can change.
  const QList<PendingSave> pending = std::exchange(m_pendingSaves, {});
  for (const PendingSave &save : pending)
    for (const SaveDone &done : save.done)
      if (done)
        done(false);
}

QList<CZarnikEditDoc *> CZarnikEditDoc::allDocuments() { return g_documents; }

CZarnikEditDoc *CZarnikEditDoc::findByUniqueId(int id)
{
  for (CZarnikEditDoc *doc : std::as_const(g_documents))
    if (doc->m_uniqueDocId == id)
      return doc;
  return nullptr;
}

void CZarnikEditDoc::setView(CZarnikEditView *view)
{
  // The view must already have its editor here: with none, the signals below are not connected and
  // the modified flag would not follow the page.
  m_view = view;
  CCodeEditor *e = editor();
  if (!e)
    return;
  // Every document follows its own page, shown or not.
  connect(e, &CCodeEditor::stateChanged, this, &CZarnikEditDoc::refreshModified);
  connect(e, &CCodeEditor::responsivenessChanged, this, &CZarnikEditDoc::refreshModified);
}

// Takes the page's last word on the undo position and emits modifiedChanged only when the visible
// answer differs from the one last told. A clean document whose page stops answering tells true
// once; when the page is back and still clean, it tells false.
void CZarnikEditDoc::refreshModified()
{
  CCodeEditor *e = editor();
  // While the state is unknown m_modified keeps its last value; isModified adds the doubt itself,
  // so nothing has to be restored afterwards.
  if (e && e->stateKnown())
    m_modified = !e->state().clean;
  const bool shown = isModified();
  if (shown != m_shownModified) {
    m_shownModified = shown;
    emit modifiedChanged(shown);
  }
}

bool CZarnikEditDoc::isModified() const
{
  const CCodeEditor *e = editor();
  return m_modified || (e && !e->stateKnown());
}

CZarnikEditView *CZarnikEditDoc::view() const
{
  return m_view;
}

CCodeEditor *CZarnikEditDoc::editor() const { return m_view ? m_view->GetEditor() : nullptr; }
IEditorHandle *CZarnikEditDoc::editorHandle() const { return editor(); }

// Stores the path as absolute, so that the same file given in relative and full form compares
// equal. With "a.cpp" opened in /work, the path becomes "/work/a.cpp" and the title "a.cpp". An
// empty path clears the name but leaves the title as it was.
void CZarnikEditDoc::setPathName(const QString &path)
{
  const QString full = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
  if (full != m_pathName) {
    m_pathName = full;
    emit pathNameChanged(m_pathName);
  }
  if (!full.isEmpty())
    setTitle(QFileInfo(full).fileName());
}

void CZarnikEditDoc::setTitle(const QString &title)
{
  if (title == m_title)
    return;
  m_title = title;
  if (CCodeEditor *e = editor())
    e->setDocumentTitle(title);
  emit titleChanged(title);
}

// Reads only the start of the file, to see that it opens and what it holds; the text itself is
// left to the editor. Path, title and watch are touched only after the checks have passed, so a
// refused file leaves them unchanged.
bool CZarnikEditDoc::OnOpenDocument(const QString &path)
{
  // Cleared on each attempt, so that an earlier refusal does not hide a real failure from the
  // caller.
  m_openDeclined = false;
  QFile probe(path);
  if (!probe.open(QIODevice::ReadOnly))
    return false;
  const QByteArray head = probe.read(kSniffBytes);
  probe.close();
  CCodeEditor *e = editor();
  if (!e)
    return false;
  const QString type = NonTextContentType(head);
  if (!type.isEmpty()) {
    QPointer<CZarnikEditDoc> self(this);
    const int answer = ShowAppMessage(QStringLiteral("The file ") + QFileInfo(path).absoluteFilePath()
                                        + QStringLiteral(" is not a text file (") + type
                                        + QStringLiteral(").\nOpen it as text anyway?"),
                                      dialogParent());
    if (!self)
      return false;
    if (answer != AppMessageOk) {
      m_openDeclined = true;
      return false;
    }
    // saveTo reads this flag to refuse a save while nothing has been typed.
    m_binary = true;
  }
  setPathName(path);
  // Passes m_pathName rather than the argument, because setPathName has just made it absolute.
  e->SetFilePath(m_pathName);
  if (m_services->monitor.watch)
    m_services->monitor.watch(m_pathName);
  return true;
}

SourceEncoding CZarnikEditDoc::encoding() const
{
  const CCodeEditor *e = editor();
  return e ? e->encoding() : SourceEncoding::utf8();
}

QWidget *CZarnikEditDoc::dialogParent() const
{
  return m_view ? m_view->window() : nullptr;
}

QString CZarnikEditDoc::inexactReadText(const SourceEncoding &encoding)
{
  return QStringLiteral("This file is not exactly %1: some of its bytes are shown as substitutes, and saving "
                        "will change them. Reopen with Encoding can read it in another encoding.")
    .arg(encoding.displayName());
}

QString CZarnikEditDoc::mixedLineEndsText(const LineEndCount &read, LineEnd lineEnd)
{
  return QStringLiteral("This file mixes line ends (%1). Saving writes every line with %2; Edit > Line Endings "
                        "chooses another.")
    .arg(DescribeLineEnds(read), LineEndName(lineEnd));
}

// A text read with bytes its encoding does not hold, or with line ends of
// more than one style: written, those bytes change, which the user agrees
// to before the save starts.
bool CZarnikEditDoc::agreesToInexactSave()
{
  CCodeEditor *e = editor();
  if (!e)
    return true;
  // Either message may stay open while the document is closed; that counts as not agreeing, and
  // the caller must then not go on.
  QPointer<CZarnikEditDoc> self(this);
  const QString file = m_pathName.isEmpty() ? m_title : m_pathName;
  if (!e->decodeExact()) {
    const int answer = ShowAppMessage(QStringLiteral("The file ") + file + QStringLiteral(" is not exactly ")
                                        + e->encoding().displayName()
                                        + QStringLiteral(": saving it will change bytes that were not edited.\n"
                                                         "Save anyway?"),
                                      dialogParent());
    if (!self || answer != AppMessageOk)
      return false;
    // Fetched again, since the view and its editor may have gone while the message was open. Both
    // questions can come in one save, and a no to either ends it.
    e = editor();
  }
  if (e && e->lineEndsMixed()) {
    const int answer = ShowAppMessage(QStringLiteral("The file ") + file + QStringLiteral(" mixes line ends (")
                                        + DescribeLineEnds(e->mixedLineEnds())
                                        + QStringLiteral("): saving it writes every line with ")
                                        + LineEndName(e->lineEnd()) + QStringLiteral(".\nSave anyway?"),
                                      dialogParent());
    if (!self || answer != AppMessageOk)
      return false;
  }
  return true;
}

// Works in two stages: encode, with a UTF-8 offer when the encoding falls short, then write. The
// file is not touched until the bytes are complete, so Cancelled and a failed encoding leave the
// disk alone. On success the editor is told the encoding really used, which may differ from the
// one passed in.
CZarnikEditDoc::SaveStatus CZarnikEditDoc::writeDocument(const QString &path, SourceEncoding encoding, bool ownFile,
                                                         const QString &text, QString *why)
{
  const auto fail = [why](const QString &reason) {
    if (why)
      *why = reason;
    return SaveStatus::Failed;
  };
  QPointer<CZarnikEditDoc> self(this);
  // Read once, before any question: the bytes written and the setLineEnd at the end then agree,
  // even if the choice changes while the message is open.
  const LineEnd lineEnd = editor() ? editor()->lineEnd() : LineEnd::Lf;
  EncodedSource encoded = EncodeSourceText(text, encoding, lineEnd);
  // When the encoding is already UTF-8 its own result is reused, and being incomplete it fails at
  // once, as there is nothing wider to offer. Otherwise UTF-8 is tried before the user is asked,
  // so that the offer is made only when it can be kept.
  if (!encoded.complete) {
    // Never a "?" for what the user typed: UTF-8 holds every whole character.
    EncodedSource utf8 = encoding.isUtf8() ? encoded : EncodeSourceText(text, SourceEncoding::utf8(), lineEnd);
    if (!utf8.complete)
      return fail(QStringLiteral("Line %1 holds half of a surrogate pair, which only UTF-16 can store.")
                    .arg(lineOf(text, utf8.firstUnencodable)));
    // Names the first character that does not fit and its line. For "ab\n€" in an encoding without
    // the euro sign, the index is 3, the character is "€" and the line is 2.
    const QString question = QStringLiteral("The file ") + path + QStringLiteral(" is stored as ")
                             + encoding.displayName()
                             + QStringLiteral(", which cannot hold every character of the text (the first is \u201c")
                             + characterAt(text, encoded.firstUnencodable) + QStringLiteral("\u201d on line ")
                             + QString::number(lineOf(text, encoded.firstUnencodable))
                             + QStringLiteral(").\nSave as UTF-8?");
    const int answer = ShowAppMessage(question, dialogParent());
    if (!self)
      return SaveStatus::Failed;
    if (answer != AppMessageOk)
      return SaveStatus::Cancelled;
    encoding = SourceEncoding::utf8();
    encoded = std::move(utf8);
  }

  // Our own write must not ask the user to reload. Nothing between here and
  // the end of the write runs the event loop.
  if (m_services->monitor.ignoreNextChange)
    m_services->monitor.ignoreNextChange(path);
  const FileSave::Result result = FileSave::WriteFile(path, encoded.bytes);
  // Each ignoreNextChange is followed by either cancelIgnore or written. Without the cancel, the
  // next change made by another program could be taken for ours and go unnoticed.
  if (!result.ok()) {
    if (m_services->monitor.cancelIgnore)
      m_services->monitor.cancelIgnore(path);
    if (why)
      *why = result.error;
    return result.failure == FileSave::Failure::ReadOnly ? SaveStatus::ReadOnly : SaveStatus::Failed;
  }
  if (m_services->monitor.written)
    m_services->monitor.written(path);

  // Looked up again because the UTF-8 question may have outlived the view; the file is written by
  // now, so a missing editor does not change the result.
  if (CCodeEditor *e = editor()) {
    e->SetFilePath(path);
    // The document's file now holds the text exactly; a copy leaves it as it was.
    e->setEncoding(encoding, ownFile || e->decodeExact());
    if (ownFile)
      e->setLineEnd(lineEnd);
  }
  return SaveStatus::Saved;
}

// Proposes the current path when there is one. An untitled document offers its title for Save As,
// cut at the first colon or slash: "Source1: draft" gives "Source1". For a copy of an untitled
// document the proposal is empty.
QString CZarnikEditDoc::proposedName(bool replace) const
{
  QString name = m_pathName;
  if (name.isEmpty() && replace) {
    name = m_title;
    const int bad = name.indexOf(QRegularExpression(QStringLiteral("[:/\\\\]")));
    if (bad >= 0)
      name.truncate(bad);
    name.truncate(kMaxProposedName);
  }
  return name;
}

void CZarnikEditDoc::DoSave(const QString &path, bool replace, SaveDone done)
{
  saveTo(path, replace, std::nullopt, std::move(done));
}

// The questions come first (the name, a file that is not text, a read-only
// file); then the save waits for any save of this document still running,
// and runs as a job (CSaveJob).
void CZarnikEditDoc::saveTo(const QString &path, bool replace, const std::optional<SourceEncoding> &encoding,
                            SaveDone done)
{
  const auto refuse = [&done] {
    if (done)
      done(false);
  };
  // A page whose state is unknown counts as modified, so it passes this test.
  if (m_binary && !isModified()) {
    // Written back through the editor, a program or an image would not be
    // the same file: only what the user typed is worth that.
    ShowAppMessage(QStringLiteral("The file ") + (m_pathName.isEmpty() ? m_title : m_pathName)
                     + QStringLiteral(" is not a text file and nothing has been typed into it, so it was not saved."),
                   dialogParent());
    refuse();
    return;
  }
  QPointer<CZarnikEditDoc> self(this);
  QString name = path;
  if (name.isEmpty()) {
    const SavePrompt prompt = m_services->savePrompt ? m_services->savePrompt : SavePrompt(defaultSavePrompt);
    name = prompt(dialogParent(), replace ? saveAsCaption() : saveCopyAsCaption(), proposedName(replace));
    if (!self || name.isEmpty()) {
      refuse();
      return;
    }
  }
  // Links are resolved first, so that a link to a read-only file is caught by the state of its
  // target.
  if (FileSave::IsReadOnly(FileSave::ResolveLinks(name))) {
    // Not made writable behind the user's back.
    const int answer = ShowAppMessage(QStringLiteral("The file ") + name
                                        + QStringLiteral(" is read-only.\nSave it under another name?"),
                                      dialogParent());
    if (!self || answer != AppMessageOk) {
      refuse();
      return;
    }
    // Starts over with an empty path, which brings up the prompt and checks the new name in turn;
    // this repeats until a writable name is given or the user cancels. `done` is moved on here, so
    // `refuse` must not be used after it.
    saveTo(QString(), replace, encoding, std::move(done));
    return;
  }
  if (!agreesToInexactSave()) {
    refuse();
    return;
  }
  // The same save asked again before it ran is one save.
  if (!m_pendingSaves.isEmpty()) {
    // Only the last waiting save is compared: joining an earlier one would change the order of
    // writes. The running save is no longer in the list, so a save asked during it is queued and
    // picks up newer text. With A running, asking for B twice leaves one B with two callbacks.
    PendingSave &last = m_pendingSaves.last();
    if (last.path == name && last.replace == replace && last.encoding == encoding) {
      last.done.append(std::move(done));
      return;
    }
  }
  // An empty `path` argument means that the name came from the prompt; onSaveFinished needs this
  // to decide whether a leftover file may be removed.
  m_pendingSaves.append(PendingSave{name, replace, encoding, path.isEmpty(), {std::move(done)}});
  runNextSave();
}

bool CZarnikEditDoc::isSaving() const
{
  // False inside the `done` callbacks of the last save, because onSaveFinished has cleared m_save
  // by then; a callback may thus ask for whenSavesDone and be run at once.
  return m_save || !m_pendingSaves.isEmpty();
}

QString CZarnikEditDoc::saveStatusText() const
{
  if (m_save)
    return m_save->statusText();
  return m_pendingSaves.isEmpty() ? QString() : QStringLiteral("Saving\u2026");
}

void CZarnikEditDoc::runNextSave()
{
  // A `done` callback may have asked for a save, which then started directly; the call at the end
  // of onSaveFinished must not start a second one beside it.
  if (m_save)
    return;
  if (m_pendingSaves.isEmpty()) {
    // The list is taken out before it is run, so that a function adding another wait does not
    // change the list being walked.
    const QList<std::function<void()>> after = std::exchange(m_afterSaves, {});
    for (const std::function<void()> &then : after)
      then();
    return;
  }
  const PendingSave save = m_pendingSaves.takeFirst();
  // Only a file this save creates is removed after a failure: one that was
  // already there is left as it was (the write never touched it).
  const bool existedBefore = QFileInfo::exists(save.path);
  // The document's encoding is read now, not when the save was asked, so a save queued behind Save
  // with Encoding uses the encoding that one set.
  m_save = new CSaveJob(this, save.path, save.encoding ? *save.encoding : encoding(), save.replace);
  connect(m_save, &CSaveJob::statusChanged, this, &CZarnikEditDoc::savingChanged);
  connect(m_save, &CSaveJob::finished, this,
          [this, save, existedBefore](SaveStatus status, const QString &why, int) {
            onSaveFinished(save, existedBefore, status, why);
          });
  emit savingChanged();
  // Comes last, after the connections and after m_save is set, so that a job ending within start()
  // is still heard and onSaveFinished finds it.
  m_save->start();
}

// Ends one save in a fixed order: release the job, take over the name or tell the failure, call
// the callbacks, then run the next. A cancelled save shows no message, but its callbacks still get
// false.
void CZarnikEditDoc::onSaveFinished(const PendingSave &save, bool existedBefore, SaveStatus status,
                                    const QString &why)
{
  // Deleted later because this runs from the job's own finished() signal, and the job is still on
  // the call stack.
  m_save->deleteLater();
  m_save = nullptr;
  QPointer<CZarnikEditDoc> self(this);
  bool saved = false;
  if (status == SaveStatus::Saved) {
    saved = true;
    // A copy leaves the document's name alone and is not announced through documentSaved.
    if (save.replace) {
      setPathName(save.path);
      emit documentSaved(m_pathName);
    }
    if (CCodeEditor *e = editor())
      e->DetectLanguage(save.path);
  } else if (status != SaveStatus::Cancelled) {
    // Three conditions guard the removal: the user named the file in the prompt, it was not there
    // when the save started, and it is a regular file now. A file that existed before is thus
    // kept.
    if (save.prompted && !existedBefore && QFileInfo(save.path).isFile())
      QFile::remove(save.path);
    ShowAppMessage(QStringLiteral("The file ") + save.path + QStringLiteral(" could not be saved.\n") + why,
                   dialogParent());
  }
  if (!self)
    return;
  emit savingChanged();
  for (const SaveDone &done : save.done) {
    if (done)
      done(saved);
    // A callback may close the document, for example after the close question; members are then
    // gone, and the remaining callbacks are not called.
    if (!self)
      return;
  }
  runNextSave();
}

void CZarnikEditDoc::whenSavesDone(std::function<void()> then)
{
  if (!isSaving()) {
    then();
    return;
  }
  // Queued before the job is nudged: if the question ends the save, runNextSave already finds
  // `then` in the list.
  m_afterSaves.append(std::move(then));
  if (m_save)
    m_save->askIfSilent();
}

// A file that has vanished from disk is not silently made again: the prompt opens with the old
// path as its proposal.
void CZarnikEditDoc::DoFileSave(SaveDone done)
{
  if (m_pathName.isEmpty() || !QFileInfo::exists(m_pathName))
    DoSave(QString(), true, std::move(done));
  else
    DoSave(m_pathName, true, std::move(done));
}

void CZarnikEditDoc::SaveWithEncoding(const SourceEncoding &encoding, SaveDone done)
{
  const QString path = m_pathName.isEmpty() || !QFileInfo::exists(m_pathName) ? QString() : m_pathName;
  SourceEncoding chosen = encoding;
  // UTF-8 again: the bytes that are not UTF-8 stay the bytes they were.
  if (chosen.isUtf8() && this->encoding().rawBytes)
    chosen.rawBytes = true;
  saveTo(path, true, chosen, std::move(done));
}

bool CZarnikEditDoc::ReopenWithEncoding(const SourceEncoding &encoding)
{
  CCodeEditor *e = editor();
  if (m_pathName.isEmpty() || !e || !e->isLoaded())
    return false;
  QPointer<CZarnikEditDoc> self(this);
  // The return value only says that the read was started. A failure comes later through the
  // callback, which needs the QPointer because the document may be closed by then.
  e->ReloadFile(encoding, isModified(), [self](bool read) {
    if (self && !read)
      ShowAppMessage(QStringLiteral("The file ") + self->m_pathName + QStringLiteral(" could not be read."),
                     self->dialogParent());
  });
  return true;
}

// Maps the index picked in the list back to an encoding. An index outside the list, such as -1 for
// Cancel, gives std::nullopt.
std::optional<SourceEncoding> CZarnikEditDoc::promptEncoding(const QString &caption) const
{
  const QList<SourceEncoding> encodings = ChoosableEncodings();
  QStringList names;
  int current = -1;
  const SourceEncoding now = encoding();
  // The document's own, with or without its mark when both are offered.
  for (const SourceEncoding &e : encodings) {
    const bool sameName = e.name.compare(now.name, Qt::CaseInsensitive) == 0;
    // The first entry of the same name is taken, and a later one replaces it only if its mark
    // matches too. With UTF-8 at 0 and UTF-8 with mark at 1, a document with a mark ends at 1 and
    // one without stays at 0.
    if (sameName && (current < 0 || e.bom == now.bom))
      current = int(names.size());
    names << e.displayName();
  }
  const int chosen = m_services->encodingPrompt ? m_services->encodingPrompt(dialogParent(), caption, names, current)
                                      : CListChoiceDialog::choose(dialogParent(), caption, names, current);
  if (chosen < 0 || chosen >= encodings.size())
    return std::nullopt;
  return encodings.at(chosen);
}

// Returns before the answer is known when a save runs or the page has yet to settle, so callers
// must act in `done` and not after the call. A document closed on the way answers true.
void CZarnikEditDoc::SaveModified(std::function<void(bool mayClose)> done)
{
  QPointer<CZarnikEditDoc> self(this);
  // After the saves under way, and once the page has told what the calls
  // made so far did (a text set or appended), so that the answer is about
  // the document as it is.
  const auto settled = [this, self](std::function<void()> then) {
    CCodeEditor *e = editor();
    if (e)
      e->whenSettled(this, std::move(then));
    else
      then();
  };
  whenSavesDone([self, settled, done]() { settled([self, done] {
    if (!self) {
      done(true); // closed meanwhile: nothing left to ask about
      return;
    }
    if (!self->isModified()) {
      done(true);
      return;
    }
    const QString name = self->m_pathName.isEmpty() ? self->m_title : self->m_pathName;
    const SaveQuestion ask = self->m_services->saveQuestion ? self->m_services->saveQuestion : SaveQuestion(defaultSaveQuestion);
    const SaveAnswer answer = ask(self->dialogParent(), QStringLiteral("Save changes to %1?").arg(name));
    if (!self) {
      done(true);
      return;
    }
    switch (answer) {
    case AnswerCancel:
      done(false);
      return;
    case AnswerYes:
      // `done` goes straight to the save, so "written" becomes "may close": a failed save, or a
      // cancelled name prompt, keeps the document open.
      self->DoFileSave(done);
      return;
    case AnswerNo:
      // No leaves the text and its modified state as they are; it only lets the close go on.
      break;
    }
    done(true);
  }); });
}

void CZarnikEditDoc::SaveAll(const QList<CZarnikEditDoc *> &documents, std::function<void(bool all)> done)
{
  // One after another; a document may close while an earlier one's question
  // is open or its save runs.
  struct Walk
  {
    QList<QPointer<CZarnikEditDoc>> documents;
    bool all = true;
    std::function<void(bool)> done;
    // Handles one document and returns; its callback calls next again for the rest. The shared
    // pointer held by that callback keeps the walk alive after SaveAll has returned.
    void next(const std::shared_ptr<Walk> &self)
    {
      while (!documents.isEmpty()) {
        const QPointer<CZarnikEditDoc> doc = documents.takeFirst();
        // A document closed before its turn is skipped and does not count against the result.
        if (!doc)
          continue;
        doc->SaveModified([self](bool ok) {
          // One refusal makes the result false for good, but the walk goes on. With answers Yes
          // (saved), Cancel, No, the third document is still asked and `done` gets false.
          self->all = self->all && ok;
          self->next(self);
        });
        return;
      }
      if (done)
        std::exchange(done, {})(all);
    }
  };
  auto walk = std::make_shared<Walk>();
  for (CZarnikEditDoc *doc : documents)
    walk->documents.append(doc);
  walk->done = std::move(done);
  walk->next(walk);
}

// setPathName must run first, as the monitor and the editor are then given the absolute path it
// stores.
void CZarnikEditDoc::FollowRename(const QString &path)
{
  setPathName(path);
  // Watching takes the file's state as seen: the rename asks nothing.
  if (m_services->monitor.watch)
    m_services->monitor.watch(m_pathName);
  if (CCodeEditor *e = editor()) {
    e->SetFilePath(m_pathName);
    e->DetectLanguage(m_pathName);
  }
}

void CZarnikEditDoc::ReloadFromDisk()
{
  if (CCodeEditor *e = editor())
    e->Reload();
}

void CZarnikEditDoc::LoadRuntimeConfig(const QString &key)
{
  if (m_services->runtimeConfig)
    m_services->runtimeConfig(this, key);
}


CZarnikEditDoc::BusyAnswer CZarnikEditDoc::askBusyPage(const QString &text, bool copyOffered, bool waitOffered) const
{
  // The hook is read at each question, so one installed while a save is already running is used
  // for it.
  const BusyPageQuestion ask = m_services->busyPageQuestion ? m_services->busyPageQuestion : BusyPageQuestion(defaultBusyPageQuestion);
  return ask(dialogParent(), text, copyOffered, waitOffered);
}

QString CZarnikEditDoc::saveAsCaption() { return QStringLiteral("Save As"); }
QString CZarnikEditDoc::saveCopyAsCaption() { return QStringLiteral("Save Copy As"); }
