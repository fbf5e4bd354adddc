// What CCodeEditor tells through its narrow face (IEditorHandle): its signals
// handed to the parts that know the editor only by its handle.

#include "editor/codeeditor.h"

#include <memory>

QMetaObject::Connection CCodeEditor::onTextChanged(QObject *context, std::function<void()> slot)
{
  return connect(this, &CCodeEditor::textChanged, context, std::move(slot));
}

void CCodeEditor::whenLoaded(QObject *context, std::function<void()> then)
{
  if (isLoaded()) {
    then();
    return;
  }
  startPage();
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(this, &CCodeEditor::loadFinishedSequence, context, [connection, then = std::move(then)] {
    QObject::disconnect(*connection);
    then();
  });
}

void CCodeEditor::connectSearchCalls(QObject *context, SearchCalls calls)
{
  if (calls.findAll)
    connect(this, &CCodeEditor::startFindAll, context, calls.findAll);
  if (calls.replaceAll)
    connect(this, &CCodeEditor::startReplaceAll, context, calls.replaceAll);
  if (calls.rows)
    connect(this, &CCodeEditor::findResultReady, context, calls.rows);
}
