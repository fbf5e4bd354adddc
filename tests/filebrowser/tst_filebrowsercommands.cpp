// The file browser pane with the commands its install function registers:
// the context menu and what each of its commands does to real files and to
// the tree, the filter bar, the presets menu, and the refusals (a name that
// is not the entry's own, a name that would reach elsewhere).

#include "common/testenv.h"
#include "core/commandids.h"
#include "core/commandregistry.h"
#include "filebrowser/filebrowsercommands.h"
#include "filebrowser/filebrowserdockpane.h"
#include "filebrowser/filebrowseroptionwnd.h"
#include "filebrowser/filetreewnd.h"
#include "filebrowser/newfoldernamedlg.h"
#include "ui/messagebox.h"
#include "ui/zarnikbutton.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Receives what QDesktopServices would hand to the desktop.
class UrlRecorder : public QObject
{
  Q_OBJECT

public:
  // Filled by open() and emptied in init(), so a test sees only the addresses sent since its own
  // start.
  QList<QUrl> urls;

public slots:
  // QDesktopServices finds this slot by the name "open" passed in init() and calls it with one
  // QUrl, so a change to its name, signature or slot section breaks the hand-over at run time, not
  // at compile time.
  void open(const QUrl &url) { urls << url; }
};

// Runs the browser commands against a new temporary folder and a new pane for each test function
// and data row. The usual path is showFolder(), rightClick(), run(), then checks on the disk, the
// tree and the lists that the hooks and box responders fill. Commands work on the path remembered
// from the last right click, so the click has to come before run().
class TestFileBrowserCommands : public QObject
{
  Q_OBJECT

private slots:
  void init();
  void cleanup();

  void paneCreation_makesProjectsFolderAndFilterBar();
  void contextMenu_onItemOnly_keepsPreviousPath();
  void filterBar_enterAppliesFilter_presetsKeepIt();
  void presetMenu_reRootsTree();
  void newFile_firstFreeNumber_shownUnderFolder_data();
  void newFile_firstFreeNumber_shownUnderFolder();
  void newFolder_dialogAndTree();
  void newFolder_refusals_data();
  void newFolder_refusals();
  void rename_changesLabelOnlyWhenDone();
  void rename_documentsFollowTheirFile();
  void rename_existingName_errorAndLabelReverts();
  void delete_askFirst_removeForGood();
  void delete_linkToFolder_leavesTarget();
  void delete_vanishedEntry_isSilent();
  void open_fileInEditor_folderOnDesktop();
  void print_folderNothing_withoutHandlerMessage_withLpArguments();
  void inexactName_everyCommandRefusesAndTouchesNothing();

private:
  // The tree can still be busy after a call returns, so its items may be inspected only after
  // this. The result is false when the tree is still busy after 20000 ms, which is why callers
  // wrap it in QVERIFY.
  bool settle() { return ZarnikTest::waitFor([this] { return !tree()->isBusy(); }, 20000); }
  CFileTreeWnd *tree() const { return m_pane->tree(); }
  // Only joins text: the entry need not exist, which lets tests also ask for paths that must be
  // absent.
  QString path(const QString &relative) const { return m_dir->filePath(relative); }
  // The folder open in the tree with its entries read.
  QTreeWidgetItem *showFolder(const QString &folder);
  // The right click on the item with this path; false when there is none.
  bool rightClick(const QString &itemPath);
  // Works only while the tree is rooted at "/", as showFolder() leaves it, because the walk starts
  // with an item of that name.
  QTreeWidgetItem *itemAt(const QString &itemPath) const;
  // The result tells whether the registry ran the command, not whether the command achieved
  // anything: cancelled and refused operations also return true here.
  bool run(int id) { return m_registry.run(id); }
  // Answers the next "New Folder Name" dialog: types `name` (unless null) and presses OK.
  void answerFolderDialog(const QString &name, bool cancel = false);

  std::unique_ptr<QTemporaryDir> m_dir;
  // Declared after m_dir, so the pane is destroyed before the folder it displays even without the
  // explicit resets in cleanup().
  std::unique_ptr<CFileBrowserDockPane> m_pane;
  CommandRegistry m_registry;
  QStringList m_opened;
  // Texts of the plain message boxes, in order. A question such as the one before a delete lands
  // here too, so tests clear the list before checking the next text.
  QStringList m_messages;
  // Each entry is caption, "|", text. An error box without a caption therefore gives an entry that
  // begins with "|".
  QStringList m_errors;
  // Read when a box is raised, not when the responder is installed, so a test can switch from
  // Cancel to OK between two commands.
  int m_messageAnswer = AppMessageOk;
  // The openDocuments hook returns the current value on each call, so a test may fill this after
  // init() has installed the hooks. Each element pairs a path with the callback that receives the
  // new path after a rename.
  QList<OpenDocumentRef> m_documents;
  QStringList m_followed;
  UrlRecorder m_urls;
};

