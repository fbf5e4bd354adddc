#pragma once
// CAutoHidePanes: panes that auto-hide. Each pane given to it gets a caption
// with a pin. Unpinned, a pane leaves the window's layout for a tab on the
// bar of its edge (CAutoHideBar); clicking the tab, or resting the mouse on
// it, slides the pane out over the documents (CAutoHidePanel), and it slides
// back once the focus leaves it (or, when the mouse brought it, once the
// mouse has left it and the focus is elsewhere). Pinning puts the pane back
// in its place in the layout.
//
// While a pane auto-hides its dock widget is hidden; its content lives in
// the panel while it is out, in the dock widget otherwise. The state (which
// panes auto-hide, and the size each slides out to) goes with the window
// layout: state() and restoreState().
//
// Owned by the main window it serves (its parent). User-interface thread only.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class CAutoHideBar;
class CAutoHidePanel;
class CAutoHideTab;
class CPaneTitleBar;
class QDockWidget;
class QMainWindow;

class CAutoHidePanes : public QObject
{
  Q_OBJECT

public:
  // How long the mouse may be away before a pane it brought out slides back.
  static constexpr int LeaveMs = 600;

  explicit CAutoHidePanes(QMainWindow *window);
  ~CAutoHidePanes() override;

  // `dock`, a dock widget of the window with an object name, gets the
  // caption with the pin.
  void addPane(QDockWidget *dock);

  bool isAutoHidden(const QDockWidget *dock) const;
  // On: the pane collapses to a tab on its edge (not for a floating pane).
  // Off: it is pinned back in its place and shown.
  void setAutoHide(QDockWidget *dock, bool on);
  void toggleAutoHide(QDockWidget *dock);
  // Shows the pane: a pinned one is shown and raised, an auto-hidden one
  // slides out; with `activate` it takes the keyboard focus.
  void showPane(QDockWidget *dock, bool activate);
  // Hidden, or auto-hidden and closed from its panel.
  bool isClosed(const QDockWidget *dock) const;

  // The pane slid out now, or nullptr.
  QDockWidget *slidOut() const;
  // Slides the pane that is out back to its tab.
  void slideIn();
  // The pane out was brought by the mouse, which has left it: it slides
  // back in a moment unless the mouse or the keyboard comes to it.
  bool slidesBackSoon() const { return m_leaveTimer.isActive(); }

  // The panes that auto-hide, each as "<objectName>=<size>".
  QStringList state() const;
  // Auto-hides the panes `state` names and pins the others (names of no
  // pane are skipped).
  void restoreState(const QStringList &state);

  CAutoHideBar *bar(Qt::DockWidgetArea edge) const;
  CAutoHideTab *tabOf(const QDockWidget *dock) const;
  CAutoHidePanel *panel() const { return m_panel; }
  CPaneTitleBar *captionOf(const QDockWidget *dock) const;

signals:
  // The pane slid back; `hadFocus`: the keyboard focus was inside it.
  void slidIn(bool hadFocus);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  struct Hidden
  {
    Qt::DockWidgetArea edge = Qt::BottomDockWidgetArea;
    int size = 0;       // across the edge: width for a side, height for top or bottom
    bool closed = false; // closed from its panel: no tab until shown again
  };
  void slideOut(QDockWidget *dock, bool activate);
  QRect panelTarget(const Hidden &hidden) const;
  void onFocusChanged(QWidget *old, QWidget *now);
  void onTabClicked(QDockWidget *dock);
  void onMouseAway();
  void closeSlidOut();

  QMainWindow *m_window;
  QList<QPointer<QDockWidget>> m_panes;
  QHash<const QDockWidget *, CPaneTitleBar *> m_captions;
  QHash<const QDockWidget *, Hidden> m_hidden;
  QHash<int, CAutoHideBar *> m_bars; // by Qt::DockWidgetArea
  CAutoHidePanel *m_panel;
  bool m_broughtByMouse = false;
  QTimer m_leaveTimer;
};
