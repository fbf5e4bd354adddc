/*
 * Relays the page's calls to whichever editor is attached at that moment; with none, readiness and
 * answers leave as signals instead, while search traffic, page events and caret reports are
 * dropped.
 */
#include "editor/editorbridge.h"

#include "editor/codeeditor.h"

CEditorBridge::CEditorBridge(CCodeEditor *editor, QObject *parent)
  : QObject(parent), m_editor(editor)
{
}

void CEditorBridge::pageReady(int version)
{
  if (m_editor)
    m_editor->onPageReady(version);
  else
    emit readyWithoutEditor(version);
}

void CEditorBridge::callFinished(int id, bool ok, const QString &type, const QVariant &value)
{
  if (m_editor)
    m_editor->onCallFinished(id, ok, type, value);
  else
    emit answeredWithoutEditor(id, ok, value);
}

void CEditorBridge::onFindResultReady(const QString &rowsHtml)
{
  if (m_editor)
    emit m_editor->findResultReady(rowsHtml);
}

void CEditorBridge::onStartFindAll(const QString &optionsJson)
{
  if (m_editor)
    CCodeEditor::runWhenIdle(m_editor, [e = m_editor, optionsJson] {
      // The captured e is a copy of the QPointer: it turns null if the editor is destroyed before
      // this runs, while a detach() or setEditor() in between does not redirect the request.
      if (e)
        emit e->startFindAll(optionsJson);
    });
}

void CEditorBridge::onStartReplaceAll(const QString &optionsJson)
{
  if (m_editor)
    CCodeEditor::runWhenIdle(m_editor, [e = m_editor, optionsJson] {
      if (e)
        emit e->startReplaceAll(optionsJson);
    });
}

void CEditorBridge::pageEvents(const QVariantList &deltas, const QVariantList &state)
{
  // Deltas arriving without an editor are not kept for one attached later.
  if (m_editor)
    m_editor->onPageEvents(deltas, state);
}

void CEditorBridge::caretHandover(const QVariantList &caret)
{
  if (m_editor)
    m_editor->onCaretHandover(caret);
}