// QtTest calls this before each test function and each data row. The pane must exist before
// install(), which takes its pointer, and the responders must be in place before a command runs,
// since they answer the boxes instead of a user.
void TestFileBrowserCommands::init()
{
  m_dir = std::make_unique<QTemporaryDir>();
  QVERIFY(m_dir->isValid());
  // An empty registry drops the commands of the previous test, which were installed for a pane
  // that cleanup() has destroyed.
  m_registry = CommandRegistry();
  m_pane = std::make_unique<CFileBrowserDockPane>();
  m_pane->resize(400, 700);
  m_pane->show();
  // Later steps use item rectangles and simulated clicks, which need a window that is really on
  // screen and laid out.
  QVERIFY(QTest::qWaitForWindowExposed(m_pane.get()));
  m_opened.clear();
  m_messages.clear();
  m_errors.clear();
  m_followed.clear();
  m_documents.clear();
  m_messageAnswer = AppMessageOk;
  FileBrowserHooks hooks;
  hooks.openInEditor = [this](const QString &p) { m_opened << p; };
  hooks.openDocuments = [this] { return m_documents; };
  FileBrowserCommands::install(m_registry, m_pane.get(), hooks);
  SetAppMessageResponder([this](const QString &text) {
    m_messages << text;
    return m_messageAnswer;
  });
  SetErrorBoxResponder([this](const QString &caption, const QString &text) {
    m_errors << caption + QLatin1Char('|') + text;
    return int(AppMessageOk);
  });
  // Catches addresses with the "file" scheme, the kind QUrl::fromLocalFile() makes, so no desktop
  // program starts during the tests.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_urls, "open");
  m_urls.urls.clear();
}

// Runs after each test function, including those that stopped at a failed check. The global
// handlers are removed first because they refer to this object. The pane may already be gone, as
// in the print test, and resetting an empty pointer does nothing.
void TestFileBrowserCommands::cleanup()
{
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  SetAppMessageResponder({});
  SetErrorBoxResponder({});
  m_pane.reset();
  // The pane has been destroyed by now, so no tree is showing the folder while it is removed.
  FileOperations::DeletePath(m_dir->path());
  m_dir.reset();
}

// Loads the tree from "/" again, reveals the folder and waits for the reading to end. The current
// item is then compared with the requested path, so a reveal that stopped at a parent gives null
// instead of the wrong item.
QTreeWidgetItem *TestFileBrowserCommands::showFolder(const QString &folder)
{
  if (!tree()->LoadTree(QString()) || !tree()->RevealPath(folder) || !settle())
    return nullptr;
  QTreeWidgetItem *item = tree()->currentItem();
  return item && tree()->PathOfItem(item) == folder ? item : nullptr;
}

// Walks down one name at a time. For "/tmp/x/a.txt" the split gives tmp, x, a.txt, and with "/"
// put in front four lookups follow, the first among the top-level items because level is still
// null. The first missing name ends the walk with null.
QTreeWidgetItem *TestFileBrowserCommands::itemAt(const QString &itemPath) const
{
  QTreeWidgetItem *level = nullptr;
  QStringList names = itemPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  names.prepend(QStringLiteral("/"));
  for (const QString &name : std::as_const(names)) {
    level = tree()->childNamed(level, name);
    if (!level)
      return nullptr;
  }
  return level;
}

// The item is scrolled into view first, because its rectangle is in viewport coordinates and the
// menu is requested at the rectangle's centre. The menu is hidden again so that it cannot take
// later clicks, while the context path it set stays for run().
bool TestFileBrowserCommands::rightClick(const QString &itemPath)
{
  QTreeWidgetItem *item = itemAt(itemPath);
  if (!item)
    return false;
  tree()->scrollToItem(item);
  const bool shown = m_pane->ShowContextMenu(tree()->visualItemRect(item).center());
  m_pane->contextMenu()->hide();
  return shown;
}

// Must be called before run(): the dialog holds run() until it is answered, so the answer has to
// come from a timer firing in the dialog's own event loop. Call it only when a dialog will appear,
// since the timer polls every 10 ms until it finds one and would otherwise answer the dialog of a
// later test.
void TestFileBrowserCommands::answerFolderDialog(const QString &name, bool cancel)
{
  auto *driver = new QTimer(this);
  driver->setInterval(10);
  connect(driver, &QTimer::timeout, driver, [driver, name, cancel] {
    auto *dialog = qobject_cast<CNewFolderNameDlg *>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
      return;
    // Stopped before the clicks, as a click can process events and a second tick would then answer
    // the same dialog twice.
    driver->stop();
    driver->deleteLater();
    if (cancel) {
      QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
      return;
    }
    // Null and empty differ here: a null name leaves the proposed text in place, while an empty
    // but non-null one clears the field.
    if (!name.isNull())
      dialog->nameEdit()->setText(name);
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    // OK with an empty name keeps the dialog open: end it for the test.
    if (dialog->isVisible())
      dialog->reject();
  });
  driver->start();
}

void TestFileBrowserCommands::paneCreation_makesProjectsFolderAndFilterBar()
{
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  QVERIFY(QFileInfo(documents + QStringLiteral("/Zarnik Projects")).isDir());
  QCOMPARE(m_pane->windowTitle(), QStringLiteral("File Browser"));
  QCOMPARE(m_pane->objectName(), QStringLiteral("FileBrowserPane453"));
  CFileBrowserOptionWnd *bar = m_pane->filterBar();
  QVERIFY(bar);
  QCOMPARE(bar->height(), 40);
  QCOMPARE(bar->filterEdit()->text(), QStringLiteral("*.*"));
  QCOMPARE(bar->filterEdit()->toolTip(), QStringLiteral("Comma  separated filter list (e.g. *.cpp, *.h)"));
  QCOMPARE(bar->menuButton()->text(), QStringLiteral("Display Path.."));
  QCOMPARE(bar->menuButton()->menu(), m_pane->presetMenu());
  QCOMPARE(tree()->topLevelItemCount(), 1);
  QCOMPARE(tree()->topLevelItem(0)->text(0), QStringLiteral("/"));
  // The tree fills the pane below the bar.
  QCOMPARE(tree()->geometry().top(), bar->geometry().bottom() + 1);
}

