// The command table of the main frame: texts, accelerators (table 128),
// menus 128 and 130, the tab menu 423 and the toolbar (336).

#include "shell/mainframe.h"

#include "app/commandids.h"
#include "shell/docmanager.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QToolBar>

namespace {

struct CommandText
{
  int id;
  const char *text;
};

// One text per command; menus 128 and 130 show the same texts.
const CommandText kCommandTexts[] = {
  {CommandId::New, "&New\tCtrl+N"},
  {CommandId::Open, "&Open...\tCtrl+O"},
  {CommandId::Close, "&Close\tCtrl+W"},
  {CommandId::CloseAll, "Close All\tCtrl+Shit+W"},
  {CommandId::Save, "&Save\tCtrl+S"},
  {CommandId::SaveAs, "Save &As...\tCtrl+Alt+S"},
  {CommandId::SaveCopyAs, "Save a Copy As..."},
  {CommandId::SaveAll, "Save All\tShit+Ctrl+S"},
  {CommandId::Print, "&Print...\tCtrl+P"},
  {CommandId::PrintPreview, "Print Pre&view"},
  {CommandId::PrintSetup, "P&rint Setup..."},
  {CommandId::AppExit, "E&xit"},
  {CommandId::Undo, "&Undo\tCtrl+Z"},
  {CommandId::Redo, "Redo\tCtrl+Y"},
  {CommandId::Cut, "Cu&t\tCtrl+X"},
  {CommandId::Copy, "&Copy\tCtrl+C"},
  {CommandId::Paste, "&Paste\tCtrl+V"},
  {CommandId::SelectAll, "Select A&ll\tCtrl+A"},
  {CommandId::Find, "&Find...\tCtrl+F"},
  {CommandId::FindPrevious, "Find Previous\tCtrl+Shift+K"},
  {CommandId::FindNext, "F&ind Next\tCtrl+K"},
  {CommandId::Replace, "R&eplace\tCtrl+H"},
  {CommandId::GoToLine, "Go to Line..."},
  {CommandId::WordWrap, "Word Wrap"},
  {CommandId::ToggleComments, "Toggle Comments\tCtrl+/"},
  {CommandId::ToggleBlockComments, "Toggle Block Comments\tCtrl+Shift+/"},
  {CommandId::FoldSelection, "Fold Selection\tAlt+L"},
  {CommandId::UnfoldSelection, "Unfold Selection\tAlt+Shift+L"},
  {CommandId::FoldAll, "Fold all\tAlt+O"},
  {CommandId::UnfoldAll, "Unfold All\tAlt+Shift+O"},
  {CommandId::MakeUpperCase, "Make Upper Case\tCtrl+U"},
  {CommandId::MakeLowerCase, "Make Lower Case\tCtrl+Shift+U"},
  {CommandId::Indent, "Indent\tTab"},
  {CommandId::Outdent, "Outdent\tShift+Tab"},
  {CommandId::RemoveLeadingSpaces, "Remove Leading Spaces"},
  {CommandId::RemoveTrailingSpaces, "Remove Trailing Spaces"},
  {CommandId::RemoveLeadingTrailingSpaces, "Remove Leading and Trailing Spaces"},
  {CommandId::RemoveExtraSpaces, "Remove only Extra Spaces"},
  {CommandId::TransformToSingleLine, "Transform to a Single Line"},
  {CommandId::MultiLineTextInsertion, "Multi Line Text Insertion"},
  {CommandId::OpenInlineEditor, "Open Inline Editor"},
  {CommandId::ShowAllCharacters, "Show All Characters"},
  {CommandId::ShowIndentGuide, "Show Indent Guid"},
  {CommandId::FileBrowser, "File Browser"},
  {CommandId::OptionWindow, "Option Window"},
  {CommandId::OutputWindow, "Output Window"},
  {CommandId::Run, "Run"},
  {CommandId::Stop, "Stop"},
  {CommandId::TestOnBrowser, "Test on Browser"},
  {CommandId::ServerStart, "Start"},
  {CommandId::ServerStop, "Stop"},
  {CommandId::Configure, "Configure"},
  {CommandId::NewWindow, "New Window"},
  {CommandId::WindowsDialog, "&Windows..."},
  {CommandId::Help, "&Help"},
  {CommandId::About, "&About Zarnik..."},
  {CommandId::CloseAllButThis, "Close All But This"},
  {CommandId::ColorPicker, "Color Picker"},
  // Accelerator-only commands.
  {CommandId::SendStopMessage, "Send Stop Message"},
  {CommandId::NextPane, "Next Pane"},
  {CommandId::PrevPane, "Previous Pane"},
};

struct Accelerator
{
  int id;
  QList<QKeySequence> keys;
};

// Table 128. The key of "/" is also "?" with Shift on most layouts, so the
// block comment accepts both spellings.
QList<Accelerator> acceleratorTable()
{
  using K = QKeySequence;
  return {
    {CommandId::New, {K(Qt::CTRL | Qt::Key_N)}},
    {CommandId::Open, {K(Qt::CTRL | Qt::Key_O)}},
    {CommandId::Close, {K(Qt::CTRL | Qt::Key_W)}},
    {CommandId::CloseAll, {K(Qt::CTRL | Qt::SHIFT | Qt::Key_W)}},
    {CommandId::Save, {K(Qt::CTRL | Qt::Key_S)}},
    {CommandId::SaveAs, {K(Qt::CTRL | Qt::ALT | Qt::Key_S)}},
    {CommandId::SaveAll, {K(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}},
    {CommandId::Print, {K(Qt::CTRL | Qt::Key_P)}},
    {CommandId::AppExit, {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Q)}},
    {CommandId::TestOnBrowser, {K(Qt::CTRL | Qt::Key_R)}},
    {CommandId::Run, {K(Qt::CTRL | Qt::SHIFT | Qt::Key_R)}},
    {CommandId::SendStopMessage, {K(Qt::CTRL | Qt::Key_Q)}},
    {CommandId::NextPane, {K(Qt::Key_F6)}},
    {CommandId::PrevPane, {K(Qt::SHIFT | Qt::Key_F6)}},
    {CommandId::FoldAll, {K(Qt::ALT | Qt::Key_O)}},
    {CommandId::UnfoldAll, {K(Qt::ALT | Qt::SHIFT | Qt::Key_O)}},
    {CommandId::FoldSelection, {K(Qt::ALT | Qt::Key_L)}},
    {CommandId::UnfoldSelection, {K(Qt::ALT | Qt::SHIFT | Qt::Key_L)}},
    {CommandId::Undo, {K(Qt::CTRL | Qt::Key_Z)}},
    {CommandId::Redo, {K(Qt::CTRL | Qt::Key_Y)}},
    {CommandId::Cut, {K(Qt::CTRL | Qt::Key_X)}},
    {CommandId::Copy, {K(Qt::CTRL | Qt::Key_C)}},
    {CommandId::Paste, {K(Qt::CTRL | Qt::Key_V)}},
    {CommandId::SelectAll, {K(Qt::CTRL | Qt::Key_A)}},
    {CommandId::Find, {K(Qt::CTRL | Qt::Key_F)}},
    {CommandId::FindNext, {K(Qt::CTRL | Qt::Key_K)}},
    {CommandId::FindPrevious, {K(Qt::CTRL | Qt::SHIFT | Qt::Key_K)}},
    {CommandId::Replace, {K(Qt::CTRL | Qt::Key_H)}},
    {CommandId::GoToLine, {K(Qt::CTRL | Qt::Key_G)}},
    {CommandId::ToggleComments, {K(Qt::CTRL | Qt::Key_Slash)}},
    {CommandId::ToggleBlockComments,
     {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Slash), K(Qt::CTRL | Qt::SHIFT | Qt::Key_Question), K(Qt::CTRL | Qt::Key_Question)}},
    {CommandId::MakeUpperCase, {K(Qt::CTRL | Qt::Key_U)}},
    {CommandId::MakeLowerCase, {K(Qt::CTRL | Qt::SHIFT | Qt::Key_U)}},
    {CommandId::Indent, {K(Qt::CTRL | Qt::Key_Tab)}},
    {CommandId::Outdent, {K(Qt::SHIFT | Qt::Key_Backtab), K(Qt::SHIFT | Qt::Key_Tab)}},
  };
}

