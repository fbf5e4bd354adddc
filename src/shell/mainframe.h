#pragma once
// CMainFrame: the application's single top-level window. Owns the menu bar
// (menu 128 while no document is active, menu 130 while a source document
// is, menu 511 while the project window is), the accelerators of table 128 (as window actions, so that they win
// over the editor page), the toolbar, the status bar with the caret pane and
// the zoom controls, the tabbed document windows and the three panes:
// "Options" (right), "Output Window" (bottom), "File Browser" (left).
//
// Menus, toolbar and keys are built from the command table; every command
// runs through the command registry, where each subsystem (the frame among
// them) registers the commands it serves. A command nobody serves shows
// disabled, and so does one that needs the page while the active editor has
// none. States are refreshed when a menu opens, when the active tab changes
// and every 500 ms, together with the caret pane.
//
// Owned by the application object, which hands it to those that need it;
// user-interface thread only.

#include "editor/editorstate.h"
#include "shell/closeapproval.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>

class CommandRegistry;
class CAutoHidePanes;
class CChildFrame;
class CCodeEditor;
class CFileBrowserDockPane;
class CFindAll;
class CDocManagerEx;
class CZarnikEditView;
class CZoomSlider;
class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;
namespace CommandTable {
struct MenuItem;
}

class CMainFrame : public QMainWindow
{
  Q_OBJECT

public:
  // The name another instance and the tests find the window by.
  static constexpr const char *WindowClassName = "ZarnikWindowClass";
  static constexpr const char *AppTitle = "Zarnik";

  // Registers the frame's own commands with `commands`; the find results
  // tab and the status bar's search progress show `search` (nullptr: none).
  // Both must outlive the frame.
  CMainFrame(CDocManagerEx *docManager, CommandRegistry *commands, CFindAll *search, QWidget *parent = nullptr);
  ~CMainFrame() override;

  // --- Documents ------------------------------------------------------
  // Documents are tabs of tab groups that stand side by side; one group is
  // the active one (the group of the tab last activated or focused). New
  // tabs go to the active group; a group left without tabs goes away unless
  // it is the only one.
  //
  // Shows `frame` as a new tab of the active group and activates it (the
  // document manager's host).
  void AddChildFrame(CChildFrame *frame);
  // Brings the tab holding `window` (a child frame or anything inside one) forward.
  void ActivateFrameOf(QWidget *window);
  CChildFrame *activeChildFrame() const;
  QList<CChildFrame *> childFrames() const;
  // The active tab's view when it is a CZarnikEditView, else nullptr.
  CZarnikEditView *GetActiveEditorView() const;
  // Closes every tab of the active group (keepActive: every one but the
  // active tab), last first, each through its document's usual close and
  // save question. Other groups are not touched.
  void CloseTabsOfActiveGroup(bool keepActive);
  // The tab groups from left to right; there is always at least one.
  QList<QTabWidget *> tabGroups() const;
  QTabWidget *activeTabGroup() const { return m_activeGroup; }
  // The group holding `frame`, or nullptr.
  QTabWidget *tabGroupOf(const CChildFrame *frame) const;
  // Moves the active tab into a new group right of its own (New Vertical Tab
  // Group); nothing when it is the only tab of its group.
  void MoveActiveTabToNewGroup();
  // Moves the active tab to the group right (+1) or left (-1) of its own;
  // nothing when there is none.
  void MoveActiveTabToGroup(int step);
  // Sends command 32949 to the first view of every source document.
  void NotifyViewsOptionsChanged();

  // --- Commands -------------------------------------------------------
  // The action of a command (menus, toolbar and accelerators share it), or nullptr.
  QAction *commandAction(int id) const;
  // Runs a command through the registry. True when it ran.
  bool OnCommand(int id);
  // Whether the command is enabled now (no cached state).
  bool isCommandEnabled(int id) const;
  // Refreshes enabled/checked state of the given actions (all when empty).
  void UpdateCommandStates(const QList<QAction *> &actions = {});
  CommandRegistry *commands() const { return m_commands; }
  // Menu 32950 for an editor page, made of the frame's own actions so that
  // its items share their states and keys. Owned by `parent`.
  QMenu *createEditorContextMenu(QWidget *parent);

  // The menus in use: 128 without an active document, else the active
  // document's template's (130 for source documents, 511 for the project).
  int currentMenuId() const { return m_currentMenu; }
  // The top-level popup menus of menu `menuId` (128, 130 or 511), in order.
  QList<QMenu *> menus(int menuId) const;
  QMenu *tabContextMenu() const { return m_tabMenu; }
  // The active tab group.
  QTabWidget *tabWidget() const { return m_activeGroup; }
  // The width of the dark band around the client area, in pixels.
  static constexpr int BorderBand = 7;

