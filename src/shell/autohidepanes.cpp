#include "shell/autohidepanes.h"

#include "shell/autohidebar.h"
#include "shell/autohidepanel.h"
#include "ui/panetitlebar.h"

#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>

namespace {

constexpr int MinimumSlideSize = 120;

Qt::ToolBarArea barAreaOf(Qt::DockWidgetArea edge)
{
  switch (edge) {
  case Qt::LeftDockWidgetArea:
    return Qt::LeftToolBarArea;
  case Qt::RightDockWidgetArea:
    return Qt::RightToolBarArea;
  case Qt::TopDockWidgetArea:
    return Qt::TopToolBarArea;
  default:
    return Qt::BottomToolBarArea;
  }
}

bool isSide(Qt::DockWidgetArea edge)
{
  return edge == Qt::LeftDockWidgetArea || edge == Qt::RightDockWidgetArea;
}

// Where typing should go in `content`: the widget inside it that last had
// the focus, else its first that takes a click.
QWidget *focusTarget(QWidget *content)
{
  QWidget *last = content->focusWidget();
  if (last && content->isAncestorOf(last) && last->isVisible())
    return last;
  for (QWidget *w = content->nextInFocusChain(); w && w != content; w = w->nextInFocusChain()) {
    if (content->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus))
      return w;
  }
  return content;
}

} // namespace

CAutoHidePanes::CAutoHidePanes(QMainWindow *window) : QObject(window), m_window(window)
{
  setObjectName(QStringLiteral("AutoHidePanes"));
  for (Qt::DockWidgetArea edge :
       {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea, Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea}) {
    auto *bar = new CAutoHideBar(barAreaOf(edge), window);
    window->addToolBar(barAreaOf(edge), bar);
    bar->hide();
    m_bars.insert(int(edge), bar);
  }
  m_panel = new CAutoHidePanel(window);
  connect(m_panel, &CAutoHidePanel::pinClicked, this, [this] {
    if (QDockWidget *dock = m_panel->pane())
      setAutoHide(dock, false);
  });
  connect(m_panel, &CAutoHidePanel::closeClicked, this, &CAutoHidePanes::closeSlidOut);
  connect(m_panel, &CAutoHidePanel::mouseLeft, this, [this] {
    if (m_broughtByMouse)
      m_leaveTimer.start();
  });
  m_leaveTimer.setSingleShot(true);
  m_leaveTimer.setInterval(LeaveMs);
  connect(&m_leaveTimer, &QTimer::timeout, this, &CAutoHidePanes::onMouseAway);
  connect(qApp, &QApplication::focusChanged, this, &CAutoHidePanes::onFocusChanged);
  window->installEventFilter(this);
}

CAutoHidePanes::~CAutoHidePanes()
{
  // The content of a pane that is out goes back to its dock widget.
  slideIn();
}

void CAutoHidePanes::addPane(QDockWidget *dock)
{
  if (!dock || m_panes.contains(dock))
    return;
  m_panes.append(dock);
  auto *caption = new CPaneTitleBar(dock, dock);
  const auto showButtons = [caption, dock] {
    const QDockWidget::DockWidgetFeatures features = dock->features();
    // A floating pane has no edge to go to.
    caption->setButtonsShown(!dock->isFloating(), features.testFlag(QDockWidget::DockWidgetFloatable),
                             features.testFlag(QDockWidget::DockWidgetClosable));
  };
  showButtons();
  dock->setTitleBarWidget(caption);
  m_captions.insert(dock, caption);
  connect(caption, &CPaneTitleBar::pinClicked, this, [this, dock] { setAutoHide(dock, true); });
  connect(caption, &CPaneTitleBar::floatClicked, dock, [dock] { dock->setFloating(!dock->isFloating()); });
  connect(caption, &CPaneTitleBar::closeClicked, dock, &QWidget::close);
  connect(dock, &QDockWidget::topLevelChanged, caption, showButtons);
  connect(dock, &QDockWidget::featuresChanged, caption, showButtons);
}

bool CAutoHidePanes::isAutoHidden(const QDockWidget *dock) const
{
  return m_hidden.contains(dock);
}

