#include "shell/mainframe.h"

#include "core/appsettings.h"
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
#include "shell/documentswitch.h"
#include "shell/doctemplate.h"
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
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QPushButton>
#include <QQuickWidget>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
QPointer<CMainFrame> g_frame;

constexpr int StatusTimerMs = 500;

} // namespace

CMainFrame::CMainFrame(CDocManagerEx *docManager, CommandRegistry *commands, QWidget *parent)
  : QMainWindow(parent), m_docManager(docManager), m_commands(commands)
{
  Q_ASSERT(commands);
  g_frame = this;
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
  CCodeEditor::setContextMenuFactory([this](QWidget *parent) { return createEditorContextMenu(parent); });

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
  CCodeEditor::setContextMenuFactory({});
  if (m_docManager)
    m_docManager->setFrameHost({}, {});
  // Documents go before the panes that may still point at their editors.
  const QList<CChildFrame *> frames = childFrames();
  for (CChildFrame *frame : frames)
    delete frame;
}

CMainFrame *CMainFrame::instance()
{
  return g_frame;
}

// --- Creation ----------------------------------------------------------

void CMainFrame::createStatusBar()
{
  QStatusBar *bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar59393"));

  m_caretPane = new QLabel(this);
  m_caretPane->setObjectName(QStringLiteral("CaretPane"));
  m_caretPane->setAlignment(Qt::AlignCenter);
  m_caretPane->setMinimumWidth(m_caretPane->fontMetrics().horizontalAdvance(QStringLiteral("999999999999999999")));
  m_caretPane->setToolTip(QStringLiteral("Formatted Page Number"));
  bar->addWidget(m_caretPane);

  m_encodingPane = new QLabel(this);
  m_encodingPane->setObjectName(QStringLiteral("EncodingPane"));
  m_encodingPane->setAlignment(Qt::AlignCenter);
  m_encodingPane->setToolTip(QStringLiteral("Encoding"));
  bar->addWidget(m_encodingPane);
  bar->addWidget(new CSearchProgress(CFindAll::instance(), this));

  // Said only while the active document holds lines too long to colour.
  m_longLinePane = new QLabel(this);
  m_longLinePane->setObjectName(QStringLiteral("LongLinePane"));
  m_longLinePane->hide();
  bar->addWidget(m_longLinePane);

  m_zoomText = new QLabel(QStringLiteral("100%"), this);
  m_zoomText->setObjectName(QStringLiteral("ZoomText"));
  m_zoomText->setAlignment(Qt::AlignCenter);
  m_zoomText->setMinimumWidth(m_zoomText->fontMetrics().horizontalAdvance(QStringLiteral("1000%")) + 8);
  m_zoomText->setToolTip(QStringLiteral("Zoom"));
  bar->addPermanentWidget(m_zoomText);

  m_zoomSlider = new CZoomSlider(this);
  m_zoomSlider->setObjectName(QStringLiteral("ZoomSlider"));
  m_zoomSlider->setZoomButtons(true);
  m_zoomSlider->setRange(0, 200);
  m_zoomSlider->setZoom(100);
  m_zoomSlider->setToolTip(QStringLiteral("Zoom Slider"));
  connect(m_zoomSlider, &CZoomSlider::zoomChanged, this, &CMainFrame::OnZoomSliderMoved);
  bar->addPermanentWidget(m_zoomSlider);
}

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
  CFindAll::instance()->setResultsWindow(output->findResults());
  CFindAll::instance()->setShowResultsHandler([this] {
    if (auto *pane = qobject_cast<COutputWnd *>(m_outputPane))
      pane->setActiveTab(COutputWnd::FindResultsTab);
  });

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

// --- Documents ---------------------------------------------------------

// --- Tab groups ----------------------------------------------------------

QTabWidget *CMainFrame::createTabGroup(int position)
{
  auto *group = new QTabWidget;
  group->setObjectName(QStringLiteral("DocumentTabs"));
  group->setDocumentMode(true);
  group->setMovable(true);
  group->setTabsClosable(true);
  group->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
  m_groups->insertWidget(position, group);
  // Side by side in equal parts.
  m_groups->setSizes(QList<int>(m_groups->count(), 1000));
  connect(group, &QTabWidget::currentChanged, this, [this, group] {
    if (!m_movingTab && group == m_activeGroup)
      onCurrentTabChanged();
  });
  connect(group, &QTabWidget::tabCloseRequested, this, [group](int index) {
    if (auto *frame = qobject_cast<CChildFrame *>(group->widget(index)))
      frame->close();
  });
  connect(group, &QTabWidget::tabBarClicked, this, [this, group] { setActiveGroup(group); });
  connect(group->tabBar(), &QWidget::customContextMenuRequested, this,
          [this, group](const QPoint &pos) { onTabContextMenu(group, pos); });
  return group;
}