// Checks that the right click sets path, item and current row together, and that a click on blank
// space changes none of what was remembered.
void TestFileBrowserCommands::contextMenu_onItemOnly_keepsPreviousPath()
{
  QVERIFY(ZarnikTest::writeFile(*m_dir, QStringLiteral("a.txt"), "a") != QString());
  QVERIFY(showFolder(m_dir->path()));
  QVERIFY(rightClick(path(QStringLiteral("a.txt"))));
  QCOMPARE(m_pane->contextPath(), path(QStringLiteral("a.txt")));
  QCOMPARE(m_pane->contextItem(), itemAt(path(QStringLiteral("a.txt"))));
  QCOMPARE(tree()->currentItem(), m_pane->contextItem());

  QStringList texts;
  for (QAction *action : m_pane->contextMenu()->actions())
    texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  QCOMPARE(texts, (QStringList{"Open", "Open with Default Application", "-", "New Folder", "New File", "Rename",
                               "Delete", "-", "Print"}));

  // Empty space below the last item: no menu, the path stays.
  QVERIFY(tree()->LoadTree(m_dir->path()));
  // The tree now starts at the temporary folder instead of "/", so it holds just two rows, the
  // folder and a.txt. That leaves blank space at the bottom of a pane 700 pixels high, where the
  // next click goes.
  tree()->topLevelItem(0)->setExpanded(true);
  QVERIFY(settle());
  QVERIFY(!m_pane->ShowContextMenu(QPoint(5, tree()->viewport()->height() - 2)));
  QVERIFY(!m_pane->contextMenu()->isVisible());
  QCOMPARE(m_pane->contextPath(), path(QStringLiteral("a.txt")));
}

// Follows the filter from the edit field through Enter to the tree, then checks that the presets
// leave it alone.
void TestFileBrowserCommands::filterBar_enterAppliesFilter_presetsKeepIt()
{
  for (const char *name : {"a.cpp", "b.h", "c.txt"})
    QVERIFY(ZarnikTest::writeFile(*m_dir, QString::fromLatin1(name), "x") != QString());
  QTreeWidgetItem *folder = showFolder(m_dir->path());
  QVERIFY(folder);
  // A popup left by an earlier case would take the click; the view places
  // its rows lazily, and a crowded or long-named temporary folder can push
  // the row's middle out of sight: click on the row's label, once that point
  // is inside the viewport and shows this very row.
  while (QWidget *popup = QApplication::activePopupWidget())
    popup->close();
  tree()->scrollToItem(folder);
  const auto labelPoint = [this, folder] {
    const QRect row = tree()->visualItemRect(folder);
    return QPoint(row.left() + qMin(12, row.width() / 2), row.center().y());
  };
  QTRY_VERIFY(tree()->viewport()->rect().contains(labelPoint()) && tree()->itemAt(labelPoint()) == folder);
  // Makes the folder the current path, which becomes the root of the tree when the filter is
  // applied below.
  QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, labelPoint());
  QCOMPARE(tree()->currentPath(), m_dir->path());

  QLineEdit *edit = m_pane->filterBar()->filterEdit();
  edit->setText(QStringLiteral("*.cpp, *.h"));
  QCOMPARE(tree()->filterPatterns(), QStringLiteral("*.*")); // nothing until Enter
  QTest::keyClick(edit, Qt::Key_Return);
  QVERIFY(settle());
  QCOMPARE(tree()->filterPatterns(), QStringLiteral("*.cpp, *.h"));
  QCOMPARE(tree()->topLevelItem(0)->text(0), m_dir->path());
  // a.cpp and b.h match the two patterns, c.txt does not, which leaves 2 of the 3 files.
  QCOMPARE(tree()->topLevelItem(0)->childCount(), 2);

  // Both presets run before the checks: pattern, edit text and the count of 2 entries must all be
  // the same as before them.
  QVERIFY(run(CommandId::PresetNoFilter));
  QVERIFY(run(CommandId::PresetCurrentSelection));
  QVERIFY(settle());
  QCOMPARE(tree()->filterPatterns(), QStringLiteral("*.cpp, *.h"));
  QCOMPARE(tree()->topLevelItem(0)->childCount(), 2);
  QCOMPARE(edit->text(), QStringLiteral("*.cpp, *.h"));
}

// Fires the presets through their menu actions instead of run(), so the link from action to
// command is covered as well. After each one the root item's text is the full path of the chosen
// folder.
void TestFileBrowserCommands::presetMenu_reRootsTree()
{
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  QStringList texts;
  for (QAction *action : m_pane->presetMenu()->actions())
    texts << action->text();
  QCOMPARE(texts, (QStringList{"No Filter", "Current Selection", "Zarnik Projects", "Desktop", "Document",
                               "Program Files", "Program Files(86)"}));
  QCOMPARE(m_pane->presetMenu()->title(), QStringLiteral("Select Filter"));

  m_pane->commandAction(CommandId::PresetZarnikProjects)->trigger();
  QVERIFY(settle());
  QCOMPARE(tree()->topLevelItem(0)->text(0), documents + QStringLiteral("/Zarnik Projects"));
  m_pane->commandAction(CommandId::PresetDocument)->trigger();
  QVERIFY(settle());
  QCOMPARE(tree()->topLevelItem(0)->text(0), documents);
  QVERIFY(tree()->topLevelItem(0)->isExpanded());
  QVERIFY(tree()->childNamed(tree()->topLevelItem(0), QStringLiteral("Zarnik Projects")));
  m_pane->commandAction(CommandId::PresetProgramFiles)->trigger();
  QVERIFY(settle());
  QCOMPARE(tree()->topLevelItem(0)->text(0), QStringLiteral("/usr"));
}

