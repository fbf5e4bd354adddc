// The main frame's documents: the tab groups that stand side by side, the
// tabs in them (adding, activating, moving between groups, closing), the
// tab texts and the window title, and the menus that follow the active tab.
// Part of CMainFrame (see mainframe.h); user-interface thread only.

#include "shell/mainframe.h"

#include "core/commandids.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "settings/optiondock.h"
#include "shell/childframe.h"
#include "shell/docmanager.h"
#include "shell/doctemplate.h"

#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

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
