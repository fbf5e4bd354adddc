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
#include "shell/childframe.h"
#include "shell/docmanager.h"
#include "shell/doctemplate.h"
#include "shell/outputwnd.h"
#include "ui/messagebox.h"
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
#include <QPointer>
#include <QPushButton>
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

  // The document tabs: reorderable, one group.
  m_tabs = new QTabWidget(this);
  m_tabs->setObjectName(QStringLiteral("DocumentTabs"));
  m_tabs->setDocumentMode(true);
  m_tabs->setMovable(true);
  m_tabs->setTabsClosable(true);
  m_tabs->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
  setCentralWidget(m_tabs);
  connect(m_tabs, &QTabWidget::currentChanged, this, &CMainFrame::onCurrentTabChanged);
  connect(m_tabs, &QTabWidget::tabCloseRequested, this, &CMainFrame::onTabCloseRequested);
  connect(m_tabs->tabBar(), &QWidget::customContextMenuRequested, this, &CMainFrame::onTabContextMenu);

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
}

// --- Documents ---------------------------------------------------------

void CMainFrame::AddChildFrame(CChildFrame *frame)
{
  if (!frame)
    return;
  const int index = m_tabs->addTab(frame, QString());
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
    connect(view->GetEditor(), &CCodeEditor::stateChanged, this, follow);
    connect(view->GetEditor(), &CCodeEditor::responsivenessChanged, this, follow);
    connect(view->GetEditor(), &CCodeEditor::encodingChanged, this, follow);
  }
  if (auto *document = qobject_cast<CZarnikEditDoc *>(frame->document())) {
    connect(document, &CZarnikEditDoc::titleChanged, this, &CMainFrame::refreshTabs);
    connect(document, &CZarnikEditDoc::pathNameChanged, this, &CMainFrame::refreshTabs);
    connect(document, &CZarnikEditDoc::modifiedChanged, this, &CMainFrame::refreshTabs);
  }
  // A closed frame leaves its tab at once (it is deleted a little later).
  connect(frame, &CChildFrame::frameClosing, this, [this](CChildFrame *closing) {
    const int at = m_tabs->indexOf(closing);
    if (at >= 0)
      m_tabs->removeTab(at);
    closing->hide();
  });
  connect(frame, &QObject::destroyed, this, [this] {
    // The tab widget drops the page itself; the menus and panes follow.
    QTimer::singleShot(0, this, &CMainFrame::onCurrentTabChanged);
  });
  m_tabs->setCurrentIndex(index);
  refreshTabs();
  onCurrentTabChanged();
}

void CMainFrame::ActivateFrameOf(QWidget *window)
{
  for (QWidget *w = window; w; w = w->parentWidget()) {
    if (auto *frame = qobject_cast<CChildFrame *>(w)) {
      const int index = m_tabs->indexOf(frame);
      if (index >= 0) {
        m_tabs->setCurrentIndex(index);
        if (frame->view())
          frame->view()->setFocus();
      }
      return;
    }
  }
}

CChildFrame *CMainFrame::activeChildFrame() const
{
  return qobject_cast<CChildFrame *>(m_tabs->currentWidget());
}