void CAutoHidePanes::setAutoHide(QDockWidget *dock, bool on)
{
  if (!dock || !m_panes.contains(dock) || on == isAutoHidden(dock))
    return;
  CAutoHideBar *edgeBar = nullptr;
  if (on) {
    if (dock->isFloating())
      return;
    Hidden hidden;
    hidden.edge = m_window->dockWidgetArea(dock);
    if (hidden.edge == Qt::NoDockWidgetArea)
      hidden.edge = Qt::BottomDockWidgetArea;
    const QSize size = dock->isVisible() ? dock->size() : dock->sizeHint();
    hidden.size = isSide(hidden.edge) ? size.width() : size.height();
    m_hidden.insert(dock, hidden);
    edgeBar = bar(hidden.edge);
    CAutoHideTab *tab = edgeBar->addPane(dock);
    connect(tab, &QAbstractButton::clicked, this, [this, dock] { onTabClicked(dock); });
    connect(tab, &CAutoHideTab::dwelled, this, [this, dock] {
      if (slidOut() != dock) {
        slideOut(dock, false);
        m_broughtByMouse = true;
      }
    });
    connect(tab, &CAutoHideTab::left, this, [this] {
      if (m_broughtByMouse)
        m_leaveTimer.start();
    });
    dock->hide();
    m_captions.value(dock)->setPinned(false);
    return;
  }
  if (slidOut() == dock)
    slideIn();
  bar(m_hidden.value(dock).edge)->removePane(dock);
  m_hidden.remove(dock);
  m_captions.value(dock)->setPinned(true);
  dock->show();
  if (QWidget *content = dock->widget())
    content->show();
  dock->raise();
}

void CAutoHidePanes::toggleAutoHide(QDockWidget *dock)
{
  if (!dock)
    return;
  if (!isAutoHidden(dock) && !dock->isVisible()) {
    dock->show(); // a closed pane comes back pinned
    dock->raise();
    return;
  }
  setAutoHide(dock, !isAutoHidden(dock));
}

void CAutoHidePanes::showPane(QDockWidget *dock, bool activate)
{
  if (!dock)
    return;
  if (isAutoHidden(dock)) {
    slideOut(dock, activate);
    return;
  }
  dock->show();
  dock->raise();
  if (activate && dock->widget())
    focusTarget(dock->widget())->setFocus(Qt::OtherFocusReason);
}

bool CAutoHidePanes::isClosed(const QDockWidget *dock) const
{
  if (isAutoHidden(dock))
    return m_hidden.value(dock).closed;
  return !dock->isVisible();
}

QDockWidget *CAutoHidePanes::slidOut() const
{
  return m_panel ? m_panel->pane() : nullptr;
}

void CAutoHidePanes::slideOut(QDockWidget *dock, bool activate)
{
  if (slidOut() && slidOut() != dock)
    slideIn();
  Hidden &hidden = m_hidden[dock];
  hidden.closed = false;
  CAutoHideBar *edgeBar = bar(hidden.edge);
  edgeBar->setTabShown(dock, true);
  QWidget *content = slidOut() == dock ? m_panel->content() : dock->widget();
  if (!content)
    return;
  m_panel->slideOut(dock, content, hidden.edge, panelTarget(hidden));
  if (CAutoHideTab *tab = edgeBar->tabOf(dock))
    tab->setHot(true);
  m_broughtByMouse = false;
  m_leaveTimer.stop();
  if (activate)
    focusTarget(content)->setFocus(Qt::OtherFocusReason);
}

void CAutoHidePanes::slideIn()
{
  if (!m_panel)
    return;
  QPointer<QDockWidget> dock = m_panel->pane();
  if (!dock && !m_panel->content())
    return;
  const bool hadFocus = m_panel->isAncestorOf(QApplication::focusWidget());
  QWidget *content = m_panel->takeContent();
  if (dock && content)
    dock->setWidget(content); // the dock widget stays hidden while it auto-hides
  if (CAutoHideTab *tab = dock ? tabOf(dock) : nullptr)
    tab->setHot(false);
  m_broughtByMouse = false;
  m_leaveTimer.stop();
  emit slidIn(hadFocus);
}

void CAutoHidePanes::closeSlidOut()
{
  QDockWidget *dock = slidOut();
  if (!dock)
    return;
  slideIn();
  m_hidden[dock].closed = true;
  bar(m_hidden.value(dock).edge)->setTabShown(dock, false);
}

