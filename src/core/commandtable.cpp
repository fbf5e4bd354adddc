#include "core/commandtable.h"

#include "core/commandids.h"

#include <QHash>

namespace CommandTable {

namespace {

using O = Owner;
using K = MenuItem::Kind;

Entry make(int id, const char *text, const char *keys, O owner, bool needsPage = false,
           const char *icon = "", const char *bundledIcon = "", bool checkable = false)
{
  Entry e;
  e.id = id;
  e.text = QString::fromUtf8(text);
  const QString k = QString::fromLatin1(keys);
  e.keys = k.isEmpty() ? QStringList() : k.split(QLatin1Char(';'));
  e.owner = owner;
  e.needsPage = needsPage;
  e.icon = QString::fromLatin1(icon);
  e.bundledIcon = QString::fromLatin1(bundledIcon);
  e.checkable = checkable;
  return e;
}

QList<Entry> buildEntries()
{
  using namespace CommandId;
  // The key of "/" is "?" with Shift on most layouts, so the block comment
  // accepts both spellings; Shift+Tab arrives as Backtab.
  return {
    // File
    make(New, "&New\tCtrl+N", "Ctrl+N", O::Application, false, "document-new", "file-plus"),
    make(NewProject, "New Project", "", O::Projects),
    make(Open, "&Open...\tCtrl+O", "Ctrl+O", O::Application, false, "document-open", "folder-open"),
    make(Close, "&Close\tCtrl+W", "Ctrl+W", O::Frame, false, "document-close", "file-x"),
    make(CloseAll, "Close All\tCtrl+Shit+W", "Ctrl+Shift+W", O::Frame, false, "window-close", "files-off"),
    make(Save, "&Save\tCtrl+S", "Ctrl+S", O::Document, true, "document-save", "device-floppy"),
    make(SaveAs, "Save &As...\tCtrl+Alt+S", "Ctrl+Alt+S", O::Document, true, "document-save-as", "file-export"),
    make(SaveCopyAs, "Save a Copy As...", "", O::View, true),
    make(ReopenWithEncoding, "Reopen with Encoding...", "", O::Document, true),
    make(SaveWithEncoding, "Save with Encoding...", "", O::Document, true),
    make(SaveAll, "Save All\tShit+Ctrl+S", "Ctrl+Shift+S", O::Frame, false, "document-save-all", "files"),
    make(Print, "&Print...\tCtrl+P", "Ctrl+P", O::View, true, "document-print", "printer"),
    make(PrintPreview, "Print Pre&view", "", O::View, true, "document-print-preview", "file-search"),
    make(PrintSetup, "P&rint Setup...", "", O::Application, false, "document-page-setup", "file-settings"),
    make(AppExit, "E&xit", "Ctrl+Shift+Q", O::Application, false, "application-exit", "logout"),
    // Edit
    make(Undo, "&Undo\tCtrl+Z", "Ctrl+Z", O::View, true, "edit-undo", "arrow-back-up"),
    make(Redo, "Redo\tCtrl+Y", "Ctrl+Y", O::View, true, "edit-redo", "arrow-forward-up"),
    make(Cut, "Cu&t\tCtrl+X", "Ctrl+X", O::View, true, "edit-cut", "scissors"),
    make(Copy, "&Copy\tCtrl+C", "Ctrl+C", O::View, true, "edit-copy", "copy"),
    make(Paste, "&Paste\tCtrl+V", "Ctrl+V", O::View, true, "edit-paste", "clipboard"),
    make(SelectAll, "Select A&ll\tCtrl+A", "Ctrl+A", O::View, true, "edit-select-all", "select-all"),
    make(Find, "&Find...\tCtrl+F", "Ctrl+F", O::View, true, "edit-find", "search"),
    make(FindPrevious, "Find Previous\tCtrl+Shift+K", "Ctrl+Shift+K", O::View),
    make(FindNext, "F&ind Next\tCtrl+K", "Ctrl+K", O::View, true, "go-down", "arrow-down"),
    make(Replace, "R&eplace\tCtrl+H", "Ctrl+H", O::View, true, "edit-find-replace", "replace"),
    make(FindInFolder, "Find in Folder…\tCtrl+Shift+F", "Ctrl+Shift+F", O::Search),
    make(GoToLine, "Go to Line...", "Ctrl+G", O::TextTools, true, "go-jump", "corner-down-right"),
    make(WordWrap, "Word Wrap", "", O::View, true, "format-justify-left", "text-wrap", true),
    make(LineEndingsLf, "LF", "", O::View, true, "", "", true),
    make(LineEndingsCrLf, "CR LF", "", O::View, true, "", "", true),
    make(ToggleComments, "Toggle Comments\tCtrl+/", "Ctrl+/", O::View, true),
    make(ToggleBlockComments, "Toggle Block Comments\tCtrl+Shift+/", "Ctrl+Shift+/;Ctrl+Shift+?;Ctrl+?", O::View, true),
    make(FoldSelection, "Fold Selection\tAlt+L", "Alt+L", O::View, true),
    make(UnfoldSelection, "Unfold Selection\tAlt+Shift+L", "Alt+Shift+L", O::View, true),
    make(FoldAll, "Fold all\tAlt+O", "Alt+O", O::View, true),
    make(UnfoldAll, "Unfold All\tAlt+Shift+O", "Alt+Shift+O", O::View, true),
    make(MakeUpperCase, "Make Upper Case\tCtrl+U", "Ctrl+U", O::View, true),
    make(MakeLowerCase, "Make Lower Case\tCtrl+Shift+U", "Ctrl+Shift+U", O::View, true),
    make(Indent, "Indent\tTab", "Ctrl+Tab", O::View, true, "format-indent-more", "indent-increase"),
    make(Outdent, "Outdent\tShift+Tab", "Shift+Backtab;Shift+Tab", O::View, true, "format-indent-less", "indent-decrease"),
    make(RemoveLeadingSpaces, "Remove Leading Spaces", "", O::TextTools, true),
    make(RemoveTrailingSpaces, "Remove Trailing Spaces", "", O::TextTools, true),
    make(RemoveLeadingTrailingSpaces, "Remove Leading and Trailing Spaces", "", O::TextTools, true),
    make(RemoveExtraSpaces, "Remove only Extra Spaces", "", O::TextTools, true),
    make(TransformToSingleLine, "Transform to a Single Line", "", O::TextTools, true),
    make(MultiLineTextInsertion, "Multi Line Text Insertion", "", O::TextTools, true),
    make(OpenInlineEditor, "Open Inline Editor", "", O::View, true),
    make(Beautify, "Beautify", "", O::View, true),
    // View
    make(ShowAllCharacters, "Show All Characters", "", O::View, true, "format-text-direction-ltr", "pilcrow", true),
    make(ShowIndentGuide, "Show Indent Guid", "", O::View, true, "format-indent-more", "border-left", true),
    make(FileBrowser, "File Browser", "", O::Frame, false, "folder", "folders"),
    make(OptionWindow, "Option Window", "", O::Frame, false, "preferences-system", "adjustments-horizontal"),
    make(OutputWindow, "Output Window", "", O::Frame, false, "utilities-terminal", "terminal-2"),
    // Run and server
    make(Run, "Run", "Ctrl+Shift+R", O::Run, true, "media-playback-start", "player-play"),
    make(Stop, "Stop", "", O::Run, false, "media-playback-stop", "player-stop"),
    make(TestOnBrowser, "Test on Browser", "Ctrl+R", O::Server, true, "web-browser", "world-www"),
    make(ServerStart, "Start", "", O::Server, true),
    make(ServerStop, "Stop", "", O::Server, true),
    make(Configure, "Configure", "", O::Run, false, "preferences-other", "settings"),
    // Screen recorder
    make(StartRecording, "Start Screen Recording", "", O::Recorder, false, "media-record", "player-record"),
    make(SendStopMessage, "Send Stop Message\tCtrl+Q", "Ctrl+Q", O::Recorder),
    // Window and help
    make(NewWindow, "New Window", "", O::Frame, false, "window-new", "app-window"),
    make(WindowsDialog, "&Windows...", "", O::Frame),
    make(NextDocument, "Next Document\tCtrl+PgDn", "Ctrl+PgDown", O::Frame),
    make(PreviousDocument, "Previous Document\tCtrl+PgUp", "Ctrl+PgUp", O::Frame),
    make(Help, "&Help", "", O::Online, false, "help-contents", "help"),
    make(About, "&About Zarnik...", "", O::Application, false, "help-about", "info-circle"),
    // Project tree's context menu 521
    make(AddItem, "Add Item", "", O::Projects),
    // Tab menu 423
    make(CloseAllButThis, "Close All But This", "", O::Frame),
    make(NewTabGroup, "New Vertical Tab Group", "", O::Frame),
    make(MoveToNextTabGroup, "Move to Next Tab Group", "", O::Frame),
    make(MoveToPreviousTabGroup, "Move to Previous Tab Group", "", O::Frame),
    // Toolbar only: the colour palette button, and its "Color Ready" menu 422
    make(ColorPicker, "Color Picker", "", O::TextTools, true, "color-picker", "color-picker"),
    make(ColorEditBox, "Edit Box", "", O::TextTools),
    make(InsertColorHtml, "HTML", "", O::TextTools, true),
    make(InsertColorRgb, "RGB", "", O::TextTools, true),
    make(InsertColorHsv, "HSV", "", O::TextTools, true),
    make(InsertColorHsl, "HSL", "", O::TextTools, true),
    make(InsertColorCmyk, "CMYK", "", O::TextTools, true),
    make(CopyColorHtml, "HTML", "", O::TextTools),
    make(CopyColorRgb, "RGB", "", O::TextTools),
    make(CopyColorHsv, "HSV", "", O::TextTools),
    make(CopyColorHsl, "HSL", "", O::TextTools),
    make(CopyColorCmyk, "CMYK", "", O::TextTools),
    // File browser: the filter bar's standard folders (462) and the tree's context menu (463)
    make(PresetNoFilter, "No Filter", "", O::FileBrowser),
    make(PresetCurrentSelection, "Current Selection", "", O::FileBrowser),
    make(PresetZarnikProjects, "Zarnik Projects", "", O::FileBrowser),
    make(PresetDesktop, "Desktop", "", O::FileBrowser),
    make(PresetDocument, "Document", "", O::FileBrowser),
    make(PresetProgramFiles, "Program Files", "", O::FileBrowser),
    make(PresetProgramFilesX86, "Program Files(86)", "", O::FileBrowser),
    make(FileBrowserOpen, "Open", "", O::FileBrowser),
    make(FileBrowserOpenWithDefault, "Open with Default Application", "", O::FileBrowser),
    make(FileBrowserNewFolder, "New Folder", "", O::FileBrowser),
    make(FileBrowserNewFile, "New File", "", O::FileBrowser),
    make(FileBrowserRename, "Rename", "", O::FileBrowser),
    make(FileBrowserDelete, "Delete", "", O::FileBrowser),
    make(FileBrowserPrint, "Print", "", O::FileBrowser),
    // Keys only
    make(NextPane, "Next Pane", "F6", O::Frame),
    make(PrevPane, "Previous Pane", "Shift+F6", O::Frame),
    make(MoveTabRight, "Move Tab Right", "Ctrl+Shift+PgDown", O::Frame),
    make(MoveTabLeft, "Move Tab Left", "Ctrl+Shift+PgUp", O::Frame),
  };
}

// Sets just the kind and the id. The label and keys stay in the table row with that id, so
// renaming a command takes one edit however many menus show it.
MenuItem cmd(int id)
{
  MenuItem m;
  m.kind = K::Command;
  m.id = id;
  return m;
}

// Has no id to look up, so code that walks a menu must test the kind before it uses the id.
MenuItem sep()
{
  MenuItem m;
  m.kind = K::Separator;
  return m;
}

// Takes the items by value and moves them in, so nested calls build a tree from the inside out and
// each submenu owns its children. The title is stored in the item itself, since a submenu has no
// table row.
MenuItem sub(const char *text, QList<MenuItem> items)
{
  MenuItem m;
  m.kind = K::Submenu;
  m.text = QString::fromUtf8(text);
  m.items = std::move(items);
  return m;
}

// Carries an id and its own text. The separate kind keeps the id out of commandsIn, which collects
// command items only; made with cmd instead, it would be listed as a command there.
MenuItem placeholder(int id, const char *text)
{
  MenuItem m;
  m.kind = K::Placeholder;
  m.id = id;
  m.text = QString::fromUtf8(text);
  return m;
}

// The "Format.." and "Advanced" submenus appear in the Edit menu and in the
// editor's context menu with the same items.
MenuItem formatMenu()
{
  using namespace CommandId;
  // Each call builds a separate tree, so changing the copy in one menu leaves the other as it was.
  return sub("Format..", {cmd(ToggleComments), cmd(ToggleBlockComments), sep(), cmd(FoldSelection),
                          cmd(UnfoldSelection), cmd(FoldAll), cmd(UnfoldAll), sep(), cmd(MakeUpperCase),
                          cmd(MakeLowerCase), sep(), cmd(Indent), cmd(Outdent)});
}

MenuItem advancedMenu()
{
  using namespace CommandId;
  return sub("Advanced", {cmd(RemoveLeadingSpaces), cmd(RemoveTrailingSpaces), cmd(RemoveLeadingTrailingSpaces),
                          cmd(RemoveExtraSpaces), cmd(TransformToSingleLine), sep(), cmd(MultiLineTextInsertion)});
}

// The File menu from Open on, shared by menus 128, 130 and 511.
QList<MenuItem> fileMenuFromOpen()
{
  using namespace CommandId;
  // Starts at Open because the callers put New and New Project in front and join the two lists
  // with +. They spell out QList<MenuItem> on the left, as a bare braced list cannot be an
  // operand.
  return {cmd(Open), cmd(Close), cmd(CloseAll), sep(), cmd(Save), cmd(SaveAs), cmd(SaveCopyAs), cmd(SaveAll), sep(),
          cmd(ReopenWithEncoding), cmd(SaveWithEncoding), sep(),
          cmd(Print), cmd(PrintPreview), cmd(PrintSetup), sep(), placeholder(RecentFileFirst, "Recent File"), sep(),
          cmd(AppExit)};
}

// Menu 511, while the project window is active.
QList<MenuItem> projectMenu()
{
  using namespace CommandId;
  // Differs from the main menu in having no Edit or Run menu, no Help command beside About, and no
  // File Browser under Other Windows. An item added to mainMenu does not show up here unless it
  // goes in through fileMenuFromOpen.
  return {
    sub("&File", QList<MenuItem>{cmd(New), cmd(NewProject)} + fileMenuFromOpen()),
    sub("&View", {sep(), cmd(ShowAllCharacters), cmd(ShowIndentGuide),
                  sub("Other Windows", {cmd(OutputWindow), cmd(OptionWindow)})}),
    sub("&Window", {cmd(NewWindow), sep(), cmd(WindowsDialog)}),
    sub("&Help", {cmd(About)}),
  };
}

QList<MenuItem> mainMenu(bool withDocument)
{
  using namespace CommandId;
  // The recorder's two items: without them nothing could start a recording.
  QList<MenuItem> run{cmd(Run), cmd(Stop), sep(), cmd(TestOnBrowser), sub("Server", {cmd(ServerStart), cmd(ServerStop)}),
                      sep(), cmd(StartRecording), cmd(SendStopMessage)};
  if (withDocument)
    run << sep() << cmd(Configure);
  QList<MenuItem> help;
  if (withDocument)
    help << cmd(Help);
  help << cmd(About);
  // New Project is offered here too: otherwise only the project window's
  // own menu has it, and no first project could be opened.
  return {
    sub("&File", QList<MenuItem>{cmd(New), cmd(NewProject)} + fileMenuFromOpen()),
    sub("&Edit", {cmd(Undo), cmd(Redo), sep(), cmd(Cut), cmd(Copy), cmd(Paste), cmd(SelectAll), sep(), cmd(Find),
                  cmd(FindPrevious), cmd(FindNext), cmd(Replace), cmd(FindInFolder), cmd(GoToLine), sep(),
                  cmd(WordWrap), sub("Line Endings", {cmd(LineEndingsLf), cmd(LineEndingsCrLf)}), sep(), formatMenu(),
                  advancedMenu(), cmd(OpenInlineEditor)}),
    sub("&View", {sep(), cmd(ShowAllCharacters), cmd(ShowIndentGuide),
                  sub("Other Windows", {cmd(FileBrowser), cmd(OptionWindow), cmd(OutputWindow)})}),
    sub("Run", run),
    sub("Window", {cmd(NewWindow), sep(), cmd(NextDocument), cmd(PreviousDocument), sep(), cmd(WindowsDialog)}),
    sub("&Help", help),
  };
}

// Walks the tree depth first and appends command ids in display order. Separators and placeholders
// add nothing, and a submenu adds only what is inside it. Ids already in the list are kept and
// repeats are not removed; `ids` must not be null.
void collect(const QList<MenuItem> &items, QList<int> *ids)
{
  for (const MenuItem &item : items) {
    if (item.kind == K::Command)
      ids->append(item.id);
    else if (item.kind == K::Submenu)
      collect(item.items, ids);
  }
}

} // namespace

const QList<Entry> &entries()
{
  // Built on the first call and constant from then on. References to the list and pointers to its
  // entries therefore stay valid until the statics are destroyed at program exit.
  static const QList<Entry> all = buildEntries();
  return all;
}

// Gives a pointer into the shared list, which the caller must not delete, or null when no row has
// the id, as for RecentFileFirst or the toolbar's 0.
const Entry *find(int id)
{
  // Maps each id to its position in the list, worked out once so that later lookups need no scan.
  // Calling entries() here makes sure that the list exists first.
  static const QHash<int, qsizetype> index = [] {
    QHash<int, qsizetype> map;
    // Ids need to be unique: insert replaces an earlier value, so of two rows with the same id
    // only the later could be found.
    for (qsizetype i = 0; i < entries().size(); ++i)
      map.insert(entries().at(i).id, i);
    return map;
  }();
  const auto it = index.constFind(id);
  return it == index.constEnd() ? nullptr : &entries().at(*it);
}

QList<MenuItem> menu(int menuId)
{
  using namespace CommandId;
  switch (menuId) {
  case MenuId::MainNoDocument:
    return mainMenu(false);
  case MenuId::MainDocument:
    return mainMenu(true);
  case MenuId::Projects:
    return projectMenu();
  case MenuId::ProjectSourceContext:
    return {sub("Project Source Files", {cmd(AddItem)})};
  case MenuId::TabContext:
    return {sub("Tab Close Method", {cmd(Close), cmd(CloseAll), cmd(CloseAllButThis), sep(), cmd(NewTabGroup),
                                     cmd(MoveToNextTabGroup), cmd(MoveToPreviousTabGroup)})};
  case MenuId::ColorReady:
    return {sub("Color Ready",
                {sub("Insert As..", {cmd(InsertColorHtml), cmd(InsertColorRgb), cmd(InsertColorHsv),
                                     cmd(InsertColorHsl), cmd(InsertColorCmyk)}),
                 sub("Copy As..", {cmd(CopyColorHtml), cmd(CopyColorRgb), cmd(CopyColorHsv), cmd(CopyColorHsl),
                                   cmd(CopyColorCmyk)})})};
  case MenuId::FileBrowserFilter:
    return {sub("Select Filter", {cmd(PresetNoFilter), cmd(PresetCurrentSelection), cmd(PresetZarnikProjects),
                                  cmd(PresetDesktop), cmd(PresetDocument), cmd(PresetProgramFiles),
                                  cmd(PresetProgramFilesX86)})};
  case MenuId::FileBrowserContext:
    return {sub("File Browser Ctx", {cmd(FileBrowserOpen), cmd(FileBrowserOpenWithDefault), sep(),
                                     cmd(FileBrowserNewFolder), cmd(FileBrowserNewFile), cmd(FileBrowserRename),
                                     cmd(FileBrowserDelete), sep(), cmd(FileBrowserPrint)})};
  case MenuId::EditorContext:
    return {sub("Code Editor Context Menu",
                {cmd(Cut), cmd(Copy), cmd(Paste), cmd(SelectAll), sep(), formatMenu(), advancedMenu(), sep(),
                 cmd(OpenInlineEditor), sep(), cmd(Beautify)})};
  default:
    return {};
  }
}

// A flat list of ids from left to right, where 0 stands for a gap between groups. No command has
// the id 0, so a reader must check for it before looking up an entry.
QList<int> toolbar()
{
  using namespace CommandId;
  return {New, Open, Save, SaveAll, Close, CloseAll, Print, 0, SelectAll, Cut, Copy, Paste, Undo, Redo, 0,
          Find, Replace, FindNext, 0, WordWrap, ShowAllCharacters, ShowIndentGuide, 0, OptionWindow, ColorPicker};
}

// Reads the ids from a freshly built tree, submenus included. For TabContext the result is 57602,
// 32810, 32942: Close, CloseAll and CloseAllButThis, without the submenu that holds them.
QList<int> commandsIn(int menuId)
{
  QList<int> ids;
  collect(menu(menuId), &ids);
  return ids;
}

} // namespace CommandTable