// A name in "present" that ends with a slash is made as a folder, any other as a file. "onFile"
// moves the right click from the folder to other.txt inside it.
void TestFileBrowserCommands::newFile_firstFreeNumber_shownUnderFolder_data()
{
  QTest::addColumn<QStringList>("present");
  QTest::addColumn<bool>("onFile");
  QTest::addColumn<QString>("created");
  QTest::newRow("first") << QStringList{} << false << "New File1.txt";
  // Numbers 1 and 3 are taken, so the lowest free one is 2, not the 4 that counting on from the
  // highest would give.
  QTest::newRow("gap reused") << QStringList{"New File1.txt", "New File3.txt"} << false << "New File2.txt";
  QTest::newRow("a folder takes the name too") << QStringList{"New File1.txt/"} << false << "New File2.txt";
  QTest::newRow("on a file: beside it") << QStringList{"other.txt"} << true << "New File1.txt";
}

// Builds the row's entries in a folder "work", runs New File and checks both the new file and that
// the existing ones kept their content.
void TestFileBrowserCommands::newFile_firstFreeNumber_shownUnderFolder()
{
  QFETCH(QStringList, present);
  QFETCH(bool, onFile);
  QFETCH(QString, created);
  QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("work")));
  for (const QString &name : present) {
    // The slash is only a marker of this table, so it is cut off before the folder is made.
    if (name.endsWith(QLatin1Char('/')))
      QVERIFY(QDir(path(QStringLiteral("work"))).mkdir(name.chopped(1)));
    else
      QVERIFY(ZarnikTest::writeFile(path(QStringLiteral("work/") + name), "keep") != QString());
  }
  QVERIFY(showFolder(path(QStringLiteral("work"))));
  QVERIFY(rightClick(onFile ? path(QStringLiteral("work/other.txt")) : path(QStringLiteral("work"))));
  QVERIFY(run(CommandId::FileBrowserNewFile));
  QVERIFY(settle());
  QVERIFY(m_messages.isEmpty() && m_errors.isEmpty());
  const QString newPath = path(QStringLiteral("work/") + created);
  QVERIFY(QFileInfo(newPath).isFile());
  QCOMPARE(QFileInfo(newPath).size(), 0);
  QTreeWidgetItem *item = itemAt(newPath);
  QVERIFY(item);
  QVERIFY(item->parent()->isExpanded());
  for (const QString &name : present) {
    // The files were written with "keep", which is 4 bytes. Another size would mean that the
    // command had written over one of them.
    if (!name.endsWith(QLatin1Char('/')))
      QCOMPARE(QFileInfo(path(QStringLiteral("work/") + name)).size(), 4);
  }
}

// Goes through Cancel, the proposed name and a typed name with one right click, since the context
// path stays on the temporary folder throughout.
void TestFileBrowserCommands::newFolder_dialogAndTree()
{
  QVERIFY(showFolder(m_dir->path()));
  QVERIFY(rightClick(m_dir->path()));

  // The dialog starts with "New Folder"; Cancel makes nothing.
  answerFolderDialog(QString(), true);
  // A cancelled dialog still counts as a command that ran, so the proof that nothing was made is
  // the missing folder.
  QVERIFY(run(CommandId::FileBrowserNewFolder));
  QVERIFY(!QFileInfo::exists(path(QStringLiteral("New Folder"))));

  // OK with the proposed name.
  answerFolderDialog(QString());
  QVERIFY(run(CommandId::FileBrowserNewFolder));
  QVERIFY(settle());
  QVERIFY(QFileInfo(path(QStringLiteral("New Folder"))).isDir());
  QVERIFY(itemAt(path(QStringLiteral("New Folder"))));

  // A typed name, blanks and all.
  answerFolderDialog(QStringLiteral(" spaced "));
  QVERIFY(run(CommandId::FileBrowserNewFolder));
  QVERIFY(settle());
  // The blanks at both ends are part of the name on disk; trimming them would create "spaced" and
  // fail here.
  QVERIFY(QFileInfo(path(QStringLiteral(" spaced "))).isDir());
  QVERIFY(m_messages.isEmpty() && m_errors.isEmpty());

  // The dialog itself: OK with an empty name says so and stays open.
  CNewFolderNameDlg dialog;
  // This dialog is shown directly instead of through the command, so the code goes on after show()
  // and can look at the dialog while it is open.
  QCOMPARE(dialog.windowTitle(), QStringLiteral("New Folder Name"));
  QCOMPARE(dialog.nameEdit()->text(), QStringLiteral("New Folder"));
  dialog.show();
  dialog.nameEdit()->clear();
  QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
  QCOMPARE(m_messages, QStringList{"New folder name is empty!"});
  QVERIFY(dialog.isVisible());
  // 0 is the result of a QDialog that has not been accepted, so the click on OK did not go
  // through.
  QCOMPARE(dialog.result(), 0);
}