QList<CChildFrame *> CMainFrame::childFrames() const
{
  QList<CChildFrame *> frames;
  for (int i = 0; i < m_tabs->count(); ++i) {
    if (auto *frame = qobject_cast<CChildFrame *>(m_tabs->widget(i)))
      frames.append(frame);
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
  const int keep = keepActive ? m_tabs->currentIndex() : -1;
  for (int i = m_tabs->count() - 1; i >= 0; --i) {
    if (i == keep)
      continue;
    if (auto *frame = qobject_cast<CChildFrame *>(m_tabs->widget(i)))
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
  switchMenus();
  refreshEditorState();
  refreshTabs();
  emit activeViewChanged();
}

void CMainFrame::onTabCloseRequested(int index)
{
  if (auto *frame = qobject_cast<CChildFrame *>(m_tabs->widget(index)))
    frame->close();
}

void CMainFrame::onTabContextMenu(const QPoint &pos)
{
  const int index = m_tabs->tabBar()->tabAt(pos);
  if (index >= 0)
    m_tabs->setCurrentIndex(index);
  UpdateCommandStates(m_tabMenu->actions());
  m_tabMenu->popup(m_tabs->tabBar()->mapToGlobal(pos));
}

void CMainFrame::refreshTabs()
{
  for (int i = 0; i < m_tabs->count(); ++i) {
    auto *frame = qobject_cast<CChildFrame *>(m_tabs->widget(i));
    if (!frame || !frame->docTemplate())
      continue;
    const DocumentClass &cls = frame->docTemplate()->documentClass();
    const QString title = cls.title ? cls.title(frame->document()) : QString();
    const QString path = cls.pathName ? cls.pathName(frame->document()) : QString();
    const bool modified = cls.isModified && cls.isModified(frame->document());
    const QString text = modified ? title + QLatin1Char('*') : title;
    if (m_tabs->tabText(i) != text)
      m_tabs->setTabText(i, text);
    // Each tab shows its own document's path.
    m_tabs->setTabToolTip(i, path.isEmpty() ? title : QDir::toNativeSeparators(path));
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
  // Menus, toolbar, keys and the editor's context menu: the user asked.
  CCodeEditor::UserAction action;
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
  m_commands->add(CommandId::SaveAll, H{[this](int) {
                                          if (m_docManager)
                                            m_docManager->SaveEveryModified();
                                        },
                                        hasFrame, {}});
  m_commands->add(CommandId::WindowsDialog, H{[this](int) { showWindowsDialog(); }, {}, {}});
  // Pinned or tucked away, in turn.
  m_commands->add(CommandId::OptionWindow, H{[this](int) { m_optionsPane->setVisible(!m_optionsPane->isVisible()); }, {}, {}});
  m_commands->add(CommandId::OutputWindow, H{[this](int) { showOutputPane(); }, {}, {}});
  m_commands->add(CommandId::FileBrowser, H{[this](int) {
                                              m_fileBrowserPane->show();
                                              m_fileBrowserPane->raise();
                                            },
                                            {}, {}});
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

void CMainFrame::showOutputPane()
{
  if (auto *output = qobject_cast<COutputWnd *>(m_outputPane))
    output->showPane();
  else
    m_outputPane->show();
}

// --- Status bar --------------------------------------------------------

void CMainFrame::OnStatusTimer()
{
  // Only copies are read here: the page has told its state already.
  refreshEditorState();
}

QString CMainFrame::caretText(const CCodeEditor *editor)
{
  if (!editor->isResponsive())
    return QStringLiteral("Not responding");
  return editor->GetCaretText();
}

void CMainFrame::refreshEditorState()
{
  CZarnikEditView *view = GetActiveEditorView();
  if (view && view->GetEditor()) {
    // Without an editor view the pane keeps its last text.
    const QString caret = caretText(view->GetEditor());
    if (m_caretPane->text() != caret)
      m_caretPane->setText(caret);
    const QString encoding = view->GetEditor()->encoding().displayName();
    if (m_encodingPane->text() != encoding)
      m_encodingPane->setText(encoding);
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
}

// --- Window list, session, closing ---------------------------------------

void CMainFrame::showWindowsDialog()
{
  QDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Windows"));
  auto *layout = new QVBoxLayout(&dialog);
  auto *list = new QListWidget(&dialog);
  const QList<CChildFrame *> frames = childFrames();
  for (int i = 0; i < frames.size(); ++i)
    list->addItem(m_tabs->tabText(i));
  list->setCurrentRow(m_tabs->currentIndex());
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
  QStringList paths;
  int active = -1;
  const QList<CChildFrame *> frames = childFrames();
  for (CChildFrame *frame : frames) {
    const DocumentClass &cls = frame->docTemplate()->documentClass();
    const QString path = cls.pathName ? cls.pathName(frame->document()) : QString();
    if (path.isEmpty())
      continue; // untitled documents are not reopened
    if (frame == activeChildFrame())
      active = int(paths.size());
    paths.append(path);
  }
  settings.setValue(QStringLiteral("Documents"), paths);
  settings.setValue(QStringLiteral("ActiveDocument"), active);
  settings.endGroup();
  settings.sync();
}

bool CMainFrame::RestoreWindowLayout()
{
  QSettings settings = AppSettings::openProfile();
  settings.beginGroup(QString::fromLatin1(WorkspaceSection));
  const QByteArray geometry = settings.value(QStringLiteral("Geometry")).toByteArray();
  const QByteArray state = settings.value(QStringLiteral("State")).toByteArray();
  const QStringList paths = settings.value(QStringLiteral("Documents")).toStringList();
  const int active = settings.value(QStringLiteral("ActiveDocument"), -1).toInt();
  settings.endGroup();
  if (!geometry.isEmpty())
    restoreGeometry(geometry);
  if (!state.isEmpty())
    restoreState(state);
  if (!m_docManager)
    return false;
  QObject *activeDocument = nullptr;
  int opened = 0;
  for (int i = 0; i < paths.size(); ++i) {
    if (!QFileInfo(paths.at(i)).isFile())
      continue;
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
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
  // A close delivered while a page call waits (a window manager's close is
  // not user input) is taken up once the wait is over.
  if (CCodeEditor::syncCallActive()) {
    event->ignore();
    CCodeEditor::runWhenIdle(this, [this] { close(); });
    return;
  }
  CCodeEditor::UserAction action;
  // Every save question first; a cancel keeps the program running.
  if (m_docManager && !m_docManager->SaveAllModified()) {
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
