// The main frame's construction, its panes, the commands it serves, drag
// and drop, focus and closing. Its other jobs have files of their own:
// mainframetabgroups.cpp (documents and tab groups), mainframestatus.cpp
// (status bar), mainframesession.cpp (window session),
// mainframewindowsdialog.cpp (the Windows dialog), mainframemenus.cpp
// (actions and menus).

#include "shell/mainframe.h"

#include "core/commandids.h"
#include "core/commandregistry.h"
#include "core/commandtable.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "filebrowser/filebrowserdockpane.h"
#include "search/findall.h"
#include "search/findresultwnd.h"
#include "settings/optiondock.h"
#include "shell/autohidepanes.h"
#include "shell/childframe.h"
#include "shell/docmanager.h"
#include "shell/doctemplate.h"
#include "shell/documentswitch.h"
#include "shell/outputwnd.h"
#include "shell/searchprogress.h"
#include "ui/messagebox.h"
#include "ui/themecolors.h"
#include "ui/zoomslider.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QQuickWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

namespace {
constexpr int StatusTimerMs = 500;
} // namespace

CMainFrame::CMainFrame(CDocManagerEx *docManager, CommandRegistry *commands, CFindAll *search, QWidget *parent)
  : QMainWindow(parent), m_docManager(docManager), m_commands(commands), m_search(search)
{
  Q_ASSERT(commands);
  setObjectName(QString::fromLatin1(WindowClassName));
  setWindowTitle(QString::fromLatin1(AppTitle));
  setAttribute(Qt::WA_DeleteOnClose, false);
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
  setAcceptDrops(true);

  // The dark band around the client area (painted in paintEvent).
  setContentsMargins(BorderBand, BorderBand, BorderBand, BorderBand);

  // Web views draw through Qt Quick widgets. A window that gets its first
  // one after it is shown is made again for it: it flickers and loses the
  // keyboard. Pages load only when first needed, so this hidden one makes
  // the window of the right kind from the start.
  auto *quickSurface = new QQuickWidget(this);
  quickSurface->setObjectName(QStringLiteral("QuickSurface"));
  quickSurface->hide();

  // The document tab groups, side by side; one to begin with.
  m_groups = new QSplitter(Qt::Horizontal, this);
  m_groups->setObjectName(QStringLiteral("DocumentGroups"));
  m_groups->setChildrenCollapsible(false);
  setCentralWidget(m_groups);
  m_activeGroup = createTabGroup(0);
  connect(qApp, &QApplication::focusChanged, this, &CMainFrame::onFocusChanged);

  createActions();
  createMenus();
  createToolBar();

  m_statusTimer = new QTimer(this);
  m_statusTimer->setObjectName(QStringLiteral("StatusTimer"));
  m_statusTimer->setInterval(StatusTimerMs);
  connect(m_statusTimer, &QTimer::timeout, this, &CMainFrame::OnStatusTimer);
  m_statusTimer->start();

  createStatusBar();
  createPanes();
  registerFrameCommands();
  switchMenus();

  if (m_docManager) {
    m_docManager->setFrameHost([this](CChildFrame *frame) { AddChildFrame(frame); },
                               [this](CChildFrame *frame) { ActivateFrameOf(frame); });
    connect(m_docManager, &CDocManagerEx::documentsChanged, this, &CMainFrame::refreshTabs);
  }
  resize(1100, 760);
}

CMainFrame::~CMainFrame()
{
  // Closing the documents below moves the focus: the frame, half destroyed,
  // must not hear of it.
  disconnect(qApp, &QApplication::focusChanged, this, &CMainFrame::onFocusChanged);
  m_statusTimer->stop();
  if (m_docManager)
    m_docManager->setFrameHost({}, {});
  // Documents go before the panes that may still point at their editors.
  const QList<CChildFrame *> frames = childFrames();
  for (CChildFrame *frame : frames)
    delete frame;
}

// --- Panes ----------------------------------------------------------

void CMainFrame::createPanes()
{
  setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
  setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);

  auto *options = new COptionDock(this);
  options->setObjectName(QStringLiteral("OptionsPane372"));
  options->setWindowTitle(QStringLiteral("Options"));
  options->setAllowedAreas(Qt::RightDockWidgetArea);
  options->setActiveEditorHooks({[this] { return GetActiveEditorView() != nullptr; },
                                 [this](const QString &name, const QString &modePath) {
                                   if (CZarnikEditView *view = GetActiveEditorView())
                                     view->GetEditor()->SetLanguage(name, modePath);
                                 }});
  options->setOptionsChangedNotifier([this] { NotifyViewsOptionsChanged(); });
  addDockWidget(Qt::RightDockWidgetArea, options);
  m_optionsPane = options;

  auto *output = new COutputWnd(this);
  output->setObjectName(QStringLiteral("OutputPane438"));
  output->setWindowTitle(QStringLiteral("Output Window"));
  addDockWidget(Qt::BottomDockWidgetArea, output);
  m_outputPane = output;
  if (m_search) {
    m_search->setResultsWindow(output->findResults());
    m_search->setShowResultsHandler([this] {
      if (auto *pane = qobject_cast<COutputWnd *>(m_outputPane))
        pane->setActiveTab(COutputWnd::FindResultsTab);
    });
  }

  m_fileBrowserPane = new CFileBrowserDockPane(this);
  addDockWidget(Qt::LeftDockWidgetArea, m_fileBrowserPane);

  resizeDocks({options, m_fileBrowserPane}, {300, 300}, Qt::Horizontal);
  resizeDocks({output}, {160}, Qt::Vertical);

  m_autoHide = new CAutoHidePanes(this);
  for (QDockWidget *pane : {m_optionsPane, m_outputPane, static_cast<QDockWidget *>(m_fileBrowserPane)})
    m_autoHide->addPane(pane);
  output->setAutoHidePanes(m_autoHide);
  // A pane that slides back with the keyboard leaves it to the document.
  connect(m_autoHide, &CAutoHidePanes::slidIn, this, [this](bool hadFocus) {
    if (hadFocus)
      FocusActiveView();
  });
}

