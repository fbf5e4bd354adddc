#include "search/findall.h"

#include "editor/codeeditor.h"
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

void CFindAll::attachEditor(CCodeEditor *editor)
{
  if (!editor || editor->property(AttachedProperty).toBool())
    return;
  editor->setProperty(AttachedProperty, true);
  m_attached.append(editor);
  QPointer<CCodeEditor> guarded(editor);
  connect(editor, &CCodeEditor::startFindAll, this, &CFindAll::OnStartFindAll);
  connect(editor, &CCodeEditor::startReplaceAll, this, &CFindAll::OnStartReplaceAll);
  connect(editor, &CCodeEditor::findResultReady, this,
          [this, guarded](const QString &rows) { OnFindResultReady(guarded, rows); });
}

QList<CCodeEditor *> CFindAll::openEditors() const
{
  if (m_provider)
    return m_provider();
  QList<CCodeEditor *> editors;
  for (const QPointer<CCodeEditor> &editor : m_attached) {
    if (editor)
      editors.append(editor);
  }
  return editors;
}

bool CFindAll::normalizeOptions(const QString &options, bool needReplacement, QString *normalized)
{
  // The options travel from one page into scripts for the others: only a
  // well-formed object, written out again by us, is ever placed in a script.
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

QString CFindAll::findAllScript(const QString &options)
{
  return QStringLiteral("hyper.listAllSearch(") + options + QStringLiteral(");");
}

QString CFindAll::replaceAllScript(const QString &options)
{
  return QStringLiteral("var options = ") + options +
         QStringLiteral(";editor.searchBox.replaceInput.value = options.replacement;\n"
                        "hyper.replaceAllInFile(options); options.needle = options.replacement;"
                        "hyper.listAllSearch(options)");
}

QString CFindAll::goToResultScript(int line, int column)
{
  return QStringLiteral("editor.focus();\neditor.navigateFileEnd();\n"
                        "editor.scrollToLine(50, true, true, function () {}); \n editor.gotoLine(") +
         QString::number(line) + QStringLiteral(", ") + QString::number(column) +
         QStringLiteral(", true); ");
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

void CFindAll::FindAllInEditor(CCodeEditor *editor, const QString &options)
{
  QString normalized;
  if (normalizeOptions(options, false, &normalized))
    runInEditor(editor, findAllScript(normalized));
}

void CFindAll::ReplaceAllInEditor(CCodeEditor *editor, const QString &options)
{
  QString normalized;
  if (normalizeOptions(options, true, &normalized))
    runInEditor(editor, replaceAllScript(normalized));
}

void CFindAll::submit(Kind kind, const QString &options, bool clearFirst)
{
  m_queue.append(Request{kind, options, clearFirst});
  runQueue();
}

void CFindAll::runQueue()
{
  // A request made from inside a running search waits for its end, so the
  // page never mixes the groups of two searches.
  if (m_searching)
    return;
  // Each editor is searched with a synchronous call, and only one may wait
  // at a time: run once the current wait is over.
  if (CCodeEditor::syncCallActive()) {
    if (!m_deferred) {
      m_deferred = true;
      CCodeEditor::runWhenIdle(this, [this] {
        m_deferred = false;
        runQueue();
      });
    }
    return;
  }
  // The user asked for it in the page's search box; each editor is asked in turn.
  CCodeEditor::UserAction action;
  m_searching = true;
  while (!m_queue.isEmpty())
    runRequest(m_queue.takeFirst());
  m_searching = false;
}

void CFindAll::runRequest(const Request &request)
{
  if (request.clearFirst && m_results) {
    m_results->ClearResults();
    showResults();
  }
  const QString script = request.kind == Kind::Find ? findAllScript(request.options)
                                                    : replaceAllScript(request.options);
  // Editors may close while an earlier one is searched.
  QList<QPointer<CCodeEditor>> editors;
  for (CCodeEditor *editor : openEditors())
    editors.append(editor);
  for (const QPointer<CCodeEditor> &editor : editors)
    runInEditor(editor, script);
  emit searchFinished();
}

void CFindAll::runInEditor(CCodeEditor *editor, const QString &script)
{
  if (!editor)
    return;
  const QPointer<CCodeEditor> previous = m_current;
  m_current = editor;
  // The result is of no use: the rows come back through findResultReady
  // while this call waits. A replace-all on a big document takes its time.
  editor->ExecuteScript(script, CCodeEditor::CallKind::Transfer);
  m_current = previous;
}

void CFindAll::OnFindResultReady(CCodeEditor *editor, const QString &rows)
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
  CCodeEditor *target = nullptr;
  if (m_activate) {
    target = m_activate(uniqueDocId);
  } else {
    for (CCodeEditor *editor : openEditors()) {
      if (editor->uniqueDocId() == uniqueDocId) {
        target = editor;
        break;
      }
    }
  }
  if (target)
    target->PostScript(goToResultScript(line, column));
}
