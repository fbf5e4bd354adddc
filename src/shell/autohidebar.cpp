/*
 * Shows a strip of tabs standing for dock panes and signals when the pointer rests on a tab or
 * leaves it. The bar keeps each tab with the action addWidget returned, and shows, hides or
 * removes the tab through that action. Such changes end in followTabs, which hides the bar once no
 * tab is shown.
 */
#include "shell/autohidebar.h"

#include "ui/visualmanagerex.h"

#include <QAction>
#include <QDockWidget>
#include <QPainter>

namespace {
constexpr int TabPadding = 12; // along the text, on each end
constexpr int TabThickness = 8; // across the text, both sides together
} // namespace

CAutoHideTab::CAutoHideTab(QDockWidget *pane, bool vertical, QWidget *parent)
  : QAbstractButton(parent), m_pane(pane), m_vertical(vertical)
{
  setObjectName(QStringLiteral("AutoHideTab"));
  setText(pane->windowTitle());
  setToolTip(pane->windowTitle());
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  m_dwell.setSingleShot(true);
  m_dwell.setInterval(DwellMs);
  connect(&m_dwell, &QTimer::timeout, this, &CAutoHideTab::dwelled);
  // The size hint depends on the title's width, so the layout must be told of a new title.
  connect(pane, &QWidget::windowTitleChanged, this, [this](const QString &title) {
    setText(title);
    setToolTip(title);
    updateGeometry();
  });
}

void CAutoHideTab::setHot(bool hot)
{
  if (m_hot == hot)
    return;
  m_hot = hot;
  update();
}

QSize CAutoHideTab::sizeHint() const
{
  // Text 60 wide in a font 16 high gives 84 along and 24 across, so 24 x 84 on a vertical bar.
  const int along = fontMetrics().horizontalAdvance(text()) + 2 * TabPadding;
  const int across = fontMetrics().height() + TabThickness;
  return m_vertical ? QSize(across, along) : QSize(along, across);
}

void CAutoHideTab::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  CVisualManagerEx::drawAutoHideButton(&painter, rect(), text(), m_vertical, m_hot || underMouse());
}

void CAutoHideTab::enterEvent(QEnterEvent *event)
{
  QAbstractButton::enterEvent(event);
  update();
  m_dwell.start();
}

void CAutoHideTab::leaveEvent(QEvent *event)
{
  QAbstractButton::leaveEvent(event);
  update();
  // A pointer that leaves before DwellMs has passed causes no dwelled signal.
  m_dwell.stop();
  emit left();
}

CAutoHideBar::CAutoHideBar(Qt::ToolBarArea area, QWidget *parent) : QToolBar(parent), m_area(area)
{
  setObjectName(QStringLiteral("AutoHideBar%1").arg(int(area)));
  setMovable(false);
  setFloatable(false);
  setAllowedAreas(area);
  setContextMenuPolicy(Qt::PreventContextMenu);
  // Not a tool bar the user turns on or off: it follows its tabs.
  toggleViewAction()->setVisible(false);
  hide();
}

CAutoHideTab *CAutoHideBar::addPane(QDockWidget *pane)
{
  if (CAutoHideTab *tab = tabOf(pane))
    return tab;
  const bool vertical = m_area == Qt::LeftToolBarArea || m_area == Qt::RightToolBarArea;
  auto *tab = new CAutoHideTab(pane, vertical, this);
  m_tabs.append({tab, addWidget(tab)});
  followTabs();
  return tab;
}

void CAutoHideBar::removePane(QDockWidget *pane)
{
  for (qsizetype i = 0; i < m_tabs.size(); ++i) {
    if (m_tabs.at(i).first->pane() != pane)
      continue;
    removeAction(m_tabs.at(i).second);
    // Deletion is deferred so that a call made from one of the tab's own signals can return
    // through it.
    m_tabs.at(i).first->deleteLater();
    m_tabs.removeAt(i);
    break;
  }
  followTabs();
}

CAutoHideTab *CAutoHideBar::tabOf(const QDockWidget *pane) const
{
  for (const auto &entry : m_tabs) {
    if (entry.first->pane() == pane)
      return entry.first;
  }
  return nullptr;
}

QList<CAutoHideTab *> CAutoHideBar::tabs() const
{
  QList<CAutoHideTab *> list;
  for (const auto &entry : m_tabs)
    list.append(entry.first);
  return list;
}

void CAutoHideBar::setTabShown(QDockWidget *pane, bool shown)
{
  for (const auto &entry : m_tabs) {
    if (entry.first->pane() == pane)
      entry.second->setVisible(shown);
  }
  followTabs();
}

void CAutoHideBar::followTabs()
{
  // Asks the actions, not the tabs: a widget in a hidden bar counts as invisible, so a hidden bar
  // would never show again.
  const bool any = std::any_of(m_tabs.begin(), m_tabs.end(), [](const auto &entry) { return entry.second->isVisible(); });
  setVisible(any);
}
