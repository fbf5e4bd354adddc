#pragma once
// COutputWnd: the "Output Window" docking pane at the bottom of the main
// frame. A tab strip with tabs at the bottom holds the console ("Console",
// tab 0) and the find results page ("Find Results", tab 1); a small context
// menu (menu 384: Copy, Clear, Hide) acts on whichever tab is active.
//
// Created and owned by the main frame, which docks it at the bottom; lives
// on the user-interface thread as long as the frame.

#include <QDockWidget>

class CAutoHidePanes;
class QMenu;
class QTabWidget;
class CFindResultWnd;
class CMessageWnd;

class COutputWnd : public QDockWidget
{
  Q_OBJECT

public:
  static constexpr int ControlId = 438;
  enum Tab : int { ConsoleTab = 0, FindResultsTab = 1 };

  explicit COutputWnd(QWidget *parent = nullptr);
  ~COutputWnd() override;

  CMessageWnd *console() const { return m_console; }
  CFindResultWnd *findResults() const { return m_findResults; }
  QTabWidget *tabs() const { return m_tabs; }

  void setActiveTab(int index);
  int activeTab() const;

  // Shows the pane, brings it forward and, when it auto-hides (Hide), pins
  // it open again.
  void showPane();
  // Where Hide sends the pane (without one, Hide closes it).
  void setAutoHidePanes(CAutoHidePanes *panes) { m_autoHide = panes; }

  // The pane commands (Copy 57634, Clear 57632, Hide 32887) on the active tab.
  // Returns false for other ids.
  bool executeCommand(int commandId);

  // Menu 384; each action carries its command id in data().
  QMenu *contextMenu() const { return m_menu; }
  void showContextMenu(const QPoint &globalPos);

protected:
  void contextMenuEvent(QContextMenuEvent *event) override;

private:
  QTabWidget *m_tabs = nullptr;
  CMessageWnd *m_console = nullptr;
  CFindResultWnd *m_findResults = nullptr;
  QMenu *m_menu = nullptr;
  CAutoHidePanes *m_autoHide = nullptr;
};