QList<QTabWidget *> CMainFrame::tabGroups() const
{
  QList<QTabWidget *> groups;
  for (int i = 0; i < m_groups->count(); ++i) {
    if (auto *group = qobject_cast<QTabWidget *>(m_groups->widget(i)))
      groups.append(group);
  }
  return groups;
}

QTabWidget *CMainFrame::tabGroupOf(const CChildFrame *frame) const
{
  for (QTabWidget *group : tabGroups()) {
    if (group->indexOf(const_cast<CChildFrame *>(frame)) >= 0)
      return group;
  }
  return nullptr;
}

void CMainFrame::setActiveGroup(QTabWidget *group)
{
  if (!group || group == m_activeGroup)
    return;
  m_activeGroup = group;
  onCurrentTabChanged();
}

void CMainFrame::removeTabGroupIfEmpty(QTabWidget *group)
{
  const QList<QTabWidget *> groups = tabGroups();
  if (!group || group->count() > 0 || groups.size() < 2)
    return;
  const int at = int(groups.indexOf(group));
  if (group == m_activeGroup)
    m_activeGroup = groups.value(at > 0 ? at - 1 : 1);
  group->hide();
  group->setParent(nullptr);
  group->deleteLater();
  onCurrentTabChanged();
}

void CMainFrame::moveFrameToGroup(CChildFrame *frame, QTabWidget *group)
{
  QTabWidget *from = tabGroupOf(frame);
  if (!frame || !group || !from || from == group)
    return;
  m_movingTab = true; // one update at the end, not one per step
  from->removeTab(from->indexOf(frame));
  group->setCurrentIndex(group->addTab(frame, QString()));
  m_movingTab = false;
  m_activeGroup = group;
  removeTabGroupIfEmpty(from);
  refreshTabs();
  onCurrentTabChanged();
  FocusActiveView();
}

void CMainFrame::MoveActiveTabToNewGroup()
{
  CChildFrame *frame = activeChildFrame();
  if (!frame || m_activeGroup->count() < 2)
    return;
  const int at = m_groups->indexOf(m_activeGroup);
  moveFrameToGroup(frame, createTabGroup(at + 1));
}

void CMainFrame::MoveActiveTabToGroup(int step)
{
  CChildFrame *frame = activeChildFrame();
  const QList<QTabWidget *> groups = tabGroups();
  const qsizetype to = groups.indexOf(m_activeGroup) + step;
  if (!frame || to < 0 || to >= groups.size())
    return;
  moveFrameToGroup(frame, groups.at(to));
}

// --- Documents ---------------------------------------------------------

void CMainFrame::AddChildFrame(CChildFrame *frame)
{
  if (!frame)
    return;
  QTabWidget *group = m_activeGroup;
  const int index = group->addTab(frame, QString());
  if (auto *view = qobject_cast<CZarnikEditView *>(frame->view())) {
    // Commands that need the page follow its load at once, not at the next tick.
    connect(view->GetEditor(), &CCodeEditor::loadFinishedSequence, this, [this, view] {
      if (view == GetActiveEditorView())
        UpdateCommandStates();
    });
    // The page tells its state; the status bar and the command states follow
    // the active one's at once.
    const auto follow = [this, view] {
      if (view == GetActiveEditorView())
        refreshEditorState();
    };
    connect(view->GetEditor(), &CCodeEditor::stateChanged, this, [this, view] {
      if (view == GetActiveEditorView())
        followEditorState(view);
    });
    connect(view->GetEditor(), &CCodeEditor::responsivenessChanged, this, follow);
    connect(view->GetEditor(), &CCodeEditor::encodingChanged, this, follow);
    if (CZarnikEditDoc *document = view->document())
      connect(document, &CZarnikEditDoc::savingChanged, this, follow);
  }
  if (auto *document = qobject_cast<CZarnikEditDoc *>(frame->document())) {
    connect(document, &CZarnikEditDoc::titleChanged, this, &CMainFrame::refreshTabs);
    connect(document, &CZarnikEditDoc::pathNameChanged, this, &CMainFrame::refreshTabs);
    connect(document, &CZarnikEditDoc::modifiedChanged, this, &CMainFrame::refreshTabs);
  }
  // A closed frame leaves its tab at once (it is deleted a little later),
  // and its group goes with its last tab.
  connect(frame, &CChildFrame::frameClosing, this, [this](CChildFrame *closing) {
    if (QTabWidget *from = tabGroupOf(closing)) {
      from->removeTab(from->indexOf(closing));
      removeTabGroupIfEmpty(from);
    }
    closing->hide();
  });
  connect(frame, &QObject::destroyed, this, [this] {
    // The tab widget drops the page itself; the menus and panes follow.
    QTimer::singleShot(0, this, [this] {
      for (QTabWidget *group : tabGroups())
        removeTabGroupIfEmpty(group);
      onCurrentTabChanged();
    });
  });
  group->setCurrentIndex(index);
  refreshTabs();
  onCurrentTabChanged();
}