void TestFileBrowserCommands::newFolder_refusals_data()
{
  QTest::addColumn<QString>("context");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QStringList>("messages");
  QTest::addColumn<QStringList>("errors");
  // The null name means that no dialog is expected: a file as context is refused with a message
  // before a name is asked for.
  QTest::newRow("on a file") << "f.txt" << QString() << QStringList{"Invalid Operation!"} << QStringList{};
  QTest::newRow("name exists") << "" << "sub" << QStringList{} << QStringList{"|" + qt_error_string(EEXIST)};
  QTest::newRow("name with a slash") << "" << "sub/deeper" << QStringList{} << QStringList{"|" + qt_error_string(EINVAL)};
  // ".." always names an existing folder, the parent, so it is reported like any other name that
  // is taken.
  QTest::newRow("dot dot") << "" << ".." << QStringList{} << QStringList{"|" + qt_error_string(EEXIST)};
}

// Each row must end with its message or error and with the folder as it was prepared.
void TestFileBrowserCommands::newFolder_refusals()
{
  QFETCH(QString, context);
  QFETCH(QString, name);
  QFETCH(QStringList, messages);
  QFETCH(QStringList, errors);
  QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
  QVERIFY(ZarnikTest::writeFile(*m_dir, QStringLiteral("f.txt"), "x") != QString());
  QVERIFY(showFolder(m_dir->path()));
  QVERIFY(rightClick(context.isEmpty() ? m_dir->path() : path(context)));
  // Without this condition the "on a file" row would leave a timer waiting for a dialog that does
  // not come, and it would answer one in a later test.
  if (!name.isNull())
    answerFolderDialog(name);
  QVERIFY(run(CommandId::FileBrowserNewFolder));
  QCOMPARE(m_messages, messages);
  QCOMPARE(m_errors, errors);
  QVERIFY(!QFileInfo::exists(path(QStringLiteral("sub/deeper"))));
  // Only "sub" and "f.txt", the two entries prepared above, may be there.
  QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 2);
}

// Covers the label edit from start to end: Escape leaves the name alone, Return renames on disk
// and in the tree, and the item is editable only while a rename is going on.
void TestFileBrowserCommands::rename_changesLabelOnlyWhenDone()
{
  QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("old/inner")));
  QVERIFY(showFolder(path(QStringLiteral("old"))));
  QVERIFY(rightClick(path(QStringLiteral("old"))));
  QVERIFY(run(CommandId::FileBrowserRename));
  QVERIFY(tree()->isRenaming());
  // The item view places its inline editor as a child of the viewport, which is how the test
  // reaches it.
  auto *editor = tree()->viewport()->findChild<QLineEdit *>();
  QVERIFY(editor);
  QCOMPARE(editor->text(), QStringLiteral("old"));

  // Escape: nothing happens, and clicks do not start edits afterwards.
  QTest::keyClick(editor, Qt::Key_Escape);
  // Waiting for the editor to disappear matters as well as the end of the rename: the view deletes
  // it later, and the next findChild() could otherwise return the old one.
  QVERIFY(ZarnikTest::waitFor([this] {
    return !tree()->isRenaming() && !tree()->viewport()->findChild<QLineEdit *>();
  }, 5000));
  QTreeWidgetItem *item = itemAt(path(QStringLiteral("old")));
  QVERIFY(!(item->flags() & Qt::ItemIsEditable));

  QVERIFY(run(CommandId::FileBrowserRename));
  editor = tree()->viewport()->findChild<QLineEdit *>();
  QVERIFY(editor);
  editor->setText(QStringLiteral("new"));
  QTest::keyClick(editor, Qt::Key_Return);
  QVERIFY(ZarnikTest::waitFor([&] { return item->text(0) == QLatin1String("new"); }, 5000));
  QVERIFY(QFileInfo(path(QStringLiteral("new/inner"))).isDir());
  QVERIFY(!QFileInfo::exists(path(QStringLiteral("old"))));
  // The entries below follow without being touched.
  QCOMPARE(tree()->PathOfItem(item->child(0)), path(QStringLiteral("new/inner")));
  QVERIFY(!(item->flags() & Qt::ItemIsEditable));
  QVERIFY(m_errors.isEmpty());
}

// The open document is known by the path of a symbolic link, alias.html, while the rename is done
// on its target, page.html. The document must be matched as the same file and told the new path,
// index.html.
void TestFileBrowserCommands::rename_documentsFollowTheirFile()
{
  const QString file = ZarnikTest::writeFile(*m_dir, QStringLiteral("page.html"), "<p>");
  const QString other = ZarnikTest::writeFile(*m_dir, QStringLiteral("other.html"), "<p>");
  QVERIFY(QFile::link(file, path(QStringLiteral("alias.html"))));
  // Open under another spelling of the same file, and an unrelated one.
  m_documents = {{path(QStringLiteral("alias.html")), [this](const QString &p) { m_followed << QStringLiteral("alias>") + p; }},
                 {other, [this](const QString &p) { m_followed << QStringLiteral("other>") + p; }}};
  QVERIFY(showFolder(m_dir->path()));
  QVERIFY(rightClick(file));
  QVERIFY(run(CommandId::FileBrowserRename));
  auto *editor = tree()->viewport()->findChild<QLineEdit *>();
  QVERIFY(editor);
  editor->setText(QStringLiteral("index.html"));
  QTest::keyClick(editor, Qt::Key_Return);
  QVERIFY(ZarnikTest::waitFor([this] { return !m_followed.isEmpty(); }, 5000));
  // Exactly one entry is allowed, which also proves that the callback of other.html was not
  // called.
  QCOMPARE(m_followed, QStringList{QStringLiteral("alias>") + path(QStringLiteral("index.html"))});
  QVERIFY(QFileInfo(path(QStringLiteral("index.html"))).isFile());
}

