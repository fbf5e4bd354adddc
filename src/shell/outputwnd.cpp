/*
 * Builds a dock pane with two output pages in a tab strip and a shared popup menu. Output arriving
 * on either page signals showPane, which brings the pane back from hidden or auto-hidden and
 * leaves the current tab alone. Menu picks pass their id to executeCommand, which looks up the
 * active tab at that moment, so one menu serves both pages.
 */
#include "shell/outputwnd.h"

#include "core/commandids.h"
#include "run/messagewnd.h"
#include "search/findresultwnd.h"
#include "shell/autohidepanes.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTabWidget>

COutputWnd::COutputWnd(QWidget *parent) : QDockWidget(tr("Output Window"), parent)
{
  setObjectName(QStringLiteral("OutputWindow"));
  setProperty("controlId", ControlId);
  setAllowedAreas(Qt::AllDockWidgetAreas);

  m_tabs = new QTabWidget(this);
  m_tabs->setObjectName(QStringLiteral("OutputTabs"));
  m_tabs->setTabPosition(QTabWidget::South);
  m_tabs->setTabsClosable(false);
  m_tabs->setDocumentMode(true);

  m_console = new CMessageWnd(m_tabs);
  m_console->setObjectName(QStringLiteral("Console"));
  m_findResults = new CFindResultWnd(m_tabs);
  m_findResults->setObjectName(QStringLiteral("FindResults"));

  const QFont uiFont = QApplication::font();
  m_console->setFont(uiFont);
  m_findResults->setFont(uiFont);

  // Tab positions must match the Tab enum: the console goes in first as 0, the find results second
  // as 1, and executeCommand compares against ConsoleTab.
  m_tabs->addTab(m_console, tr("Console"));
  m_tabs->addTab(m_findResults, tr("Find Results"));
  setWidget(m_tabs);

  m_menu = new QMenu(QStringLiteral("Popup"), this);
  const auto addCommand = [this](const QString &text, int id) {
    QAction *action = m_menu->addAction(text);
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { executeCommand(id); });
  };
  addCommand(tr("&Copy"), CommandId::Copy);
  addCommand(tr("&Clear"), CommandId::Clear);
  m_menu->addSeparator();
  addCommand(tr("&Hide"), CommandId::HidePane);

  connect(m_console, &CMessageWnd::textShown, this, &COutputWnd::showPane);
  connect(m_console, &CMessageWnd::contextMenuRequested, this, &COutputWnd::showContextMenu);
  connect(m_findResults, &CFindResultWnd::rowsAppended, this, &COutputWnd::showPane);
  connect(m_findResults, &CFindResultWnd::contextMenuRequested, this, &COutputWnd::showContextMenu);
}

COutputWnd::~COutputWnd() = default;

void COutputWnd::setActiveTab(int index)
{
  m_tabs->setCurrentIndex(index);
}

int COutputWnd::activeTab() const
{
  return m_tabs->currentIndex();
}

void COutputWnd::showPane()
{
  // m_autoHide stays null until setAutoHidePanes is called, so the pane must also work with plain
  // show and hide.
  if (m_autoHide)
    m_autoHide->setAutoHide(this, false);
  if (!isVisible())
    show();
  raise();
}

bool COutputWnd::executeCommand(int commandId)
{
  const bool consoleActive = activeTab() == ConsoleTab;
  switch (commandId) {
  case CommandId::Copy:
    if (consoleActive)
      m_console->copy();
    else
      m_findResults->CopySelection();
    return true;
  case CommandId::Clear:
    if (consoleActive)
      m_console->clearConsole();
    else
      m_findResults->ClearResults();
    return true;
  // Three cases: with no auto-hide object the dock just hides, a pane that is already auto-hidden
  // is slid in, and a docked one is switched to auto-hide.
  case CommandId::HidePane:
    // Collapses to a tab on its edge; the next output pins it open again.
    if (!m_autoHide)
      hide();
    else if (m_autoHide->isAutoHidden(this))
      m_autoHide->slideIn();
    else
      m_autoHide->setAutoHide(this, true);
    return true;
  default:
    return false;
  }
}

void COutputWnd::showContextMenu(const QPoint &globalPos)
{
  // popup() returns at once; the pick arrives later through the action's triggered signal.
  m_menu->popup(globalPos);
}

void COutputWnd::contextMenuEvent(QContextMenuEvent *event)
{
  showContextMenu(event->globalPos());
  // Accepting keeps the event from travelling on to the parent widget, which could otherwise open
  // a menu of its own.
  event->accept();
}