  // --- Panes and status bar --------------------------------------------
  QDockWidget *optionsPane() const { return m_optionsPane; }
  QDockWidget *outputPane() const { return m_outputPane; }
  CFileBrowserDockPane *fileBrowserPane() const { return m_fileBrowserPane; }
  // The three panes can auto-hide: each caption has the pin.
  CAutoHidePanes *autoHidePanes() const { return m_autoHide; }
  // Shows a pane: a pinned one in its place, an auto-hidden one slid out;
  // with `activate` it takes the keyboard focus.
  void ShowPane(QDockWidget *pane, bool activate);
  QLabel *caretPane() const { return m_caretPane; }
  // The encoding of the active document's file ("UTF-8", "Windows-1252").
  QLabel *encodingPane() const { return m_encodingPane; }
  // How the active document's lines end ("LF", "CRLF", "CR").
  QLabel *lineEndPane() const { return m_lineEndPane; }
  QLabel *longLinePane() const { return m_longLinePane; }
  QLabel *zoomTextPane() const { return m_zoomText; }
  CZoomSlider *zoomSlider() const { return m_zoomSlider; }

  // The status timer's step (also run by tests): the caret pane, zoom and
  // command states from the active editor's last told state.
  void OnStatusTimer();
  // The caret pane's text for `editor`: its caret, or "Not responding".
  static QString caretText(const CZarnikEditView *view);
  // Zoom slider moved to `percent`: pane text and the active editor's zoom.
  void OnZoomSliderMoved(int percent);
  // The zoom text pane's enabling pass: the slider follows the active editor (at most 200).
  void UpdateZoomFromActiveView();

  // --- Layout ---------------------------------------------------------
  // Geometry, dock and toolbar state, the panes that auto-hide and the open
  // documents (paths, the tab group of each, the active one) in the
  // profile's "Workspace" section.
  void SaveWindowLayout() const;
  // Restores geometry and pane layout, then, with `documents`, reopens the
  // saved documents that still exist. True when at least one document came
  // back.
  bool RestoreWindowLayout(bool documents = true);
  static constexpr const char *WorkspaceSection = "Workspace";

  // Opens a file handed over by another instance (and brings the window forward).
  void OnOpenFromOtherInstance(const QString &path);

  // --- Focus ----------------------------------------------------------
  // Gives the keyboard focus to the active document's editor page, now or,
  // while the window is inactive, when it becomes active.
  void FocusActiveView();
  // The widget that gets the focus back when the window is re-activated.
  QWidget *lastFocusWidget() const { return m_lastFocus; }

signals:
  // The active tab changed (or the last one closed).
  void activeViewChanged();

protected:
  void changeEvent(QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;

private:
  void createActions();
  void createMenus();
  void createToolBar();
  void createStatusBar();
  void createPanes();
  void switchMenus();
  void refreshEditorState();
  void followEditorState(CZarnikEditView *view);
  void onCurrentTabChanged();
  void onTabContextMenu(QTabWidget *group, const QPoint &pos);
  void refreshTabs();
  QTabWidget *createTabGroup(int position);
  void setActiveGroup(QTabWidget *group);
  void removeTabGroupIfEmpty(QTabWidget *group);
  void moveFrameToGroup(CChildFrame *frame, QTabWidget *group);
  void onFocusChanged(QWidget *old, QWidget *now);
  QString tabTextOf(CChildFrame *frame) const;
  QMenu *buildPopup(const CommandTable::MenuItem &item);
  QAction *recentPlaceholder(QMenu *fileMenu) const;
  void populateRecentFiles(QMenu *fileMenu);
  void registerFrameCommands();
  void showWindowsDialog();
  bool activeEditorTakesCommands() const;
  void onRecentFile(int index);

  CDocManagerEx *m_docManager;
  CommandRegistry *m_commands;
  CFindAll *m_search;
  QSplitter *m_groups = nullptr;
  QPointer<QTabWidget> m_activeGroup;
  bool m_movingTab = false;
  QHash<int, QAction *> m_actions;
  QHash<int, QList<QMenu *>> m_menus; // 128, 130, 511
  QList<QAction *> m_recentActions;
  QMenu *m_tabMenu = nullptr;
  int m_currentMenu = 0;
  QToolBar *m_toolBar = nullptr;
  QLabel *m_caretPane = nullptr;
  QLabel *m_encodingPane = nullptr;
  QLabel *m_lineEndPane = nullptr;
  QLabel *m_longLinePane = nullptr;
  QLabel *m_zoomText = nullptr;
  CZoomSlider *m_zoomSlider = nullptr;
  QDockWidget *m_optionsPane = nullptr;
  QDockWidget *m_outputPane = nullptr;
  CFileBrowserDockPane *m_fileBrowserPane = nullptr;
  CAutoHidePanes *m_autoHide = nullptr;
  QTimer *m_statusTimer = nullptr;
  bool m_closing = false;
  CCloseApproval m_closeApproval;
  // The last widget of this window that had the focus.
  QPointer<QWidget> m_lastFocus;
  // The active frame the last time the active tab was looked at.
  QPointer<CChildFrame> m_shownFrame;
  // The active editor, and its state, when the command states were last
  // brought up to date.
  QPointer<CCodeEditor> m_refreshedEditor;
  EditorState m_refreshedState;
};