// Tries two names that must be refused, one already taken and one with a slash in it, and checks
// that disk, label and open document stay as they were.
void TestFileBrowserCommands::rename_existingName_errorAndLabelReverts()
{
  const QString a = ZarnikTest::writeFile(*m_dir, QStringLiteral("a.txt"), "first");
  const QString b = ZarnikTest::writeFile(*m_dir, QStringLiteral("b.txt"), "second");
  m_documents = {{a, [this](const QString &p) { m_followed << p; }}};
  QVERIFY(showFolder(m_dir->path()));
  QVERIFY(rightClick(a));
  QVERIFY(run(CommandId::FileBrowserRename));
  auto *editor = tree()->viewport()->findChild<QLineEdit *>();
  QVERIFY(editor);
  editor->setText(QStringLiteral("b.txt"));
  QTest::keyClick(editor, Qt::Key_Return);
  QVERIFY(ZarnikTest::waitFor([this] { return !m_errors.isEmpty(); }, 5000));
  // Once, with the system's own text.
  QCOMPARE(m_errors, QStringList{QStringLiteral("Unable to rename the file|") + qt_error_string(EEXIST)});
  QCOMPARE(itemAt(a)->text(0), QStringLiteral("a.txt"));
  QVERIFY(m_followed.isEmpty());
  // Both contents are compared because a plain rename on this platform silently replaces an
  // existing target, and the names alone would not show which file survived.
  QFile first(a);
  QVERIFY(first.open(QIODevice::ReadOnly));
  QCOMPARE(first.readAll(), QByteArray("first"));
  QFile second(b);
  QVERIFY(second.open(QIODevice::ReadOnly));
  QCOMPARE(second.readAll(), QByteArray("second"));

  // A name that would move it into another folder is refused as well.
  QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("elsewhere")));
  m_errors.clear();
  QVERIFY(rightClick(a));
  QVERIFY(run(CommandId::FileBrowserRename));
  editor = tree()->viewport()->findChild<QLineEdit *>();
  QVERIFY(editor);
  editor->setText(QStringLiteral("elsewhere/a.txt"));
  QTest::keyClick(editor, Qt::Key_Return);
  QVERIFY(ZarnikTest::waitFor([this] { return !m_errors.isEmpty(); }, 5000));
  QCOMPARE(m_errors, QStringList{QStringLiteral("Unable to rename the file|") + qt_error_string(EINVAL)});
  QVERIFY(QFileInfo::exists(a));
  QVERIFY(!QFileInfo::exists(path(QStringLiteral("elsewhere/a.txt"))));
}

// Runs a delete twice on the same folder, first answered with Cancel and then with OK, and after
// that on a single file, whose question is worded differently.
void TestFileBrowserCommands::delete_askFirst_removeForGood()
{
  QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("gone/deep/er")));
  // A hidden file three levels down shows that the removal reaches all entries: a folder with
  // anything left inside cannot be removed.
  QVERIFY(ZarnikTest::writeFile(path(QStringLiteral("gone/deep/er/.hidden")), "x") != QString());
  const QString file = ZarnikTest::writeFile(*m_dir, QStringLiteral("file.txt"), "x");
  QVERIFY(showFolder(m_dir->path()));

  m_messageAnswer = AppMessageCancel;
  QVERIFY(rightClick(path(QStringLiteral("gone"))));
  QVERIFY(run(CommandId::FileBrowserDelete));
  QCOMPARE(m_messages, QStringList{QStringLiteral("Do you really need to delete the folder, %1, and it's contents?")
                                     .arg(path(QStringLiteral("gone")))});
  QVERIFY(QFileInfo(path(QStringLiteral("gone/deep/er/.hidden"))).exists());
  QVERIFY(itemAt(path(QStringLiteral("gone"))));

  m_messageAnswer = AppMessageOk;
  m_messages.clear();
  // No new right click is needed, since the cancelled delete left the context path on the folder.
  QVERIFY(run(CommandId::FileBrowserDelete));
  QVERIFY(!QFileInfo::exists(path(QStringLiteral("gone"))));
  QVERIFY(!itemAt(path(QStringLiteral("gone"))));

  QVERIFY(rightClick(file));
  m_messages.clear();
  QVERIFY(run(CommandId::FileBrowserDelete));
  QCOMPARE(m_messages, QStringList{QStringLiteral("Do you really need to delete the file, %1?").arg(file)});
  QVERIFY(!QFileInfo::exists(file));
  QVERIFY(!itemAt(file));
  // Removed for good: no trash folder appeared in the home.
  QVERIFY(!QFileInfo::exists(QDir::homePath() + QStringLiteral("/.local/share/Trash")));
  QVERIFY(m_errors.isEmpty());
}

// A link to a folder is asked about with the wording for a file, and only the link itself may go.
void TestFileBrowserCommands::delete_linkToFolder_leavesTarget()
{
  QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("target")));
  QVERIFY(ZarnikTest::writeFile(path(QStringLiteral("target/keep.txt")), "x") != QString());
  QVERIFY(QFile::link(path(QStringLiteral("target")), path(QStringLiteral("link"))));
  QVERIFY(showFolder(m_dir->path()));
  QVERIFY(rightClick(path(QStringLiteral("link"))));
  QVERIFY(run(CommandId::FileBrowserDelete));
  QCOMPARE(m_messages, QStringList{QStringLiteral("Do you really need to delete the file, %1?").arg(path(QStringLiteral("link")))});
  // Asks about the link itself. QFileInfo::exists() would follow it to the target and so could not
  // tell a removed link from one whose target was lost.
  QVERIFY(!QFileInfo(path(QStringLiteral("link"))).isSymLink());
  QVERIFY(QFileInfo(path(QStringLiteral("target/keep.txt"))).isFile());
}