// Toolbar 336 ({0} is a separator) and the short glyph its button shows.
struct ToolButton
{
  int id;
  const char *glyph;
};
const ToolButton kToolbar[] = {
  {CommandId::New, "N"}, {CommandId::Open, "O"}, {CommandId::Save, "S"}, {CommandId::SaveAll, "SA"},
  {CommandId::Close, "X"}, {CommandId::CloseAll, "XA"}, {CommandId::Print, "P"}, {0, nullptr},
  {CommandId::SelectAll, "A"}, {CommandId::Cut, "Ct"}, {CommandId::Copy, "Cp"}, {CommandId::Paste, "Pa"},
  {CommandId::Undo, "\xe2\x86\xb6"}, {CommandId::Redo, "\xe2\x86\xb7"}, {0, nullptr},
  {CommandId::Find, "F"}, {CommandId::Replace, "R"}, {CommandId::FindNext, "F>"}, {0, nullptr},
  {CommandId::WordWrap, "W"}, {CommandId::ShowAllCharacters, "\xc2\xb6"}, {CommandId::ShowIndentGuide, "|"}, {0, nullptr},
  {CommandId::OptionWindow, "Op"}, {CommandId::ColorPicker, "Co"},
};

QIcon glyphIcon(const QString &glyph)
{
  QPixmap pixmap(26, 26);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient gradient(0, 0, 0, 26);
  gradient.setColorAt(0, QColor(0xFF, 0xDD, 0x7E));
  gradient.setColorAt(1, QColor(0xFF, 0xF2, 0xC3));
  painter.setBrush(gradient);
  painter.setPen(QColor(0, 0, 0));
  painter.drawRoundedRect(QRectF(1.5, 1.5, 23, 23), 4, 4);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(glyph.size() > 1 ? 10 : 13);
  painter.setFont(font);
  painter.drawText(QRect(0, 0, 26, 26), Qt::AlignCenter, glyph);
  return QIcon(pixmap);
}

} // namespace

