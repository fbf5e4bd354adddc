/*
 * Registers the text tools' command handlers and supplies the colour helpers they share. Handlers
 * fetch the active view when they run, not when installed, so they follow a switch between
 * documents. The colour picker command opens a popup whose items go back through the registry to
 * the insert and copy handlers, and these read the picked colour again and format it by command
 * id. That colour is kept by CColorMenuButton under the ColorPicker id; nothing is stored here.
 */
#include "texttools/texttoolscommands.h"

#include "core/commandids.h"
#include "core/commandregistry.h"
#include "core/commandtable.h"
#include "editor/editorhandle.h"
#include "editor/zarnikeditview.h"
#include "texttools/colormenubutton.h"
#include "texttools/gotoline.h"
#include "texttools/insertatpropsheet.h"
#include "ui/commandactions.h"
#include "ui/mfcpopupmenuex.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>

namespace TextToolsCommands {

namespace {

using ActiveView = std::function<CZarnikEditView *()>;

QColor toQColor(ColorRef color)
{
  return QColor(ColorRefRed(color), ColorRefGreen(color), ColorRefBlue(color));
}

// Menu 422's "Color Ready" popup at the pointer, its logo strip in the
// picked colour; its items run their commands through `registry`.
void showColorReady(CommandRegistry *registry, CZarnikEditView *view)
{
  // value(0) gives a default-constructed item rather than failing if the table has no entry for
  // this menu.
  const CommandTable::MenuItem popup = CommandTable::menu(MenuId::ColorReady).value(0);
  // Made on the heap because popup() returns before the user picks; WA_DeleteOnClose frees the
  // menu once it closes.
  auto *menu = new CMFCPopupMenuEx(view);
  menu->setObjectName(QStringLiteral("ColorReady422"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setTitle(popup.text);
  menu->EnableMenuLogo(ColorReadyLogoWidth, toQColor(pickedColor()));
  CommandActions::fillMenu(menu, popup.items, [menu, registry](int id) -> QAction * {
    const CommandTable::Entry *entry = CommandTable::find(id);
    if (!entry)
      return nullptr;
    QAction *action = CommandActions::makeAction(*entry, menu);
    // The enabled state is taken once, as the menu is built.
    action->setEnabled(registry->isEnabled(id));
    QObject::connect(action, &QAction::triggered, menu, [registry, id] { registry->run(id); });
    return action;
  });
  menu->popup(QCursor::pos());
}

void insertColor(CZarnikEditView *view, ColorFormat format)
{
  const QString text = FormatColor(format, pickedColor());
  if (view && view->editorHandle() && !text.isEmpty())
    view->editorHandle()->InsertAtCursor(text);
}

void copyColor(ColorFormat format)
{
  if (QClipboard *clipboard = QGuiApplication::clipboard())
    clipboard->setText(FormatColor(format, pickedColor()));
}

} // namespace

std::optional<ColorFormat> formatForCommand(int commandId)
{
  // An Insert command and its matching Copy command share a case, so both write the same notation.
  // Ids looped over in install() need a case here, because the handlers dereference the result
  // directly.
  switch (commandId) {
  case CommandId::InsertColorHtml:
  case CommandId::CopyColorHtml:
    return ColorFormat::Html;
  case CommandId::InsertColorRgb:
  case CommandId::CopyColorRgb:
    return ColorFormat::Rgb;
  case CommandId::InsertColorHsv:
  case CommandId::CopyColorHsv:
    return ColorFormat::Hsv;
  case CommandId::InsertColorHsl:
  case CommandId::CopyColorHsl:
    return ColorFormat::Hsl;
  case CommandId::InsertColorCmyk:
  case CommandId::CopyColorCmyk:
    return ColorFormat::Cmyk;
  default:
    return std::nullopt;
  }
}

// An invalid colour means none has been set for the command yet, and InitialColor (0, 0, 255)
// stands in. Alpha is dropped, since the result is built from three channels.
ColorRef pickedColor()
{
  const QColor color = CColorMenuButton::GetColorByCmdID(CommandId::ColorPicker);
  if (!color.isValid())
    return CColorMenuButton::InitialColor;
  return MakeColorRef(color.red(), color.green(), color.blue());
}

// Handlers keep their own copies of `activeView` but a plain pointer to `registry`, which must
// stay alive while the picker and its menu can run. `activeView` must hold a callable, as it is
// called without a test.
void install(CommandRegistry &registry, std::function<CZarnikEditView *()> activeView)
{
  using H = CommandRegistry::Handler;
  const auto hasView = [activeView](int) { return activeView() != nullptr; };
  const auto editorOf = [activeView]() -> IEditorHandle * {
    CZarnikEditView *view = activeView();
    return view ? view->editorHandle() : nullptr;
  };

  registry.add(CommandId::GoToLine, H{[editorOf](int) {
                                       // The editor is resolved once here, for one jump; the
                                       // insertion sheet below gets the function itself and asks
                                       // again on each OK.
                                       CGotoLine dialog(editorOf());
                                       dialog.exec();
                                     },
                                     hasView, {}});
  registry.add(CommandId::MultiLineTextInsertion, H{[activeView, editorOf](int) {
                                                      CZarnikEditView *view = activeView();
                                                      CInsertAtPropSheet sheet(editorOf, view ? view->window() : nullptr);
                                                      sheet.exec();
                                                    },
                                                    hasView, {}});
  CommandRegistry *registryPtr = &registry;
  registry.add(CommandId::ColorPicker, H{[activeView, registryPtr](int) {
                                           if (CZarnikEditView *view = activeView())
                                             showColorReady(registryPtr, view);
                                         },
                                         hasView, {}});
  for (int insertId : {int(CommandId::InsertColorHtml), int(CommandId::InsertColorRgb), int(CommandId::InsertColorHsv),
                 int(CommandId::InsertColorHsl), int(CommandId::InsertColorCmyk)}) {
    registry.add(insertId, H{[activeView](int id) { insertColor(activeView(), *formatForCommand(id)); }, hasView, {}});
  }
  for (int copyId : {int(CommandId::CopyColorHtml), int(CommandId::CopyColorRgb), int(CommandId::CopyColorHsv),
                 int(CommandId::CopyColorHsl), int(CommandId::CopyColorCmyk)}) {
    // Copying does not use the view; hasView just gives these commands the same enabled state as
    // the insert ones.
    registry.add(copyId, H{[](int id) { copyColor(*formatForCommand(id)); }, hasView, {}});
  }
  registry.addNoOp(CommandId::ColorEditBox);
}

} // namespace TextToolsCommands