// The folder is removed between the right click and the command, so the delete finds nothing. No
// error box appears, and the item stays in the tree.
void TestFileBrowserCommands::delete_vanishedEntry_isSilent()
{
  QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("vanishing")));
  QVERIFY(showFolder(m_dir->path()));
  QVERIFY(rightClick(path(QStringLiteral("vanishing"))));
  QVERIFY(QDir(m_dir->path()).rmdir(QStringLiteral("vanishing")));
  QVERIFY(run(CommandId::FileBrowserDelete));
  QCOMPARE(m_messages.size(), 1); // the question only
  QVERIFY(m_errors.isEmpty());
  QVERIFY(itemAt(path(QStringLiteral("vanishing"))));
}

// Tells the three routes apart by which list grows: m_opened for the editor, m_urls for the
// desktop, and m_messages when the file no longer exists.
void TestFileBrowserCommands::open_fileInEditor_folderOnDesktop()
{
  QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
  const QString file = ZarnikTest::writeFile(*m_dir, QStringLiteral("data.bin"), "\x01");
  QVERIFY(showFolder(m_dir->path()));

  QVERIFY(rightClick(file));
  QVERIFY(run(CommandId::FileBrowserOpen));
  QCOMPARE(m_opened, QStringList{file});
  QVERIFY(m_urls.urls.isEmpty());

  QVERIFY(rightClick(path(QStringLiteral("folder"))));
  QVERIFY(run(CommandId::FileBrowserOpen));
  // Still the one entry from the file above, so the folder did not go to the editor as well.
  QCOMPARE(m_opened.size(), 1);
  QCOMPARE(m_urls.urls, QList<QUrl>{QUrl::fromLocalFile(path(QStringLiteral("folder")))});

  QVERIFY(rightClick(file));
  QVERIFY(run(CommandId::FileBrowserOpenWithDefault));
  QCOMPARE(m_urls.urls.last(), QUrl::fromLocalFile(file));
  QCOMPARE(m_opened.size(), 1);

  // Gone in the meantime: the shell's "not found" text.
  QVERIFY(QFile::remove(file));
  QVERIFY(run(CommandId::FileBrowserOpenWithDefault));
  QCOMPARE(m_messages, QStringList{"The specified file was not found"});
}

// Replaces the print command by small scripts named lp in a folder that becomes the whole PATH.
// The cases build on each other: the context stays on the same file after its right click, and
// each script overwrites the one before it.
void TestFileBrowserCommands::print_folderNothing_withoutHandlerMessage_withLpArguments()
{
  QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
  QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("bin")));
  // The leading dash and the blanks would be read as an option and split into several arguments if
  // the name went to the command carelessly.
  const QString file = ZarnikTest::writeFile(*m_dir, QStringLiteral("-n 5 page.txt"), "text");
  QVERIFY(showFolder(m_dir->path()));
  const QByteArray savedPath = qgetenv("PATH");
  // A failed QVERIFY returns from the function at once, so the old PATH is restored by a guard and
  // not by a last line that might be skipped.
  const auto restorePath = qScopeGuard([&] { qputenv("PATH", savedPath); });

  QVERIFY(rightClick(path(QStringLiteral("folder"))));
  QVERIFY(run(CommandId::FileBrowserPrint));
  QVERIFY(m_messages.isEmpty());

  // No print command on the path.
  qputenv("PATH", QFile::encodeName(path(QStringLiteral("bin"))));
  QVERIFY(rightClick(file));
  QVERIFY(run(CommandId::FileBrowserPrint));
  QCOMPARE(m_messages, QStringList{FileOperations::ShellExecuteErrorText(31)});
  QVERIFY(m_messages.first().startsWith(QLatin1String("There is no application associated")));

  // A print command that records its arguments, one per line.
  const QString lp = path(QStringLiteral("bin/lp"));
  const QString record = path(QStringLiteral("args.txt"));
  const QByteArray recordName = QFile::encodeName(record);
  // The arguments are written to a ".part" file that is then moved to its final name, so the test
  // cannot read a half-written record. mv is called by its full path because PATH holds only the
  // bin folder now.
  QVERIFY(ZarnikTest::writeFile(lp,
                                "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + recordName
                                  + ".part' && /bin/mv '" + recordName + ".part' '" + recordName + "'\n",
                                QFileDevice::ExeOwner)
          != QString());
  m_messages.clear();
  QVERIFY(run(CommandId::FileBrowserPrint));
  QVERIFY(ZarnikTest::waitFor([&] { return QFileInfo(record).size() > 0; }, 10000));
  QFile args(record);
  QVERIFY(args.open(QIODevice::ReadOnly));
  // Two lines are expected: "--", which ends the options, and then the whole path. A path split at
  // its blanks would give more lines.
  QCOMPARE(QString::fromUtf8(args.readAll()), QStringLiteral("--\n") + file + QLatin1Char('\n'));

  // One that fails: its own words are shown.
  QVERIFY(ZarnikTest::writeFile(lp, "#!/bin/sh\necho 'lp: No destinations added.' >&2\nexit 1\n", QFileDevice::ExeOwner)
          != QString());
  QVERIFY(run(CommandId::FileBrowserPrint));
  QVERIFY(ZarnikTest::waitFor([this] { return !m_messages.isEmpty(); }, 10000));
  QCOMPARE(m_messages, QStringList{"lp: No destinations added."});

  // Closing the pane while a job runs: the job goes on to its end, and its
  // failure raises no box over a pane that is gone.
  const QString go = path(QStringLiteral("go"));
  const QString done = path(QStringLiteral("done"));
  // The script loops until the file "go" appears, so the job is certain not to have ended when the
  // pane is destroyed. It creates "done" before it exits with 1.
  QVERIFY(ZarnikTest::writeFile(lp,
                                "#!/bin/sh\nwhile [ ! -e '" + QFile::encodeName(go) + "' ]; do /bin/sleep 0.05; done\n"
                                  + "/bin/touch '" + QFile::encodeName(done) + "'\nexit 1\n",
                                QFileDevice::ExeOwner)
          != QString());
  m_messages.clear();
  QVERIFY(run(CommandId::FileBrowserPrint));
  m_pane.reset();
  QVERIFY(ZarnikTest::writeFile(go, "") != QString());
  QVERIFY(ZarnikTest::waitFor([&] { return QFileInfo::exists(done); }, 10000));
  // "done" is written before the script exits, so it does not prove that the exit was handled.
  // Once no QProcess is left under the application, a box for the failure would already have been
  // recorded.
  QVERIFY(ZarnikTest::waitFor([] { return QCoreApplication::instance()->findChildren<QProcess *>().isEmpty(); }, 10000));
  QVERIFY(m_messages.isEmpty());
}