void CMainFrame::ActivateFrameOf(QWidget *window)
{
  for (QWidget *w = window; w; w = w->parentWidget()) {
    if (auto *frame = qobject_cast<CChildFrame *>(w)) {
      if (QTabWidget *group = tabGroupOf(frame)) {
        m_movingTab = true; // one update below, for the group and the tab together
        group->setCurrentIndex(group->indexOf(frame));
        m_movingTab = false;
        if (group != m_activeGroup)
          m_activeGroup = group;
        onCurrentTabChanged();
        FocusActiveView();
      }
      return;
    }
  }
}

CChildFrame *CMainFrame::activeChildFrame() const
{
  return m_activeGroup ? qobject_cast<CChildFrame *>(m_activeGroup->currentWidget()) : nullptr;
}

QList<CChildFrame *> CMainFrame::childFrames() const
{
  QList<CChildFrame *> frames;
  for (QTabWidget *group : tabGroups()) {
    for (int i = 0; i < group->count(); ++i) {
      if (auto *frame = qobject_cast<CChildFrame *>(group->widget(i)))
        frames.append(frame);
    }
  }
  return frames;
}

CZarnikEditView *CMainFrame::GetActiveEditorView() const
{
  CChildFrame *frame = activeChildFrame();
  return frame ? qobject_cast<CZarnikEditView *>(frame->view()) : nullptr;
}

void CMainFrame::CloseTabsOfActiveGroup(bool keepActive)
{
  QPointer<QTabWidget> group = m_activeGroup;
  if (!group)
    return;
  CChildFrame *keep = keepActive ? activeChildFrame() : nullptr;
  QList<QPointer<CChildFrame>> frames;
  for (int i = group->count() - 1; i >= 0; --i) {
    if (auto *frame = qobject_cast<CChildFrame *>(group->widget(i)); frame && frame != keep)
      frames.append(frame);
  }
  // Each question may run an event loop: frames may be gone by their turn.
  for (const QPointer<CChildFrame> &frame : std::as_const(frames)) {
    if (frame)
      frame->close(); // the document's close with its save question
  }
}

void CMainFrame::NotifyViewsOptionsChanged()
{
  if (!m_docManager)
    return;
  for (CZarnikEditView *view : m_docManager->editorViews())
    view->OnCommand(CommandId::ApplySettings);
}

void CMainFrame::onCurrentTabChanged()
{
  if (m_movingTab)
    return;
  switchMenus();
  refreshEditorState();
  refreshTabs();
  // A different document in front takes the keyboard focus.
  CChildFrame *active = activeChildFrame();
  if (active != m_shownFrame) {
    m_shownFrame = active;
    if (active)
      FocusActiveView();
    // The Language row names the document in front; one still loading
    // shows its language once settled.
    CZarnikEditView *view = GetActiveEditorView();
    const QString language = view && view->GetEditor() ? view->GetEditor()->GetLanguageName() : QString();
    if (!language.isEmpty())
      if (auto *options = qobject_cast<COptionDock *>(m_optionsPane))
        options->ShowLanguage(language);
  }
  emit activeViewChanged();
}

void CMainFrame::onTabContextMenu(QTabWidget *group, const QPoint &pos)
{
  setActiveGroup(group);
  const int index = group->tabBar()->tabAt(pos);
  if (index >= 0)
    group->setCurrentIndex(index);
  UpdateCommandStates(m_tabMenu->actions());
  m_tabMenu->popup(group->tabBar()->mapToGlobal(pos));
}

