#include "editor/zarnikeditdoc.h"

#include "editor/codeeditor.h"
#include "editor/zarnikeditview.h"
#include "ui/messagebox.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

int g_lastDocId = 0; // the first document takes 1
QList<CZarnikEditDoc *> g_documents;

CZarnikEditDoc::FileMonitorHooks g_monitor;
CZarnikEditDoc::RuntimeConfigLoader g_runtimeConfig;
CZarnikEditDoc::SavePrompt g_savePrompt;
CZarnikEditDoc::SaveQuestion g_saveQuestion;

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
  QFile probe(path);
  if (!probe.open(QIODevice::ReadOnly))
    return false;
  probe.close();
  CCodeEditor *e = editor();
  if (!e)
    return false;
  setPathName(path);
  e->SetFilePath(m_pathName);
  if (g_monitor.watch)
    g_monitor.watch(m_pathName);
  return true;
}

bool CZarnikEditDoc::OnSaveDocument(const QString &path, QString *why)
{
  const auto fail = [why](const QString &reason) {
    if (why)
      *why = reason;
    return false;
  };
  // The page's text, or nothing: writing an empty text over the file
  // because the page was busy or gone would lose it.
  QPointer<CZarnikEditDoc> self(this);
  CCodeEditor *e = editor();
  const std::optional<QString> read = e ? e->GetText() : std::nullopt;
  if (!self)
    return false; // closed while the page was asked
  if (!read)
    return fail(QStringLiteral("The editor did not give its text; it is not responding."));
  const QString &text = *read;
  // Our own write must not ask the user to reload.
  if (g_monitor.ignoreNextChange)
    g_monitor.ignoreNextChange(path);
  // A leading U+FEFF becomes the three bytes of a byte-order mark; nothing
  // else adds one.
  const QByteArray bytes = text.toUtf8();

  QSaveFile file(path);
  // Until commit the target is untouched; an uncommitted file is discarded.
  const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
  if (!written) {
    if (g_monitor.cancelIgnore)
      g_monitor.cancelIgnore(path);
    return fail(file.errorString());
  }

  if (CCodeEditor *e = editor())
    e->SetFilePath(path);
  return true;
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
  QString name = path;
  if (name.isEmpty()) {
    const SavePrompt prompt = g_savePrompt ? g_savePrompt : SavePrompt(defaultSavePrompt);
    name = prompt(m_view ? m_view->window() : nullptr,
                  replace ? saveAsCaption() : saveCopyAsCaption(), proposedName(replace));
    if (name.isEmpty())
      return false;
  }

  // Only a file this save would create is removed after a failure: a file
  // that was already there is left as it was (the write never touched it).
  const bool existedBefore = QFileInfo::exists(name);
  QPointer<CZarnikEditDoc> self(this);
  bool saved;
  QString why;
  {
    WaitCursor wait;
    saved = OnSaveDocument(name, &why);
  }
  if (!self)
    return false;
  if (!saved) {
    if (path.isEmpty() && !existedBefore && QFileInfo(name).isFile())
      QFile::remove(name);
    ShowAppMessage(QStringLiteral("The file ") + name + QStringLiteral(" could not be saved.\n") + why,
                   m_view ? m_view->window() : nullptr);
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
  const QFileInfo info(m_pathName);
  if (m_pathName.isEmpty() || !info.exists() || !info.isWritable())
    return DoSave(QString(), true);
  return DoSave(m_pathName, true);
}

bool CZarnikEditDoc::SaveModified()
{
  if (!isModified())
    return true;
  const QString name = m_pathName.isEmpty() ? m_title : m_pathName;
  const SaveQuestion ask = g_saveQuestion ? g_saveQuestion : SaveQuestion(defaultSaveQuestion);
  QPointer<CZarnikEditDoc> self(this);
  const SaveAnswer answer = ask(m_view ? m_view->window() : nullptr, QStringLiteral("Save changes to %1?").arg(name));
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

QString CZarnikEditDoc::saveAsCaption() { return QStringLiteral("Save As"); }
QString CZarnikEditDoc::saveCopyAsCaption() { return QStringLiteral("Save Copy As"); }
