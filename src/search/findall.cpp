#include "search/findall.h"

#include "search/findresultwnd.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const char AttachedProperty[] = "zarnikFindAllAttached";
}

CFindAll *CFindAll::instance()
{
  static QPointer<CFindAll> self;
  if (!self)
    self = new CFindAll(QCoreApplication::instance());
  return self;
}

CFindAll::CFindAll(QObject *parent) : QObject(parent) {}

void CFindAll::setResultsWindow(CFindResultWnd *results)
{
  if (m_results)
    disconnect(m_results, nullptr, this, nullptr);
  m_results = results;
  if (results)
    connect(results, &CFindResultWnd::resultActivated, this, &CFindAll::GoToResult);
}

void CFindAll::setShowResultsHandler(std::function<void()> show)
{
  m_showResults = std::move(show);
}

void CFindAll::showResults()
{
  if (m_showResults)
    m_showResults();
}

void CFindAll::setOpenEditorsProvider(EditorsProvider provider)
{
  m_provider = std::move(provider);
}

void CFindAll::setActivateDocumentHandler(ActivateDocumentHandler handler)
{
  m_activate = std::move(handler);
}

void CFindAll::attachEditor(IEditorHandle *editor)
{
  if (!editor || editor->object()->property(AttachedProperty).toBool())
    return;
  editor->object()->setProperty(AttachedProperty, true);
  m_attached.append(editor);
  EditorHandlePtr guarded(editor);
  editor->connectSearchCalls(this, {[this](const QString &options) { OnStartFindAll(options); },
                                    [this](const QString &options) { OnStartReplaceAll(options); },
                                    [this, guarded](const QString &rows) { OnFindResultReady(guarded, rows); }});
}

QList<IEditorHandle *> CFindAll::openEditors() const
{
  if (m_provider)
    return m_provider();
  QList<IEditorHandle *> editors;
  for (const EditorHandlePtr &editor : m_attached) {
    if (editor)
      editors.append(editor);
  }
  return editors;
}

bool CFindAll::normalizeOptions(const QString &options, bool needReplacement, QString *normalized)
{
  // The options travel from one page to the others: only a well-formed
  // object, written out again by us, is handed on.
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(options.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject())
    return false;
  if (needReplacement && !document.object().value(QStringLiteral("replacement")).isString())
    return false;
  if (normalized)
    *normalized = QString::fromUtf8(document.toJson(QJsonDocument::Compact));
  return true;
}

void CFindAll::OnStartFindAll(const QString &options)
{
  QString normalized;
  if (normalizeOptions(options, false, &normalized))
    submit(Kind::Find, normalized, true);
}

void CFindAll::OnStartReplaceAll(const QString &options)
{
  ReplaceAllInDocuments(options);
}

void CFindAll::FindAllInDocuments(const QString &options)
{
  QString normalized;
  if (normalizeOptions(options, false, &normalized))
    submit(Kind::Find, normalized, false);
}

void CFindAll::ReplaceAllInDocuments(const QString &options)
{
  QString normalized;
  if (normalizeOptions(options, true, &normalized))
    submit(Kind::Replace, normalized, true);
}

void CFindAll::FindAllInEditor(IEditorHandle *editor, const QString &options)
{
  QString normalized;
  if (normalizeOptions(options, false, &normalized))
    runInEditor(editor, Kind::Find, normalized);
}

void CFindAll::ReplaceAllInEditor(IEditorHandle *editor, const QString &options)
{
  QString normalized;
  if (normalizeOptions(options, true, &normalized))
    runInEditor(editor, Kind::Replace, normalized);
}

QString CFindAll::searchName() const
{
  return m_request.kind == Kind::Find ? QStringLiteral("Find All") : QStringLiteral("Replace All");
}

void CFindAll::submit(Kind kind, const QString &options, bool clearFirst)
{
  m_queue.append(Request{kind, options, clearFirst});
  runQueue();
}

void CFindAll::runQueue()
{
  // A request made while a search runs waits for its end, so the page never
  // mixes the groups of two searches.
  if (m_running || m_queue.isEmpty())
    return;
  m_request = m_queue.takeFirst();
  m_running = true;
  ++m_round;
  if (m_request.clearFirst && m_results) {
    m_results->ClearResults();
    showResults();
  }
  // Editors may close while an earlier one is searched.
  m_editors.clear();
  for (IEditorHandle *editor : openEditors())
    m_editors.append(editor);
  m_next = 0;
  emit searchProgress(0, int(m_editors.size()));
  searchNext();
}

// One editor after another: each call waits as long as its page takes (a
// replace-all on a big document, a page at work), and the next editor is
// asked once it answered.
void CFindAll::searchNext()
{
  while (m_next < m_editors.size()) {
    const EditorHandlePtr editor = m_editors.at(m_next++);
    if (!editor)
      continue;
    const int round = m_round;
    runInEditor(editor, m_request.kind, m_request.options, [this, round] {
      if (round != m_round)
        return; // cancelled meanwhile
      emit searchProgress(m_next, int(m_editors.size()));
      searchNext();
    });
    return;
  }
  endSearch();
}

void CFindAll::endSearch()
{
  m_running = false;
  m_current = nullptr;
  ++m_currentCall; // rows of a call still under way are no longer taken
  m_editors.clear();
  emit searchFinished();
  runQueue();
}

void CFindAll::cancel()
{
  m_queue.clear();
  if (!m_running)
    return;
  ++m_round; // the answer of the editor being searched is dropped, and its rows
  endSearch();
}

void CFindAll::runInEditor(IEditorHandle *editor, Kind kind, const QString &options, std::function<void()> then)
{
  if (!editor)
    return;
  m_current = editor;
  const int call = ++m_currentCall;
  // The result is of no use: the rows come back through findResultReady
  // before the call's answer.
  const auto done = [this, call, then, kind, options,
                     editor = EditorHandlePtr(editor)](const IEditorHandle::CallResult &r) {
    // A page lost as it was searched comes back with the host's copy of its
    // text: the search runs there again.
    if (r.failure == CEditorCallChannel::Failure::PageLost && editor && call == m_currentCall
        && editor->pageState() != PageState::Gone) {
      runInEditor(editor, kind, options, then);
      return;
    }
    if (call == m_currentCall)
      m_current = nullptr;
    if (then)
      then();
  };
  const QVariantMap values = QJsonDocument::fromJson(options.toUtf8()).object().toVariantMap();
  if (kind == Kind::Find)
    editor->FindAllMatches(values, this, done);
  else
    editor->ReplaceAllMatches(values, this, done);
}

void CFindAll::OnFindResultReady(IEditorHandle *editor, const QString &rows)
{
  if (!editor || editor != m_current || rows.isEmpty())
    return;
  if (m_results) {
    m_results->AppendResultRows(rows);
    showResults();
  }
}

void CFindAll::GoToResult(int uniqueDocId, int line, int column)
{
  IEditorHandle *target = nullptr;
  if (m_activate) {
    target = m_activate(uniqueDocId);
  } else {
    for (IEditorHandle *editor : openEditors()) {
      if (editor->uniqueDocId() == uniqueDocId) {
        target = editor;
        break;
      }
    }
  }
  if (target)
    target->GoToResult(line, column);
}
