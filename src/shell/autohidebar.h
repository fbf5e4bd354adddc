#pragma once
// The edge bars of auto-hidden panes. Each auto-hidden pane leaves a tab,
// CAutoHideTab, on the bar of the window edge its dock area lies on; a bar,
// CAutoHideBar, is a fixed tool bar of that edge, shown only while it holds
// a tab. Tabs are drawn by the visual manager.
//
// Made and owned by CAutoHidePanes. User-interface thread only.

#include <QAbstractButton>
#include <QTimer>
#include <QToolBar>

class QDockWidget;

class CAutoHideTab : public QAbstractButton
{
  Q_OBJECT

public:
  // How long the mouse rests on a tab before its pane slides out.
  static constexpr int DwellMs = 350;

  CAutoHideTab(QDockWidget *pane, bool vertical, QWidget *parent);
  QDockWidget *pane() const { return m_pane; }
  // Drawn hot while its pane is slid out.
  void setHot(bool hot);

  QSize sizeHint() const override;

signals:
  // The mouse rested on the tab, or left it.
  void dwelled();
  void left();

protected:
  void paintEvent(QPaintEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;

private:
  QDockWidget *m_pane;
  const bool m_vertical;
  bool m_hot = false;
  QTimer m_dwell;
};

class CAutoHideBar : public QToolBar
{
  Q_OBJECT

public:
  CAutoHideBar(Qt::ToolBarArea area, QWidget *parent);
  Qt::ToolBarArea area() const { return m_area; }

  CAutoHideTab *addPane(QDockWidget *pane);
  void removePane(QDockWidget *pane);
  CAutoHideTab *tabOf(const QDockWidget *pane) const;
  QList<CAutoHideTab *> tabs() const;
  // Shows or hides one pane's tab (a closed pane keeps its place, tabless);
  // the bar shows while any tab does.
  void setTabShown(QDockWidget *pane, bool shown);
  // Shown while any tab is (after the window's layout was restored, say).
  void followTabs();

private:

  const Qt::ToolBarArea m_area;
  QList<QPair<CAutoHideTab *, QAction *>> m_tabs;
};
