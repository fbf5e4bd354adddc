/*
 * Registers a handler that queries the hooks afresh on each run, so the dialog gets the current
 * folder and parent.
 */
#include "search/searchcommands.h"

#include "core/commandids.h"
#include "core/commandregistry.h"
#include "search/findinfolder.h"
#include "search/findinfolderdlg.h"

#include <QPointer>

namespace SearchCommands {

void install(CommandRegistry &registry, CFindInFolder *findInFolder, Hooks hooks)
{
  QPointer<CFindInFolder> search(findInFolder);
  CommandRegistry::Handler handler;
  handler.run = [search, hooks](int) {
    CFindInFolderDlg dialog(hooks.activeFolder ? hooks.activeFolder() : QString(),
                            hooks.dialogParent ? hooks.dialogParent() : nullptr);
    // Tested after exec(), whose nested event loop may see the search object destroyed; the
    // QPointer is then null.
    if (dialog.exec() == QDialog::Accepted && search)
      search->start(dialog.options());
  };
  registry.add(CommandId::FindInFolder, std::move(handler));
}

} // namespace SearchCommands