void CMainFrame::createActions()
{
  for (const CommandText &entry : kCommandTexts) {
    auto *action = new QAction(QString::fromUtf8(entry.text), this);
    action->setData(entry.id);
    const int id = entry.id;
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    // Window actions are what the editor page's key filter looks for.
    addAction(action);
    m_actions.insert(id, action);
  }
  for (const Accelerator &accelerator : acceleratorTable()) {
    QAction *action = m_actions.value(accelerator.id);
    action->setShortcuts(accelerator.keys);
    action->setShortcutContext(Qt::WindowShortcut);
  }
  for (int id : {int(CommandId::WordWrap), int(CommandId::ShowAllCharacters), int(CommandId::ShowIndentGuide)})
    m_actions.value(id)->setCheckable(true);
  // The server's Stop shares its text with the runner's; keep them apart for
  // tests and tools that look actions up by text.
  m_actions.value(CommandId::ServerStop)->setObjectName(QStringLiteral("ServerStop"));

  for (int i = 0; i < 10; ++i) {
    auto *action = new QAction(this);
    const int id = CommandId::RecentFileFirst + i;
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, i] { onRecentFile(i); });
    m_recentActions.append(action);
  }
}

void CMainFrame::createMenus()
{
  const auto a = [this](int id) { return m_actions.value(id); };
  const auto addAll = [&](QMenu *menu, std::initializer_list<int> ids) {
    for (int id : ids) {
      if (id == 0)
        menu->addSeparator();
      else
        menu->addAction(a(id));
    }
  };

  for (int menuId : {int(MenuId::MainNoDocument), int(MenuId::MainDocument)}) {
    const bool withDocument = menuId == MenuId::MainDocument;
    QList<QMenu *> popups;

    auto *file = new QMenu(QStringLiteral("&File"), this);
    addAll(file, {CommandId::New, CommandId::Open, CommandId::Close, CommandId::CloseAll, 0, CommandId::Save, CommandId::SaveAs,
                  CommandId::SaveCopyAs, CommandId::SaveAll, 0, CommandId::Print, CommandId::PrintPreview, CommandId::PrintSetup, 0});
    // The place of the recent-file list; filled each time the menu opens.
    auto *recentPlaceholder = file->addAction(QStringLiteral("Recent File"));
    recentPlaceholder->setData(int(CommandId::RecentFileFirst));
    recentPlaceholder->setEnabled(false);
    recentPlaceholder->setObjectName(QStringLiteral("RecentFilePlaceholder"));
    file->addSeparator();
    file->addAction(a(CommandId::AppExit));
    connect(file, &QMenu::aboutToShow, this, [this, file] { populateRecentFiles(file); });
    popups.append(file);

    auto *edit = new QMenu(QStringLiteral("&Edit"), this);
    addAll(edit, {CommandId::Undo, CommandId::Redo, 0, CommandId::Cut, CommandId::Copy, CommandId::Paste, CommandId::SelectAll, 0,
                  CommandId::Find, CommandId::FindPrevious, CommandId::FindNext, CommandId::Replace, CommandId::GoToLine, 0,
                  CommandId::WordWrap, 0});
    QMenu *format = edit->addMenu(QStringLiteral("Format.."));
    addAll(format, {CommandId::ToggleComments, CommandId::ToggleBlockComments, 0, CommandId::FoldSelection, CommandId::UnfoldSelection,
                    CommandId::FoldAll, CommandId::UnfoldAll, 0, CommandId::MakeUpperCase, CommandId::MakeLowerCase, 0,
                    CommandId::Indent, CommandId::Outdent});
    QMenu *advanced = edit->addMenu(QStringLiteral("Advanced"));
    addAll(advanced, {CommandId::RemoveLeadingSpaces, CommandId::RemoveTrailingSpaces, CommandId::RemoveLeadingTrailingSpaces,
                      CommandId::RemoveExtraSpaces, CommandId::TransformToSingleLine, 0, CommandId::MultiLineTextInsertion});
    edit->addAction(a(CommandId::OpenInlineEditor));
    popups.append(edit);

    auto *view = new QMenu(QStringLiteral("&View"), this);
    view->addSeparator();
    addAll(view, {CommandId::ShowAllCharacters, CommandId::ShowIndentGuide});
    QMenu *other = view->addMenu(QStringLiteral("Other Windows"));
    addAll(other, {CommandId::FileBrowser, CommandId::OptionWindow, CommandId::OutputWindow});
    popups.append(view);

    auto *run = new QMenu(QStringLiteral("Run"), this);
    addAll(run, {CommandId::Run, CommandId::Stop, 0, CommandId::TestOnBrowser});
    QMenu *server = run->addMenu(QStringLiteral("Server"));
    addAll(server, {CommandId::ServerStart, CommandId::ServerStop});
    if (withDocument)
      addAll(run, {0, CommandId::Configure});
    popups.append(run);

    auto *window = new QMenu(QStringLiteral("Window"), this);
    addAll(window, {CommandId::NewWindow, CommandId::WindowsDialog});
    popups.append(window);

    auto *help = new QMenu(QStringLiteral("&Help"), this);
    if (withDocument)
      help->addAction(a(CommandId::Help));
    help->addAction(a(CommandId::About));
    popups.append(help);

    // States are refreshed for every menu level as it opens.
    for (QMenu *popup : popups) {
      QList<QMenu *> levels{popup};
      for (int i = 0; i < levels.size(); ++i) {
        QMenu *level = levels.at(i);
        connect(level, &QMenu::aboutToShow, this, [this, level] { UpdateCommandStates(level->actions()); });
        for (QAction *item : level->actions()) {
          if (item->menu())
            levels.append(item->menu());
        }
      }
    }
    m_menus.insert(menuId, popups);
  }

  // Tab menu 423, popup "Tab Close Method".
  m_tabMenu = new QMenu(QStringLiteral("Tab Close Method"), this);
  addAll(m_tabMenu, {CommandId::Close, CommandId::CloseAll, CommandId::CloseAllButThis});
}

