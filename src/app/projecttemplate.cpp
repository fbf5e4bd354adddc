/*
 * Builds the document template for projects by filling a DocumentClass with callbacks and handing
 * it to the template's constructor. The template deals in plain QObjects, so the callbacks that
 * take a document cast it back to CProjectDoc before forwarding. Views are tied to the command
 * registry and the file opener as they are made.
 */
#include "app/projecttemplate.h"

#include "core/commandids.h"
#include "projects/projectdoc.h"
#include "projects/projecttree.h"
#include "projects/projectview.h"
#include "projects/tabsource.h"
#include "shell/doctemplate.h"

#include <memory>

// Newlines separate the fields: the first five are empty, the sixth and seventh carry text.
const char *const ProjectDocString = "\n\n\n\n\nZarnikEdit.Document\nZarnikEdit Document";

CMultiDocTemplateEx *CreateProjectDocTemplate(CommandRegistry *commands,
                                              std::function<void(const QString &path)> openFile)
{
  const auto doc = [](QObject *document) { return qobject_cast<CProjectDoc *>(document); };
  // The template itself, for the view of a new document; set below.
  auto self = std::make_shared<CMultiDocTemplateEx *>(nullptr);
  DocumentClass project;
  project.create = []() -> QObject * { return new CProjectDoc; };
  project.createView = [doc, commands, openFile](QObject *document, QWidget *parent) -> QWidget * {
    auto *view = new CProjectView(doc(document), commands, parent);
    // Calling an empty std::function throws, so none is connected. The view as context ends the
    // connection when it is destroyed.
    if (openFile)
      QObject::connect(view->sourcePage()->tree(), &CProjectTree::openFileRequested, view, openFile);
    return view;
  };
  // The view's first update follows the new document and names it, after
  // the template gave it its default name.
  project.onNewDocument = [doc, self](QObject *document) {
    if (!doc(document)->OnNewDocument())
      return false;
    // Read when called, as the template is constructed after this lambda. Without a view, the new
    // document still succeeds.
    if (auto *view = qobject_cast<CProjectView *>(*self ? (*self)->firstViewOf(document) : nullptr))
      view->OnInitialUpdate();
    return true;
  };
  project.onOpenDocument = [doc](QObject *document, const QString &path) { return doc(document)->OnOpenDocument(path); };
  project.pathName = [doc](QObject *document) { return doc(document)->pathName(); };
  project.title = [doc](QObject *document) { return doc(document)->title(); };
  project.setTitle = [doc](QObject *document, const QString &title) { doc(document)->setTitle(title); };
  project.saveModified = [doc](QObject *document, std::function<void(bool)> done) {
    // SaveModified returns its result directly, so `done` runs before this callback returns.
    done(doc(document)->SaveModified());
  };
  project.isModified = [doc](QObject *document) { return doc(document)->IsModified() != 0; };
  *self = new CMultiDocTemplateEx(MenuId::Projects, QString::fromLatin1(ProjectDocString), project);
  return *self;
}
