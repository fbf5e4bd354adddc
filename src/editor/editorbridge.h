#pragma once
// CEditorBridge: the object published to the editor page over the web
// channel (as "zarnikHost"). Only these slots are reachable from the page;
// each forwards to its CCodeEditor. Owned by the editor; UI thread.

#include <QObject>
#include <QPointer>
#include <QVariant>

class CCodeEditor;

class CEditorBridge : public QObject
{
  Q_OBJECT

public:
  CEditorBridge(CCodeEditor *editor, QObject *parent);
  // From now on the page's calls reach nobody (the editor is going).
  void detach() { m_editor = nullptr; }
  // The page's calls reach `editor` from now on: a page made ahead is taken
  // by the editor that first shows it.
  void setEditor(CCodeEditor *editor) { m_editor = editor; }

signals:
  // The page reported itself ready while no editor had it; it speaks
  // protocol `version`.
  void readyWithoutEditor(int version);
  // A page made ahead answered a call while no editor had it.
  void answeredWithoutEditor(int id, bool ok, const QVariant &value);
  // A host call: the page runs window[name](...args) and answers callFinished(id, ...).
  void callRequested(int id, const QString &name, const QVariantList &args);

public slots:
  void pageReady(int version);
  void callFinished(int id, bool ok, const QString &type, const QVariant &value);
  void onFindResultReady(const QString &rowsHtml);
  void onStartFindAll(const QString &optionsJson);
  void onStartReplaceAll(const QString &optionsJson);
  // Deltas of the document since the last message, and the editor's state
  // [canUndo, canRedo, hasSelection, row, column, lineCount, clean] (empty when it
  // did not change).
  void pageEvents(const QVariantList &deltas, const QVariantList &state);
  // The caret rests and the host blinks it, or [] when the page takes it back.
  void caretHandover(const QVariantList &caret);

private:
  QPointer<CCodeEditor> m_editor;
};