QString CMainFrame::tabTextOf(CChildFrame *frame) const
{
  if (!frame || !frame->docTemplate())
    return QString();
  const DocumentClass &cls = frame->docTemplate()->documentClass();
  const QString title = cls.title ? cls.title(frame->document()) : QString();
  const bool modified = cls.isModified && cls.isModified(frame->document());
  return modified ? title + QLatin1Char('*') : title;
}

void CMainFrame::refreshTabs()
{
  for (QTabWidget *group : tabGroups()) {
    for (int i = 0; i < group->count(); ++i) {
      auto *frame = qobject_cast<CChildFrame *>(group->widget(i));
      if (!frame || !frame->docTemplate())
        continue;
      const DocumentClass &cls = frame->docTemplate()->documentClass();
      const QString title = cls.title ? cls.title(frame->document()) : QString();
      const QString path = cls.pathName ? cls.pathName(frame->document()) : QString();
      const QString text = tabTextOf(frame);
      if (group->tabText(i) != text)
        group->setTabText(i, text);
      // Each tab shows its own document's path.
      group->setTabToolTip(i, path.isEmpty() ? title : QDir::toNativeSeparators(path));
    }
  }
  // The title puts the document name first, then the application's.
  CChildFrame *active = activeChildFrame();
  QString title = QString::fromLatin1(AppTitle);
  if (active && active->docTemplate() && active->docTemplate()->documentClass().title)
    title = active->docTemplate()->documentClass().title(active->document()) + QStringLiteral(" - ") + title;
  if (windowTitle() != title)
    setWindowTitle(title);
}

void CMainFrame::switchMenus()
{
  // The active document's template names its menu (130 or 511).
  int wanted = int(MenuId::MainNoDocument);
  if (CChildFrame *frame = activeChildFrame()) {
    const int own = frame->docTemplate() ? frame->docTemplate()->resourceId() : 0;
    wanted = m_menus.contains(own) ? own : int(MenuId::MainDocument);
  }
  if (wanted == m_currentMenu)
    return;
  m_currentMenu = wanted;
  QMenuBar *bar = menuBar();
  bar->clear();
  for (QMenu *menu : m_menus.value(wanted))
    bar->addMenu(menu);
}

QList<QMenu *> CMainFrame::menus(int menuId) const
{
  return m_menus.value(menuId);
}

// --- Commands ----------------------------------------------------------

QAction *CMainFrame::commandAction(int id) const
{
  return m_actions.value(id);
}

bool CMainFrame::OnCommand(int id)
{
  return m_commands->run(id);
}

bool CMainFrame::activeEditorTakesCommands() const
{
  CZarnikEditView *view = GetActiveEditorView();
  return view && view->GetEditor() && view->GetEditor()->isLoaded();
}

bool CMainFrame::isCommandEnabled(int id) const
{
  const CommandTable::Entry *entry = CommandTable::find(id);
  if (entry && entry->needsPage && !activeEditorTakesCommands())
    return false;
  return m_commands->isEnabled(id);
}

