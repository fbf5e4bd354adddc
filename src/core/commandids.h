#pragma once
// Command identities, declared once and used by menus, accelerators, toolbars,
// context menus, routing and tests alike. The numbers are the program's
// resource numbers; other parts of the program may rely on them.

namespace CommandId {
enum : int {
  // File
  New = 57600,
  Open = 57601,
  Close = 57602,
  Save = 57603,
  SaveAs = 57604,
  PrintSetup = 57606,
  Print = 57607,
  PrintPreview = 57609,
  SaveCopyAs = 57611,
  ReopenWithEncoding = 33340,
  SaveWithEncoding = 33341,
  SaveAll = 32809,
  CloseAll = 32810,
  CloseAllButThis = 32942,
  // Tab menu 423: document tab groups side by side
  NewTabGroup = 33350,
  MoveToNextTabGroup = 33351,
  MoveToPreviousTabGroup = 33352,
  // Window menu and keys: the tabs of the active group
  NextDocument = 33356,
  PreviousDocument = 33357,
  MoveTabRight = 33358,
  MoveTabLeft = 33359,
  NewWindow = 57648,
  About = 57664,
  AppExit = 57665,
  RecentFileFirst = 57616, // ten entries
  RecentFileLast = 57631,
  NextPane = 57680,
  PrevPane = 57681,
  WindowsDialog = 131,

  // Edit
  Clear = 57632,
  Copy = 57634,
  Cut = 57635,
  Find = 57636,
  Paste = 57637,
  FindNext = 57640,
  Replace = 57641,
  SelectAll = 57642,
  Undo = 57643,
  Redo = 57644,
  FindPrevious = 32922,
  FindInFolder = 33360,
  GoToLine = 32970,
  WordWrap = 32825,
  LineEndingsLf = 33364,   // Edit > Line Endings
  LineEndingsCrLf = 33365,
  ShowAllCharacters = 32823,
  ShowIndentGuide = 32824,
  ToggleComments = 32877,
  ToggleBlockComments = 32879,
  FoldSelection = 32878,
  UnfoldSelection = 32874,
  FoldAll = 32875,
  UnfoldAll = 32876,
  MakeUpperCase = 32880,
  MakeLowerCase = 32881,
  Indent = 32882,
  Outdent = 32883,
  RemoveLeadingSpaces = 32955,
  RemoveTrailingSpaces = 32956,
  RemoveLeadingTrailingSpaces = 32957,
  RemoveExtraSpaces = 32958,
  TransformToSingleLine = 32959,
  MultiLineTextInsertion = 32967,
  OpenInlineEditor = 33311,
  Beautify = 33320,
  ColorPicker = 32912,
  ColorEditBox = 32914,
  // "Color Ready" menu: one command per notation, in the order of
  // ColorFormat (HTML, RGB, HSV, HSL, CMYK).
  CopyColorHtml = 32999,
  CopyColorRgb = 33300,
  CopyColorHsv = 33301,
  CopyColorHsl = 33302,
  CopyColorCmyk = 33303,
  InsertColorHtml = 33323,
  InsertColorRgb = 33324,
  InsertColorHsv = 33325,
  InsertColorHsl = 33326,
  InsertColorCmyk = 33327,

  // Sent by the main frame to every editor when a setting changed.
  ApplySettings = 32949,

  // Run and server
  Run = 32885,
  Stop = 32993,
  TestOnBrowser = 33305,
  ServerStart = 33307,
  ServerStop = 33308,

  // Panes and windows
  OptionWindow = 32870,
  OutputWindow = 32899,
  HidePane = 32887,
  FileBrowser = 33312,
  NewProject = 33309,
  AddItem = 33310,
  StartRecording = 33313,
  SendStopMessage = 33314,
  Help = 33321,
  Configure = 33328,
  CaretPane = 32815,
  ZoomSlider = 32817,
  ZoomText = 32818,

  // Tutorials browser
  BrowserBack = 33329,
  BrowserForward = 33330,
  BrowserRefresh = 33332,
  BrowserStartPage = 33333,

  // File browser filter bar's "Display Path.." menu (462): standard folders
  PresetNoFilter = 32976,
  PresetDesktop = 32977,
  PresetDocument = 32978,
  PresetProgramFiles = 32979,
  PresetProgramFilesX86 = 32980,
  PresetZarnikProjects = 32981,
  PresetCurrentSelection = 32982,
  FilterPresetFirst = PresetNoFilter,
  FilterPresetLast = PresetCurrentSelection,

  // File browser context menu (463)
  FileBrowserOpen = 32984,
  FileBrowserOpenWithDefault = 32985,
  FileBrowserNewFolder = 32986,
  FileBrowserPrint = 32987,
  FileBrowserNewFile = 32989,
  FileBrowserRename = 32990,
  FileBrowserDelete = 32991,
  FileBrowserCommandFirst = FileBrowserOpen,
  FileBrowserCommandLast = FileBrowserDelete,
  // Placeholder item replaced by the list of extensions
  ExtensionList = 32998,

  // Commands of loaded extensions
  PluginFirst = 31744,
  PluginLast = 32767,
};
} // namespace CommandId

// Menu and table identities.
namespace MenuId {
enum : int {
  MainNoDocument = 128,
  MainDocument = 130,
  EditorContext = 32950,
  OutputContext = 384,
  ColorMenu = 411,
  ColorReady = 422,
  TabContext = 423,
  FileBrowserFilter = 462,
  FileBrowserContext = 463,
  Projects = 511,
  ProjectSourceContext = 521,
  Accelerators = 128,
  Toolbar = 336,
};
}
