/*
 * Builds the document template for source files from callbacks around CZarnikEditDoc and its view.
 * Most of them cast the QObject they are given and forward the call. Opening also reports failures
 * to the user, and saving hands its completion callback to the document.
 */
#include "app/sourcetemplate.h"

#include "core/commandids.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "shell/doctemplate.h"
#include "ui/messagebox.h"

// Here the second and third newline-separated fields are filled; the first, fourth and fifth stay
// empty.
const char *const SourceDocString = "\nSource\nSource File\n\n\nZarnikEdit.Document\nZarnikEdit.Document";

CMultiDocTemplateEx *CreateSourceDocTemplate(const CZarnikEditDoc::Services *services,
                                             std::function<void(CZarnikEditView *view)> viewMade)
{
  // Gives null for any other class, and the callbacks use the result unchecked: pass only
  // documents made by `create`.
  const auto doc = [](QObject *document) { return qobject_cast<CZarnikEditDoc *>(document); };
  DocumentClass source;
  source.create = [services]() -> QObject * { return new CZarnikEditDoc(services); };
  source.createView = [doc, viewMade](QObject *document, QWidget *parent) -> QWidget * {
    auto *view = new CZarnikEditView(doc(document), parent);
    if (viewMade)
      viewMade(view);
    return view;
  };
  source.onNewDocument = [doc](QObject *document) { return doc(document)->OnNewDocument(); };
  source.onOpenDocument = [doc](QObject *document, const QString &path) {
    if (doc(document)->OnOpenDocument(path))
      return true;
    // Asked only after a failed open, to tell a refusal from an error.
    if (doc(document)->openDeclined())
      return false; // the user said no: nothing to report
    ShowAppMessage(QStringLiteral("Failed to open document.\n") + path);
    return false;
  };
  source.pathName = [doc](QObject *document) { return doc(document)->pathName(); };
  source.title = [doc](QObject *document) { return doc(document)->title(); };
  source.setTitle = [doc](QObject *document, const QString &title) { doc(document)->setTitle(title); };
  source.saveModified = [doc](QObject *document, std::function<void(bool)> done) {
    // The document receives `done` itself, so the answer is its to give.
    doc(document)->SaveModified(std::move(done));
  };
  source.isModified = [doc](QObject *document) { return doc(document)->isModified(); };
  return new CMultiDocTemplateEx(MenuId::MainDocument, QString::fromLatin1(SourceDocString), source);
}