void CMainFrame::ShowPane(QDockWidget *pane, bool activate)
{
  m_autoHide->showPane(pane, activate);
}

// --- Commands ----------------------------------------------------------

QAction *CMainFrame::commandAction(int id) const
{
  // An id without an action gives nullptr.
  return m_actions.value(id);
}

bool CMainFrame::OnCommand(int id)
{
  return m_commands->run(id);
}

// An editor whose page has not finished loading counts as unable to take commands; AddChildFrame()
// refreshes the states when the load ends.
bool CMainFrame::activeEditorTakesCommands() const
{
  CZarnikEditView *view = GetActiveEditorView();
  return view && view->GetEditor() && view->GetEditor()->isLoaded();
}

// The page requirement from the command table is checked before the registry is asked, so a
// handler's own test need not repeat it. Ids without a table entry depend on the registry alone.
bool CMainFrame::isCommandEnabled(int id) const
{
  const CommandTable::Entry *entry = CommandTable::find(id);
  if (entry && entry->needsPage && !activeEditorTakesCommands())
    return false;
  return m_commands->isEnabled(id);
}

// An empty list stands for all actions in m_actions, which is how the timer and the editor signals
// call it.
void CMainFrame::UpdateCommandStates(const QList<QAction *> &actions)
{
  const QList<QAction *> list = actions.isEmpty() ? m_actions.values() : actions;
  for (QAction *action : list) {
    bool ok = false;
    const int id = action->data().toInt(&ok);
    // Skips actions without a numeric id, submenu entries, and actions that are not the one
    // registered in m_actions under their id.
    if (!ok || action->menu() || m_actions.value(id) != action)
      continue;
    action->setEnabled(isCommandEnabled(id));
    // setChecked() emits toggled but not triggered, so bringing the mark up to date does not count
    // as choosing the action.
    if (action->isCheckable())
      action->setChecked(m_commands->isChecked(id));
  }
}

void CMainFrame::registerFrameCommands()
{
  using H = CommandRegistry::Handler;
  const auto hasFrame = [this](int) { return activeChildFrame() != nullptr; };
  m_commands->add(CommandId::Close, H{[this](int) {
                                        if (CChildFrame *frame = activeChildFrame())
                                          frame->close();
                                      },
                                      hasFrame, {}});
  m_commands->add(CommandId::CloseAll, H{[this](int) {
                                           CloseTabsOfActiveGroup(false);
                                           // A new empty document follows, even when some windows stayed open.
                                           if (m_docManager && !m_docManager->NewDocumentOfFirstTemplate())
                                             ShowAppMessage(QStringLiteral("Failed to create empty document."));
                                         },
                                         hasFrame, {}});
  m_commands->add(CommandId::CloseAllButThis, H{[this](int) { CloseTabsOfActiveGroup(true); }, {}, {}});
  m_commands->add(CommandId::NewTabGroup, H{[this](int) { MoveActiveTabToNewGroup(); },
                                            [this](int) { return m_activeGroup && m_activeGroup->count() > 1; }, {}});
  const auto hasGroup = [this](int step) {
    const QList<QTabWidget *> groups = tabGroups();
    const qsizetype to = groups.indexOf(m_activeGroup) + step;
    return activeChildFrame() && to >= 0 && to < groups.size();
  };
  m_commands->add(CommandId::MoveToNextTabGroup, H{[this](int) { MoveActiveTabToGroup(1); },
                                                   [hasGroup](int) { return hasGroup(1); }, {}});
  m_commands->add(CommandId::MoveToPreviousTabGroup, H{[this](int) { MoveActiveTabToGroup(-1); },
                                                       [hasGroup](int) { return hasGroup(-1); }, {}});
  DocumentSwitch::registerCommands(m_commands, [this]() -> QTabWidget * { return m_activeGroup; });
  m_commands->add(CommandId::SaveAll, H{[this](int) {
                                          if (m_docManager)
                                            m_docManager->SaveEveryModified();
                                        },
                                        hasFrame, {}});
  m_commands->add(CommandId::WindowsDialog, H{[this](int) { showWindowsDialog(); }, {}, {}});
  // Pinned or tucked away on its edge, in turn.
  m_commands->add(CommandId::OptionWindow, H{[this](int) { m_autoHide->toggleAutoHide(m_optionsPane); }, {}, {}});
  m_commands->add(CommandId::OutputWindow, H{[this](int) { ShowPane(m_outputPane, true); }, {}, {}});
  m_commands->add(CommandId::FileBrowser, H{[this](int) { ShowPane(m_fileBrowserPane, true); }, {}, {}});
  m_commands->add(CommandId::NewWindow, H{[this](int) {
                                            if (m_docManager)
                                              m_docManager->NewDocumentOfFirstTemplate();
                                          },
                                          {}, {}});
  m_commands->add(CommandId::ZoomSlider, H{[this](int) { OnZoomSliderMoved(m_zoomSlider->zoom()); }, {}, {}});
  // The zoom text and caret panes do nothing when clicked but stay enabled.
  m_commands->addNoOp(CommandId::ZoomText);
  m_commands->addNoOp(CommandId::CaretPane);
}