void CMainFrame::createToolBar()
{
  m_toolBar = new QToolBar(QStringLiteral("Standard"), this);
  m_toolBar->setObjectName(QStringLiteral("Toolbar128"));
  m_toolBar->setIconSize(QSize(26, 26));
  m_toolBar->setMovable(false); // locked: not customisable
  for (const ToolButton &button : kToolbar) {
    if (button.id == 0) {
      m_toolBar->addSeparator();
      continue;
    }
    QAction *action = m_actions.value(button.id);
    if (action->icon().isNull())
      action->setIcon(glyphIcon(QString::fromUtf8(button.glyph)));
    m_toolBar->addAction(action);
  }
  addToolBar(Qt::TopToolBarArea, m_toolBar);
}

void CMainFrame::populateRecentFiles(QMenu *fileMenu)
{
  QAction *placeholder = nullptr;
  for (QAction *item : fileMenu->actions()) {
    if (item->objectName() == QLatin1String("RecentFilePlaceholder"))
      placeholder = item;
  }
  for (QAction *item : std::as_const(m_recentActions))
    fileMenu->removeAction(item);
  if (!placeholder)
    return;
  const CRecentFileList &recent = m_docManager->recentFiles();
  placeholder->setVisible(recent.files().isEmpty());
  for (int i = 0; i < recent.files().size() && i < m_recentActions.size(); ++i) {
    QAction *item = m_recentActions.at(i);
    item->setText(recent.menuText(i));
    fileMenu->insertAction(placeholder, item);
  }
}