void CMainFrame::UpdateCommandStates(const QList<QAction *> &actions)
{
  const QList<QAction *> list = actions.isEmpty() ? m_actions.values() : actions;
  for (QAction *action : list) {
    bool ok = false;
    const int id = action->data().toInt(&ok);
    if (!ok || action->menu() || m_actions.value(id) != action)
      continue;
    action->setEnabled(isCommandEnabled(id));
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

// --- Status bar --------------------------------------------------------

void CMainFrame::OnStatusTimer()
{
  // Only copies are read here: the page has told its state already.
  refreshEditorState();
}

QString CMainFrame::caretText(const CZarnikEditView *view)
{
  // A save waiting for its page says so where the caret's place was.
  if (const CZarnikEditDoc *document = view->document(); document && document->isSaving())
    return document->saveStatusText();
  const CCodeEditor *editor = view->GetEditor();
  if (!editor->isResponsive())
    return QStringLiteral("Not responding");
  return editor->GetCaretText();
}

// Every key moves the caret. A caret that only moved changes the caret
// pane: the commands' states follow the history, the selection and the
// page, and refreshing them all cost a pass over every command on each key.
void CMainFrame::followEditorState(CZarnikEditView *view)
{
  const CCodeEditor *editor = view->GetEditor();
  EditorState caretMoved = m_refreshedState;
  caretMoved.row = editor->state().row;
  caretMoved.column = editor->state().column;
  if (editor != m_refreshedEditor || editor->state() != caretMoved) {
    refreshEditorState();
    return;
  }
  m_refreshedState = editor->state();
  const QString caret = caretText(view);
  if (m_caretPane->text() != caret)
    m_caretPane->setText(caret);
}

void CMainFrame::refreshEditorState()
{
  CZarnikEditView *view = GetActiveEditorView();
  m_refreshedEditor = view ? view->GetEditor() : nullptr;
  m_refreshedState = m_refreshedEditor ? m_refreshedEditor->state() : EditorState();
  if (view && view->GetEditor()) {
    // Without an editor view the pane keeps its last text.
    const QString caret = caretText(view);
    if (m_caretPane->text() != caret)
      m_caretPane->setText(caret);
    const QString encoding = view->GetEditor()->encoding().displayName();
    if (m_encodingPane->text() != encoding)
      m_encodingPane->setText(encoding);
    const QString longLines = view->GetEditor()->GetLongLineText();
    if (m_longLinePane->text() != longLines) {
      m_longLinePane->setText(longLines);
      m_longLinePane->setVisible(!longLines.isEmpty());
    }
    UpdateZoomFromActiveView();
  }
  UpdateCommandStates();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent *event)
{
  if (event->mimeData()->hasUrls())
    event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent *event)
{
  // Dropped files open as documents; folders are ignored.
  for (const QUrl &url : event->mimeData()->urls()) {
    if (url.isLocalFile())
      OpenPathInEditor(url.toLocalFile());
  }
  event->acceptProposedAction();
}

void CMainFrame::OnZoomSliderMoved(int percent)
{
  m_zoomText->setText(CZoomSlider::zoomText(percent));
  if (CZarnikEditView *view = GetActiveEditorView()) {
    if (CCodeEditor *editor = view->GetEditor())
      editor->SetZoom(percent);
  }
}

void CMainFrame::UpdateZoomFromActiveView()
{
  CZarnikEditView *view = GetActiveEditorView();
  if (!view || !view->GetEditor())
    return;
  CCodeEditor *editor = view->GetEditor();
  int zoom = editor->GetZoom();
  if (zoom <= 0)
    zoom = 100;
  if (zoom > 200) {
    editor->SetZoom(200);
    zoom = 200;
  }
  if (m_zoomSlider->zoom() != zoom)
    m_zoomSlider->setZoom(zoom); // emits nothing
  // The percentage is the shown document's too, not the one last zoomed.
  const QString text = CZoomSlider::zoomText(zoom);
  if (m_zoomText->text() != text)
    m_zoomText->setText(text);
}

// --- Window list, session, closing ---------------------------------------

void CMainFrame::showWindowsDialog()
{
  QDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Windows"));
  auto *layout = new QVBoxLayout(&dialog);
  auto *list = new QListWidget(&dialog);
  const QList<CChildFrame *> frames = childFrames();
  for (CChildFrame *frame : frames)
    list->addItem(tabTextOf(frame));
  list->setCurrentRow(int(frames.indexOf(activeChildFrame())));
  layout->addWidget(list);
  auto *buttons = new QDialogButtonBox(&dialog);
  QPushButton *activate = buttons->addButton(QStringLiteral("&Activate"), QDialogButtonBox::AcceptRole);
  QPushButton *closeWindow = buttons->addButton(QStringLiteral("&Close Window(s)"), QDialogButtonBox::ActionRole);
  buttons->addButton(QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  connect(closeWindow, &QPushButton::clicked, &dialog, [&] {
    const int row = list->currentRow();
    if (row >= 0 && row < frames.size() && frames.at(row))
      frames.at(row)->close();
    dialog.reject();
  });
  Q_UNUSED(activate);
  if (dialog.exec() == QDialog::Accepted) {
    const int row = list->currentRow();
    if (row >= 0 && row < frames.size())
      ActivateFrameOf(frames.at(row));
  }
}

void CMainFrame::SaveWindowLayout() const
{
  QSettings settings = AppSettings::openProfile();
  settings.beginGroup(QString::fromLatin1(WorkspaceSection));
  settings.setValue(QStringLiteral("Geometry"), saveGeometry());
  settings.setValue(QStringLiteral("State"), saveState());
  settings.setValue(QStringLiteral("AutoHidePanes"), m_autoHide->state());
  QStringList paths;
  QList<QVariant> groupOfPath;
  int active = -1;
  const QList<QTabWidget *> groups = tabGroups();
  const QList<CChildFrame *> frames = childFrames();
  for (CChildFrame *frame : frames) {
    const DocumentClass &cls = frame->docTemplate()->documentClass();
    const QString path = cls.pathName ? cls.pathName(frame->document()) : QString();
    if (path.isEmpty())
      continue; // untitled documents are not reopened
    if (frame == activeChildFrame())
      active = int(paths.size());
    paths.append(path);
    groupOfPath.append(int(groups.indexOf(tabGroupOf(frame))));
  }
  settings.setValue(QStringLiteral("Documents"), paths);
  settings.setValue(QStringLiteral("DocumentGroups"), groupOfPath);
  settings.setValue(QStringLiteral("ActiveDocument"), active);
  settings.endGroup();
  settings.sync();
}

bool CMainFrame::RestoreWindowLayout(bool documents)
{
  QSettings settings = AppSettings::openProfile();
  settings.beginGroup(QString::fromLatin1(WorkspaceSection));
  const QByteArray geometry = settings.value(QStringLiteral("Geometry")).toByteArray();
  const QByteArray state = settings.value(QStringLiteral("State")).toByteArray();
  const QStringList autoHidden = settings.value(QStringLiteral("AutoHidePanes")).toStringList();
  const QStringList paths = settings.value(QStringLiteral("Documents")).toStringList();
  const QList<QVariant> groupOfPath = settings.value(QStringLiteral("DocumentGroups")).toList();
  const int active = settings.value(QStringLiteral("ActiveDocument"), -1).toInt();
  settings.endGroup();
  if (!geometry.isEmpty())
    restoreGeometry(geometry);
  // Every pane back in the layout first: the saved layout places them all.
  m_autoHide->restoreState({});
  if (!state.isEmpty())
    restoreState(state);
  m_autoHide->restoreState(autoHidden);
  if (!documents || !m_docManager)
    return false;
  QObject *activeDocument = nullptr;
  int opened = 0;
  QList<QTabWidget *> groups = tabGroups();
  for (int i = 0; i < paths.size(); ++i) {
    if (!QFileInfo(paths.at(i)).isFile())
      continue;
    // Each document goes back to its group; groups of documents that are
    // gone are not made.
    const int wanted = qBound(0, groupOfPath.value(i).toInt(), 31);
    while (groups.size() <= wanted && groups.last()->count() > 0)
      groups.append(createTabGroup(m_groups->count()));
    setActiveGroup(groups.at(qMin<qsizetype>(wanted, groups.size() - 1)));
    QObject *document = m_docManager->OpenDocumentFile(paths.at(i), false);
    if (!document)
      continue;
    ++opened;
    if (i == active)
      activeDocument = document;
  }
  if (activeDocument)
    ActivateFrameOf(m_docManager->frameOf(activeDocument));
  return opened > 0;
}

void CMainFrame::OnOpenFromOtherInstance(const QString &path)
{
  if (isMinimized())
    showNormal();
  else
    show();
  raise();
  activateWindow();
  if (!path.isEmpty() && m_docManager)
    m_docManager->OpenDocumentFile(path);
  FocusActiveView();
}

// --- Focus -------------------------------------------------------------

void CMainFrame::FocusActiveView()
{
  CChildFrame *frame = activeChildFrame();
  QWidget *view = frame ? frame->view() : nullptr;
  if (!view)
    return;
  // The deepest focus proxy is the page's own widget once it exists.
  m_lastFocus = view;
  view->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::onFocusChanged(QWidget *, QWidget *now)
{
  if (!now || now->window() != this)
    return;
  m_lastFocus = now;
  // A click into a document of another group makes that group the active one.
  for (QWidget *w = now; w && w != this; w = w->parentWidget()) {
    if (auto *frame = qobject_cast<CChildFrame *>(w)) {
      QTabWidget *group = tabGroupOf(frame);
      if (group && group != m_activeGroup && group->currentWidget() == frame)
        setActiveGroup(group);
      break;
    }
  }
}

void CMainFrame::changeEvent(QEvent *event)
{
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || !isActiveWindow())
    return;
  // Back to the widget that had the focus, once Qt has made its own choice.
  QTimer::singleShot(0, this, [this] {
    if (!isActiveWindow())
      return;
    if (m_lastFocus && m_lastFocus->isVisible() && m_lastFocus->window() == this) {
      if (!m_lastFocus->hasFocus() && !m_lastFocus->isAncestorOf(QApplication::focusWidget()))
        m_lastFocus->setFocus(Qt::ActiveWindowFocusReason);
    } else {
      FocusActiveView();
    }
  });
}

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

void CMainFrame::onRecentFile(int index)
{
  OnCommand(CommandId::RecentFileFirst + index);
}