// --- Drag and drop -----------------------------------------------------

void CMainFrame::dragEnterEvent(QDragEnterEvent *event)
{
  if (event->mimeData()->hasUrls())
    event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent *event)
{
  // Dropped files open as documents; folders are ignored.
  for (const QUrl &url : event->mimeData()->urls()) {
    if (url.isLocalFile() && m_docManager)
      m_docManager->OpenPathInEditor(url.toLocalFile());
  }
  event->acceptProposedAction();
}

// --- Focus -------------------------------------------------------------

void CMainFrame::FocusActiveView()
{
  // Without a frame or view nothing happens, and m_lastFocus keeps its value.
  CChildFrame *frame = activeChildFrame();
  QWidget *view = frame ? frame->view() : nullptr;
  if (!view)
    return;
  // The deepest focus proxy is the page's own widget once it exists.
  m_lastFocus = view;
  view->setFocus(Qt::OtherFocusReason);
}

// Focus that leaves the application or goes to another window is ignored, so m_lastFocus still
// names this window's last widget when the user returns.
void CMainFrame::onFocusChanged(QWidget *, QWidget *now)
{
  if (!now || now->window() != this)
    return;
  m_lastFocus = now;
  // A click into a document of another group makes that group the active one.
  for (QWidget *w = now; w && w != this; w = w->parentWidget()) {
    if (auto *frame = qobject_cast<CChildFrame *>(w)) {
      QTabWidget *group = tabGroupOf(frame);
      // The frame must be the visible tab of its group: focus landing in a page behind others does
      // not switch groups.
      if (group && group != m_activeGroup && group->currentWidget() == frame)
        setActiveGroup(group);
      break;
    }
  }
}

// Acts when the window becomes active, not when it loses activation.
void CMainFrame::changeEvent(QEvent *event)
{
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || !isActiveWindow())
    return;
  // Back to the widget that had the focus, once Qt has made its own choice.
  QTimer::singleShot(0, this, [this] {
    // The window may have lost activation again before this delayed step runs.
    if (!isActiveWindow())
      return;
    // A remembered widget that is hidden, or now sits in a floating window of its own, is passed
    // over in favour of the active document.
    if (m_lastFocus && m_lastFocus->isVisible() && m_lastFocus->window() == this) {
      // If the focus is already on the widget or on something inside it, it is left alone, so an
      // inner control does not lose it to its container.
      if (!m_lastFocus->hasFocus() && !m_lastFocus->isAncestorOf(QApplication::focusWidget()))
        m_lastFocus->setFocus(Qt::ActiveWindowFocusReason);
    } else {
      FocusActiveView();
    }
  });
}

// The clip region is the whole window minus the inner rectangle, so filling the full rectangle
// colours just the band and leaves the content untouched.
void CMainFrame::paintEvent(QPaintEvent *event)
{
  QMainWindow::paintEvent(event);
  // The band between the window's edge and its client area.
  QPainter painter(this);
  QRegion band(rect());
  band -= rect().adjusted(BorderBand, BorderBand, -BorderBand, -BorderBand);
  painter.setClipRegion(band);
  painter.fillRect(rect(), QColor::fromRgba(ThemeColor::DarkFace));
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
  // Every save question first (saves under way are waited for); a cancel
  // keeps the program running.
  const auto ask = [this](const CCloseApproval::Answer &done) {
    if (m_docManager)
      m_docManager->SaveAllModified(done);
    else
      done(true);
  };
  if (!m_closeApproval.approve(this, ask)) {
    event->ignore();
    return;
  }
  SaveWindowLayout();
  m_closing = true;
  if (m_docManager)
    m_docManager->CloseAllDocuments();
  event->accept();
}

// Recent files occupy consecutive command ids: index 0 runs RecentFileFirst itself and index 3 the
// id three above it. Going through OnCommand() gives them the same scope as other user commands.
void CMainFrame::onRecentFile(int index)
{
  OnCommand(CommandId::RecentFileFirst + index);
}
