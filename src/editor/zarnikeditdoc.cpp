#include "editor/zarnikeditdoc.h"

#include "core/filesave.h"
#include "core/sourcetext.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditview.h"
#include "ui/listchoicedialog.h"
#include "ui/messagebox.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

namespace {

int g_lastDocId = 0; // the first document takes 1
QList<CZarnikEditDoc *> g_documents;

CZarnikEditDoc::FileMonitorHooks g_monitor;
CZarnikEditDoc::RuntimeConfigLoader g_runtimeConfig;
CZarnikEditDoc::SavePrompt g_savePrompt;
CZarnikEditDoc::SaveQuestion g_saveQuestion;
CZarnikEditDoc::EncodingPrompt g_encodingPrompt;

// Longest name proposed from a title: 256 characters, a file name's usual limit.
constexpr int kMaxProposedName = 256;

QString defaultSavePrompt(QWidget *parent, const QString &caption, const QString &proposal)
{
  // Path-must-exist is the dialog's own rule for a save; read-only files are
  // not offered as a choice.
  return QFileDialog::getSaveFileName(parent, caption, proposal, QString(), nullptr,
                                      QFileDialog::Options());
}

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

// Enough of a file's start to tell what it holds.
constexpr qint64 kSniffBytes = 16 * 1024;

// The first `index` characters of `text` hold this many line breaks.
int lineOf(const QString &text, qsizetype index)
{
  return int(QStringView(text).left(index).count(QLatin1Char('\n'))) + 1;
}

QString characterAt(const QString &text, qsizetype index)
{
  if (index + 1 < text.size() && text.at(index).isHighSurrogate())
    return text.mid(index, 2);
  return text.mid(index, 1);
}

// Restores the cursor however the save ends.
struct WaitCursor
{
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

CZarnikEditDoc::CZarnikEditDoc(QObject *parent)
  : QObject(parent), m_uniqueDocId(++g_lastDocId)
{
  g_documents.append(this);
}

CZarnikEditDoc::~CZarnikEditDoc() { g_documents.removeOne(this); }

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
  m_view = view;
  CCodeEditor *e = editor();
  if (!e)
    return;
  // Every document follows its own page, shown or not.
  connect(e, &CCodeEditor::stateChanged, this, &CZarnikEditDoc::refreshModified);
  connect(e, &CCodeEditor::responsivenessChanged, this, &CZarnikEditDoc::refreshModified);
}

void CZarnikEditDoc::refreshModified()
{
  CCodeEditor *e = editor();
  if (e && e->stateKnown())
    m_modified = e->CanUndo();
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

CCodeEditor *CZarnikEditDoc::editor() const { return m_view ? m_view->GetEditor() : nullptr; }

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

void CZarnikEditDoc::setModifiedFlag(bool modified)
{
  m_modified = modified;
  refreshModified();
}

bool CZarnikEditDoc::OnOpenDocument(const QString &path)
{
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
    m_binary = true;
  }
  setPathName(path);
  e->SetFilePath(m_pathName);
  if (g_monitor.watch)
    g_monitor.watch(m_pathName);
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

bool CZarnikEditDoc::OnSaveDocument(const QString &path, QString *why)
{
  return writeDocument(path, encoding(), true, why) == WriteStatus::Saved;
}

QString CZarnikEditDoc::inexactReadText(const SourceEncoding &encoding)
{
  return QStringLiteral("This file is not exactly %1: some of its bytes are shown as substitutes, and saving "
                        "will change them. Reopen with Encoding can read it in another encoding.")
    .arg(encoding.displayName());
}

CZarnikEditDoc::WriteStatus CZarnikEditDoc::writeDocument(const QString &path, SourceEncoding encoding, bool ownFile,
                                                          QString *why)
{
  const auto fail = [why](const QString &reason) {
    if (why)
      *why = reason;
    return WriteStatus::Failed;
  };
  QPointer<CZarnikEditDoc> self(this);
  CCodeEditor *e = editor();
  // A text read with bytes its encoding does not hold: written, those bytes
  // change, which the user agrees to first.
  if (e && !e->decodeExact()) {
    const QString file = m_pathName.isEmpty() ? m_title : m_pathName;
    const int answer = ShowAppMessage(QStringLiteral("The file ") + file + QStringLiteral(" is not exactly ")
                                        + e->encoding().displayName()
                                        + QStringLiteral(": saving it will change bytes that were not edited.\n"
                                                         "Save anyway?"),
                                      dialogParent());
    if (!self)
      return WriteStatus::Failed;
    if (answer != AppMessageOk)
      return WriteStatus::Cancelled;
    e = editor();
  }
  // The page's text, or nothing: writing an empty text over the file
  // because the page was busy or gone would lose it.
  const std::optional<QString> read = e ? e->GetText() : std::nullopt;
  if (!self)
    return WriteStatus::Failed; // closed while the page was asked
  if (!read)
    return fail(QStringLiteral("The editor did not give its text; it is not responding."));
  const QString &text = *read;

  EncodedSource encoded = EncodeSourceText(text, encoding);
  if (!encoded.complete) {
    // Never a "?" for what the user typed: UTF-8 holds every whole character.
    EncodedSource utf8 = encoding.isUtf8() ? encoded : EncodeSourceText(text, SourceEncoding::utf8());
    if (!utf8.complete)
      return fail(QStringLiteral("Line %1 holds half of a surrogate pair, which only UTF-16 can store.")
                    .arg(lineOf(text, utf8.firstUnencodable)));
    const QString question = QStringLiteral("The file ") + path + QStringLiteral(" is stored as ")
                             + encoding.displayName()
                             + QStringLiteral(", which cannot hold every character of the text (the first is \u201c")
                             + characterAt(text, encoded.firstUnencodable) + QStringLiteral("\u201d on line ")
                             + QString::number(lineOf(text, encoded.firstUnencodable))
                             + QStringLiteral(").\nSave as UTF-8?");
    const int answer = ShowAppMessage(question, dialogParent());
    if (!self)
      return WriteStatus::Failed;
    if (answer != AppMessageOk)
      return WriteStatus::Cancelled;
    encoding = SourceEncoding::utf8();
    encoded = std::move(utf8);
  }

  // Our own write must not ask the user to reload. Nothing between here and
  // the end of the write runs the event loop.
  if (g_monitor.ignoreNextChange)
    g_monitor.ignoreNextChange(path);
  const FileSave::Result result = FileSave::WriteFile(path, encoded.bytes);
  if (!result.ok()) {
    if (g_monitor.cancelIgnore)
      g_monitor.cancelIgnore(path);
    if (why)
      *why = result.error;
    return result.failure == FileSave::Failure::ReadOnly ? WriteStatus::ReadOnly : WriteStatus::Failed;
  }
  if (g_monitor.written)
    g_monitor.written(path);

  if (CCodeEditor *e = editor()) {
    e->SetFilePath(path);
    // The document's file now holds the text exactly; a copy leaves it as it was.
    e->setEncoding(encoding, ownFile || e->decodeExact());
  }
  return WriteStatus::Saved;
}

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

bool CZarnikEditDoc::DoSave(const QString &path, bool replace)
{
  return saveTo(path, replace, std::nullopt);
}

bool CZarnikEditDoc::saveTo(const QString &path, bool replace, const std::optional<SourceEncoding> &encoding)
{
  if (m_binary && !isModified()) {
    // Written back through the editor, a program or an image would not be
    // the same file: only what the user typed is worth that.
    ShowAppMessage(QStringLiteral("The file ") + (m_pathName.isEmpty() ? m_title : m_pathName)
                     + QStringLiteral(" is not a text file and nothing has been typed into it, so it was not saved."),
                   dialogParent());
    return false;
  }
  QString name = path;
  if (name.isEmpty()) {
    const SavePrompt prompt = g_savePrompt ? g_savePrompt : SavePrompt(defaultSavePrompt);
    name = prompt(dialogParent(), replace ? saveAsCaption() : saveCopyAsCaption(), proposedName(replace));
    if (name.isEmpty())
      return false;
  }
  QPointer<CZarnikEditDoc> self(this);
  if (FileSave::IsReadOnly(FileSave::ResolveLinks(name))) {
    // Not made writable behind the user's back.
    const int answer = ShowAppMessage(QStringLiteral("The file ") + name
                                        + QStringLiteral(" is read-only.\nSave it under another name?"),
                                      dialogParent());
    if (!self || answer != AppMessageOk)
      return false;
    return saveTo(QString(), replace, encoding);
  }

  // Only a file this save would create is removed after a failure: a file
  // that was already there is left as it was (the write never touched it).
  const bool existedBefore = QFileInfo::exists(name);
  WriteStatus status;
  QString why;
  {
    WaitCursor wait;
    status = writeDocument(name, encoding ? *encoding : this->encoding(), replace, &why);
  }
  if (!self)
    return false;
  if (status == WriteStatus::Cancelled)
    return false;
  if (status != WriteStatus::Saved) {
    if (path.isEmpty() && !existedBefore && QFileInfo(name).isFile())
      QFile::remove(name);
    ShowAppMessage(QStringLiteral("The file ") + name + QStringLiteral(" could not be saved.\n") + why, dialogParent());
    return false;
  }

  if (replace) {
    setPathName(name);
    emit documentSaved(m_pathName);
  }
  if (CCodeEditor *e = editor())
    e->DetectLanguage(name);
  return true;
}

bool CZarnikEditDoc::DoFileSave()
{
  if (m_pathName.isEmpty() || !QFileInfo::exists(m_pathName))
    return DoSave(QString(), true);
  return DoSave(m_pathName, true);
}

bool CZarnikEditDoc::SaveWithEncoding(const SourceEncoding &encoding)
{
  const QString path = m_pathName.isEmpty() || !QFileInfo::exists(m_pathName) ? QString() : m_pathName;
  return saveTo(path, true, encoding);
}

bool CZarnikEditDoc::ReopenWithEncoding(const SourceEncoding &encoding)
{
  CCodeEditor *e = editor();
  if (m_pathName.isEmpty() || !e || !e->isLoaded())
    return false;
  QPointer<CZarnikEditDoc> self(this);
  e->ReloadFile(encoding, isModified(), [self](bool read) {
    if (self && !read)
      ShowAppMessage(QStringLiteral("The file ") + self->m_pathName + QStringLiteral(" could not be read."),
                     self->dialogParent());
  });
  return true;
}

std::optional<SourceEncoding> CZarnikEditDoc::promptEncoding(const QString &caption) const
{
  const QList<SourceEncoding> encodings = ChoosableEncodings();
  QStringList names;
  int current = -1;
  const SourceEncoding now = encoding();
  for (const SourceEncoding &e : encodings) {
    if (e.name.compare(now.name, Qt::CaseInsensitive) == 0)
      current = int(names.size());
    names << e.displayName();
  }
  const int chosen = g_encodingPrompt ? g_encodingPrompt(dialogParent(), caption, names, current)
                                      : CListChoiceDialog::choose(dialogParent(), caption, names, current);
  if (chosen < 0 || chosen >= encodings.size())
    return std::nullopt;
  return encodings.at(chosen);
}

bool CZarnikEditDoc::SaveModified()
{
  if (!isModified())
    return true;
  const QString name = m_pathName.isEmpty() ? m_title : m_pathName;
  const SaveQuestion ask = g_saveQuestion ? g_saveQuestion : SaveQuestion(defaultSaveQuestion);
  QPointer<CZarnikEditDoc> self(this);
  const SaveAnswer answer = ask(dialogParent(), QStringLiteral("Save changes to %1?").arg(name));
  if (!self)
    return true; // closed meanwhile: nothing left to ask about
  switch (answer) {
  case AnswerCancel:
    return false;
  case AnswerYes:
    return DoFileSave();
  case AnswerNo:
    break;
  }
  return true;
}

bool CZarnikEditDoc::SaveAll(const QList<CZarnikEditDoc *> &documents)
{
  bool all = true;
  // Guarded: a document may close while an earlier one's question is open.
  QList<QPointer<CZarnikEditDoc>> guarded;
  for (CZarnikEditDoc *doc : documents)
    guarded.append(doc);
  for (const QPointer<CZarnikEditDoc> &doc : std::as_const(guarded)) {
    if (doc && !doc->SaveModified())
      all = false;
  }
  return all;
}

void CZarnikEditDoc::ReloadFromDisk()
{
  if (CCodeEditor *e = editor())
    e->Reload();
}

void CZarnikEditDoc::LoadRuntimeConfig(const QString &key)
{
  if (g_runtimeConfig)
    g_runtimeConfig(this, key);
}

void CZarnikEditDoc::setFileMonitorHooks(FileMonitorHooks hooks) { g_monitor = std::move(hooks); }
void CZarnikEditDoc::setRuntimeConfigLoader(RuntimeConfigLoader loader)
{
  g_runtimeConfig = std::move(loader);
}
void CZarnikEditDoc::setSavePrompt(SavePrompt prompt) { g_savePrompt = std::move(prompt); }
void CZarnikEditDoc::setSaveQuestion(SaveQuestion question) { g_saveQuestion = std::move(question); }
void CZarnikEditDoc::setEncodingPrompt(EncodingPrompt prompt) { g_encodingPrompt = std::move(prompt); }

QString CZarnikEditDoc::saveAsCaption() { return QStringLiteral("Save As"); }
QString CZarnikEditDoc::saveCopyAsCaption() { return QStringLiteral("Save Copy As"); }
