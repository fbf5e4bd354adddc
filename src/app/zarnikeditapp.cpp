// The application object's routing: the events other threads post to the
// user-interface thread, and opening what a command line or another
// instance asks for. Its other jobs have files of their own:
// zarnikeditappstartup.cpp (start and end), zarnikeditappwiring.cpp (what
// the subsystems need of each other), zarnikeditappcommands.cpp (commands),
// zarnikeditappfilechanges.cpp (the external-change question).

#include "app/zarnikeditapp.h"

#include "core/appevents.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "filebrowser/filebrowserdockpane.h"
#include "filebrowser/filetreewnd.h"
#include "run/runnermanager.h"
#include "shell/docmanager.h"
#include "shell/mainframe.h"

#include <memory>

CZarnikEditApp *CZarnikEditApp::instance()
{
  return qobject_cast<CZarnikEditApp *>(QCoreApplication::instance());
}

QObject *CZarnikEditApp::OpenDocumentFile(const QString &path)
{
  return m_docManager ? m_docManager->OpenPathInEditor(path) : nullptr;
}

int CZarnikEditApp::OpenRequests(const QList<OpenRequest> &requests)
{
  int opened = 0;
  for (const OpenRequest &request : requests) {
    if (CommandLine::Probe(request.path) == CommandLine::PathKind::Folder) {
      if (CFileBrowserDockPane *pane = m_mainFrame ? m_mainFrame->fileBrowserPane() : nullptr) {
        m_mainFrame->ShowPane(pane, false);
        if (pane->tree()->LoadTree(request.path) && pane->tree()->topLevelItem(0))
          pane->tree()->topLevelItem(0)->setExpanded(true);
      }
      continue;
    }
    // Special files are refused by the document manager.
    auto *doc = qobject_cast<CZarnikEditDoc *>(OpenDocumentFile(request.path));
    if (!doc)
      continue;
    ++opened;
    if (request.line <= 0 || !doc->editor())
      continue;
    // The place is set once the page shows the text, and is on screen: a
    // page scrolled while hidden (behind another tab, or before the window
    // showed) comes forward scrolled elsewhere.
    CCodeEditor *editor = doc->editor();
    const int line = request.line;
    const int column = qMax(0, request.column - 1); // the page counts columns from 0
    const auto go = [editor, line, column] {
      editor->GoToLine(line, column);
      if (!editor->isVisible())
        editor->RevealCursorWhenShown();
    };
    if (editor->isLoaded()) {
      go();
    } else {
      auto once = std::make_shared<QMetaObject::Connection>();
      *once = connect(editor, &CCodeEditor::loadFinishedSequence, editor, [go, once] {
        QObject::disconnect(*once);
        go();
      });
    }
  }
  return opened;
}

void CZarnikEditApp::onInstanceRequest(const QList<OpenRequest> &requests)
{
  if (!m_mainFrame)
    return;
  m_mainFrame->OnOpenFromOtherInstance(QString()); // to the front
  OpenRequests(requests);
  m_mainFrame->FocusActiveView();
}

bool CZarnikEditApp::event(QEvent *event)
{
  switch (int(event->type())) {
  case MSG_SHELL_OUTPUT:
  case MSG_SHELL_COMPLETED:
    // The console shows the text only while it exists; the event, and its
    // text with it, is deleted by Qt after delivery in every case.
    CRunnerManager::handleAppEvent(event);
    return true;
  case MSG_FILE_CHANGED:
    // Noted now; the question comes once no dialog is open.
    if (auto *e = dynamic_cast<AppTextEvent *>(event))
      OnFileChanged(e->text());
    return true;
  case MSG_PLUGIN_SET_TEXT:
    if (auto *e = dynamic_cast<AppTextEvent *>(event)) {
      if (CZarnikEditDoc *doc = CZarnikEditDoc::findByUniqueId(e->code())) {
        if (CCodeEditor *editor = doc->editor())
          editor->SetText(e->text()); // in order with everything else sent to the page
      }
    }
    return true;
  case MSG_PLUGIN_APPEND_TEXT:
    if (auto *e = dynamic_cast<AppTextEvent *>(event)) {
      if (CZarnikEditDoc *doc = CZarnikEditDoc::findByUniqueId(e->code())) {
        if (CCodeEditor *editor = doc->editor())
          editor->AppendText(e->text());
      }
    }
    return true;
  default:
    return QApplication::event(event);
  }
}
