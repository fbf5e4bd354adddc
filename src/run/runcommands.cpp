#include "run/runcommands.h"

#include "core/commandids.h"
#include "core/commandregistry.h"
#include "editor/editorhandle.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "run/languagespecificconfigmanager.h"
#include "run/runnermanager.h"
#include "ui/messagebox.h"

#include <QPointer>
#include <QTimer>

namespace RunCommands {

namespace {

void runActiveDocument(CZarnikEditView *view)
{
  CZarnikEditDoc *doc = view->document();
  IEditorHandle *editor = view->editorHandle();
  if (!doc || !editor || IsRunSkippedLanguage(editor->GetLanguageName()))
    return;
  // The save may ask questions and waits for the page; the view may be gone
  // once it is done.
  doc->DoFileSave([guard = QPointer<CZarnikEditView>(view)](bool saved) {
    if (!saved || !guard)
      return;
    // The save ends inside the page's answer; a question asked from there
    // (which interpreter?) would hold every later answer of the page until
    // it is closed. Go on from the top of the event loop.
    QTimer::singleShot(0, guard.data(), [guard] {
      CZarnikEditView *view = guard;
      if (!view || !view->document() || !view->editorHandle())
        return;
      RunCurrentDocument(view->document()->pathName(), view->editorHandle()->GetLanguageName(), &view->runSettings);
    });
  });
}

} // namespace

void install(CommandRegistry &registry, std::function<CZarnikEditView *()> activeView,
             std::function<void(const QString &path)> openInEditor)
{
  registry.add(CommandId::Run, {[activeView](int) {
                                  if (CZarnikEditView *view = activeView())
                                    runActiveDocument(view);
                                },
                                [activeView](int) { return activeView() != nullptr; }, {}});
  // Acts on the shared runner, so it needs no active view.
  registry.add(CommandId::Stop, {[](int) { CRunnerManager::instance()->Stop(); }, {}, {}});
  registry.add(CommandId::Configure, {[openInEditor](int) {
                                        // The user's own copy, where the program writes;
                                        // the shipped file when that cannot be made.
                                        QString path = CLanguageSpecificConfigManager::UserConfigFileForEditing();
                                        if (path.isEmpty())
                                          path = CLanguageSpecificConfigManager::ConfigFilePath();
                                        // Reached with an empty path only when both the user's
                                        // file and the application folder are unavailable.
                                        if (path.isEmpty())
                                          ShowAppMessage(QStringLiteral(
                                            "Unable to read the configuration file, runtime_config.xml!"));
                                        else if (openInEditor)
                                          openInEditor(path);
                                      },
                                      {}, {}});
}

} // namespace RunCommands