QRect CAutoHidePanes::panelTarget(const Hidden &hidden) const
{
  // The layout as it is now, with the pane's room given away.
  if (QLayout *layout = m_window->layout())
    layout->activate();
  // Over the documents and the panes in the layout, from the edge inwards.
  QRect inner = m_window->centralWidget() ? m_window->centralWidget()->geometry() : m_window->rect();
  for (QDockWidget *dock : m_window->findChildren<QDockWidget *>(Qt::FindDirectChildrenOnly)) {
    if (dock->isVisible() && !dock->isFloating())
      inner |= dock->geometry();
  }
  const int room = isSide(hidden.edge) ? inner.width() : inner.height();
  const int size = qBound(qMin(MinimumSlideSize, room), hidden.size, qMax(MinimumSlideSize, room * 3 / 4));
  switch (hidden.edge) {
  case Qt::LeftDockWidgetArea:
    return QRect(inner.left(), inner.top(), size, inner.height());
  case Qt::RightDockWidgetArea:
    return QRect(inner.right() - size + 1, inner.top(), size, inner.height());
  case Qt::TopDockWidgetArea:
    return QRect(inner.left(), inner.top(), inner.width(), size);
  default:
    return QRect(inner.left(), inner.bottom() - size + 1, inner.width(), size);
  }
}

void CAutoHidePanes::onFocusChanged(QWidget *, QWidget *now)
{
  if (!slidOut() || !now)
    return;
  if (now == m_panel || m_panel->isAncestorOf(now)) {
    // Taken into use: it stays until the focus goes elsewhere.
    m_broughtByMouse = false;
    m_leaveTimer.stop();
    return;
  }
  // Another window (a menu, a dialog of the pane) leaves it out.
  if (now->window() == m_window)
    slideIn();
}

void CAutoHidePanes::onTabClicked(QDockWidget *dock)
{
  if (slidOut() == dock && !m_broughtByMouse)
    slideIn();
  else
    slideOut(dock, true);
}

void CAutoHidePanes::onMouseAway()
{
  if (!m_broughtByMouse || !slidOut())
    return;
  const CAutoHideTab *tab = tabOf(slidOut());
  if (m_panel->underMouse() || (tab && tab->underMouse()) || m_panel->isAncestorOf(QApplication::focusWidget()))
    return;
  slideIn();
}

QStringList CAutoHidePanes::state() const
{
  QStringList list;
  for (const QPointer<QDockWidget> &dock : m_panes) {
    if (dock && isAutoHidden(dock))
      list.append(dock->objectName() + QLatin1Char('=') + QString::number(m_hidden.value(dock).size));
  }
  return list;
}

void CAutoHidePanes::restoreState(const QStringList &state)
{
  QHash<QString, int> sizes; // by pane name; 0 for none given
  for (const QString &item : state)
    sizes.insert(item.section(QLatin1Char('='), 0, 0), item.section(QLatin1Char('='), 1).toInt());
  for (const QPointer<QDockWidget> &dock : std::as_const(m_panes)) {
    if (!dock)
      continue;
    const auto named = sizes.constFind(dock->objectName());
    setAutoHide(dock, named != sizes.constEnd());
    if (named != sizes.constEnd() && *named > 0 && isAutoHidden(dock))
      m_hidden[dock].size = *named;
  }
  // The bars are tool bars of the window: a restored layout may have shown one.
  for (CAutoHideBar *edgeBar : std::as_const(m_bars))
    edgeBar->followTabs();
}

CAutoHideBar *CAutoHidePanes::bar(Qt::DockWidgetArea edge) const
{
  return m_bars.value(int(edge), m_bars.value(int(Qt::BottomDockWidgetArea)));
}

CAutoHideTab *CAutoHidePanes::tabOf(const QDockWidget *dock) const
{
  return isAutoHidden(dock) ? bar(m_hidden.value(dock).edge)->tabOf(dock) : nullptr;
}

CPaneTitleBar *CAutoHidePanes::captionOf(const QDockWidget *dock) const
{
  return m_captions.value(dock);
}

bool CAutoHidePanes::eventFilter(QObject *watched, QEvent *event)
{
  // A pane that is out follows the window's size.
  if (watched == m_window && event->type() == QEvent::Resize && slidOut())
    m_panel->slideOut(slidOut(), m_panel->content(), m_hidden.value(slidOut()).edge, panelTarget(m_hidden.value(slidOut())));
  return QObject::eventFilter(watched, event);
}