// A name that is not UTF-8: its text also names another file here, which
// no command may touch.
void TestFileBrowserCommands::inexactName_everyCommandRefusesAndTouchesNothing()
{
  // The names are handled as bytes throughout, because a QString cannot carry the first one back
  // to the disk unchanged.
  const QByteArray folder = QFile::encodeName(m_dir->path());
  // The byte ff is not valid UTF-8 and decodes to the replacement character, whose own UTF-8 form
  // is ef bf bd. Both files thus show the same text in the tree, while only the second can be
  // reached through it.
  for (const QByteArray &name : {QByteArray("odd\xff.txt"), QByteArray("odd\xef\xbf\xbd.txt")}) {
    const int fd = ::open(QByteArray(folder + '/' + name).constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    // Each file holds its own name, 8 bytes for the first and 10 for the second, so the check at
    // the end can tell whether one was changed or swapped.
    QCOMPARE(::write(fd, name.constData(), size_t(name.size())), ssize_t(name.size()));
    ::close(fd);
  }
  QTreeWidgetItem *root = showFolder(m_dir->path());
  QVERIFY(root);
  QTreeWidgetItem *inexact = nullptr;
  // Looking the item up by text could return either of the two, so it is picked by its exactness
  // and clicked directly instead of through rightClick().
  for (int i = 0; i < root->childCount(); ++i) {
    if (!tree()->ItemPathIsExact(root->child(i)))
      inexact = root->child(i);
  }
  QVERIFY(inexact);
  tree()->scrollToItem(inexact);
  QVERIFY(m_pane->ShowContextMenu(tree()->visualItemRect(inexact).center()));
  m_pane->contextMenu()->hide();
  QVERIFY(!m_pane->contextPathIsExact());

  for (int id : {int(CommandId::FileBrowserOpenWithDefault), int(CommandId::FileBrowserDelete),
                 int(CommandId::FileBrowserPrint)}) {
    m_errors.clear();
    QVERIFY(run(id));
    // Each of the three commands must give exactly one error, with an empty caption and the
    // system's text for an invalid byte sequence.
    QCOMPARE(m_errors, QStringList{QLatin1Char('|') + qt_error_string(EILSEQ)});
  }
  // Open says why it cannot and offers a rename, declined here.
  m_errors.clear();
  m_messages.clear();
  m_messageAnswer = AppMessageCancel;
  QVERIFY(run(CommandId::FileBrowserOpen));
  QCOMPARE(m_messages.size(), 1);
  // The message writes the invalid byte as the four characters \xFF, so the two files can be told
  // apart in it.
  QVERIFY2(m_messages.first().startsWith(QStringLiteral("The name of the file ") + path(QStringLiteral("odd\\xFF.txt"))
                                         + QStringLiteral(" is not valid UTF-8")),
           qPrintable(m_messages.first()));
  QVERIFY(m_errors.isEmpty());
  QVERIFY(m_opened.isEmpty());
  QVERIFY(m_urls.urls.isEmpty());
  for (const QByteArray &name : {QByteArray("odd\xff.txt"), QByteArray("odd\xef\xbf\xbd.txt")}) {
    // Read through the bytes: the decoded text of the first is the second's name.
    const int fd = ::open(QByteArray(folder + '/' + name).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    char buffer[64] = {};
    QCOMPARE(::read(fd, buffer, sizeof buffer), ssize_t(name.size()));
    ::close(fd);
    // The buffer starts zeroed and is longer than either name, so the bytes read are followed by a
    // terminator and this conversion stops at the right place.
    QCOMPARE(QByteArray(buffer), name);
  }

  // A new file beside it goes into the folder, whose name is exact.
  QVERIFY(run(CommandId::FileBrowserNewFile));
  QVERIFY(QFileInfo(path(QStringLiteral("New File1.txt"))).isFile());
}

// The classes with Q_OBJECT are defined in this source file, so the generated moc code has to be
// included at its end; without it their meta-object code would be missing when linking.
ZARNIK_TEST_MAIN(TestFileBrowserCommands)
#include "tst_filebrowsercommands.moc"
