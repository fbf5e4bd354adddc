// CFileTreeWnd on real folder trees: what a folder lists and in which order,
// the expand button, reading on expand and forgetting on collapse, the
// filter, paths rebuilt from labels, RevealPath with exact (case-sensitive)
// components, the presets, and the awkward entries a file system holds
// (hidden, unreadable, broken and looping links, names that are not UTF-8).

#include "common/testenv.h"
#include "core/commandids.h"
#include "filebrowser/filetreewnd.h"
#include "ui/messagebox.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates an empty file. The helper's result is empty when the write failed, so the negation turns
// it into a plain success flag that QVERIFY can take.
bool makeFile(const QString &path)
{
  return !ZarnikTest::writeFile(path, QByteArray()).isEmpty();
}

// A file whose name is given as the file system's bytes.
bool makeRawFile(const QString &folder, const QByteArray &name)
{
  // The name is appended as bytes after the folder has been encoded. Going through QString would
  // not keep bytes such as 0xff that are not valid UTF-8.
  const QByteArray path = QFile::encodeName(folder) + '/' + name;
  // O_EXCL makes an existing name an error, so a test that needs two distinct entries cannot end
  // up with one file created twice.
  const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
  if (fd < 0)
    return false;
  ::close(fd);
  return true;
}

// Labels in child order. An unread folder yields "<placeholder>" instead of a file name, so
// comparing the list also tells whether the folder has been read.
QStringList labelsOf(const QTreeWidgetItem *item)
{
  QStringList labels;
  for (int i = 0; i < item->childCount(); ++i) {
    const QTreeWidgetItem *child = item->child(i);
    labels << (CFileTreeWnd::isPlaceholder(child) ? QStringLiteral("<placeholder>") : child->text(0));
  }
  return labels;
}

// A collapsed folder that has something to show holds a single placeholder child, which is what
// makes the view draw the expand button. A folder without children and a folder already filled
// both give false, even if the latter has just one real entry.
bool hasExpandButton(const QTreeWidgetItem *item)
{
  return item->childCount() == 1 && CFileTreeWnd::isPlaceholder(item->child(0));
}

} // namespace

// Qt Test runs each private slot as a test, except init and cleanup, which it calls around every
// test and every data row, so each starts with an empty temporary folder and a new tree. Reading
// goes on after the calls return: a test changes the disk or the tree, waits with settle(), then
// checks the items. settle() gives up after 20 seconds and returns false. Items are fetched again
// after a reload, because the old pointers do not survive it.
class TestFileTreeWnd : public QObject
{
  Q_OBJECT

private slots:
  void init();
  void cleanup();

  void listing_foldersFirstThenFilesEachSortedNoCase();
  // The _data suffix ties this slot to the test of the same name: Qt Test calls it first and then
  // runs the test once for each row.
  void expandButton_onlyWhenSomethingToShow_data();
  void expandButton_onlyWhenSomethingToShow();
  void filter_listsMatchingFilesOnly_data();
  void filter_listsMatchingFilesOnly();
  void expand_readsAfresh_collapse_forgets();
  void driveRoots_slashWithoutDoubleSlashes();
  void isUnderRoot_plainPrefixAndExistingFolder();
  void revealPath_expandsDownAndSelects();
  void revealPath_siblingsDifferingOnlyInCase();
  void revealPath_missingFolder_changesNothing();
  void revealPath_withFolderRoot_expandsRootOnly();
  void click_setsCurrentPath_doubleClickOpensFilesOnly();
  void applyFilter_reloadsAtCurrentPath();
  void presets_reRootOrLeaveTreeAlone();
  void links_brokenAndLooping();
  void unreadableFolder_showsNothing();
  void nonUtf8Name_shownEscaped_openOffersRename();
  void namesWithNewlines_listed();
  void collapseWhileReading_dropsTheRead();

private:
  // Waits until no read, fill or reveal is under way.
  bool settle() { return ZarnikTest::waitFor([this] { return !m_tree->isBusy(); }, 20000); }
  // Roots the tree at the folder and waits for it to be read. The item returned belongs to the
  // tree and must not be used after another load.
  QTreeWidgetItem *loadRoot(const QString &root);
  QString path(const QString &relative) const { return m_dir->filePath(relative); }

  // Declared before the tree so that, if cleanup has not run, the tree is still destroyed first:
  // members go in reverse order.
  std::unique_ptr<QTemporaryDir> m_dir;
  std::unique_ptr<CFileTreeWnd> m_tree;
  // Paths handed to the openInEditor hook, in the order they came; an empty list means that
  // nothing was opened.
  QStringList m_opened;
  // Error boxes raised during the test, as "caption|text".
  QStringList m_errors;
};

void TestFileTreeWnd::init()
{
  m_dir = std::make_unique<QTemporaryDir>();
  QVERIFY(m_dir->isValid());
  m_tree = std::make_unique<CFileTreeWnd>();
  // The click test takes positions from the items' rectangles, so the tree needs a real size and
  // has to be shown.
  m_tree->resize(400, 600);
  m_tree->show();
  m_opened.clear();
  m_errors.clear();
  FileBrowserHooks hooks;
  hooks.openInEditor = [this](const QString &p) { m_opened << p; };
  m_tree->setHooks(hooks);
  // Records the error and answers OK at once, so that no box waits for a user in an unattended
  // run.
  SetErrorBoxResponder([this](const QString &caption, const QString &text) {
    m_errors << caption + QLatin1Char('|') + text;
    return int(AppMessageOk);
  });
}

void TestFileTreeWnd::cleanup()
{
  // The tree goes before the folder it shows, so nothing is still reading while the files are
  // deleted.
  m_tree.reset();
  // QTemporaryDir cannot remove names that are not UTF-8.
  FileOperations::DeletePath(m_dir->path());
  m_dir.reset();
  // The responder captures this object and is held outside it, so it has to be taken back before
  // the object goes away.
  SetErrorBoxResponder({});
}

QTreeWidgetItem *TestFileTreeWnd::loadRoot(const QString &root)
{
  // The order matters: a refused load returns null without waiting, and the root is counted only
  // once reading has ended.
  if (!m_tree->LoadTree(root) || !settle() || m_tree->topLevelItemCount() != 1)
    return nullptr;
  return m_tree->topLevelItem(0);
}

void TestFileTreeWnd::listing_foldersFirstThenFilesEachSortedNoCase()
{
  // The names tell sort rules apart. Byte order would give A, Zeta, _x, a, b. Comparing in upper
  // case would put "_" (95) after "Z" (90). Comparing in lower case puts it before "a" (97), which
  // is the order expected below.
  for (const char *name : {"b.txt", "A.txt", "a.txt", "_x.txt", "Zeta.txt"})
    QVERIFY(makeFile(path(QString::fromLatin1(name))));
  for (const char *name : {"src", "Build", ".git"})
    QVERIFY(QDir(m_dir->path()).mkdir(QString::fromLatin1(name)));

  QTreeWidgetItem *root = loadRoot(m_dir->path());
  QVERIFY(root);
  QCOMPARE(root->text(0), m_dir->path());
  // Loading fills the root's children but leaves the root collapsed, unlike ApplyFilter and the
  // presets, which open it.
  QVERIFY(!root->isExpanded());
  // Eight labels are expected: folders at 0 to 2, "_x.txt" at 3, the two spellings of a.txt at 4
  // and 5, "b.txt" at 6 and "Zeta.txt" at 7.
  const QStringList labels = labelsOf(root);
  QCOMPARE(labels.mid(0, 3), (QStringList{".git", "Build", "src"}));
  // Equal but for case: the order read decides, so only the neighbours are fixed.
  QCOMPARE(labels.at(3), QStringLiteral("_x.txt"));
  QVERIFY((labels.mid(4, 2) == QStringList{"A.txt", "a.txt"}) || (labels.mid(4, 2) == QStringList{"a.txt", "A.txt"}));
  QCOMPARE(labels.mid(6), (QStringList{"b.txt", "Zeta.txt"}));
  QVERIFY(CFileTreeWnd::isFolderItem(root->child(0)));
  QVERIFY(!CFileTreeWnd::isFolderItem(root->child(6)));
  // rootPath() ends in a slash while the root's label does not, so the two cannot be compared
  // directly.
  QCOMPARE(m_tree->rootPath(), m_dir->path() + QLatin1Char('/'));
}

void TestFileTreeWnd::expandButton_onlyWhenSomethingToShow_data()
{
  QTest::addColumn<QStringList>("files");
  QTest::addColumn<QStringList>("folders");
  QTest::addColumn<bool>("button");
  QTest::newRow("empty") << QStringList{} << QStringList{} << false;
  QTest::newRow("only a hidden file") << QStringList{".hidden"} << QStringList{} << false;
  // Hidden folders count as something to show while hidden files do not, which is why this row
  // differs from the one before.
  QTest::newRow("only a hidden folder") << QStringList{} << QStringList{".cache"} << true;
  QTest::newRow("a plain file") << QStringList{"a"} << QStringList{} << true;
  // The filter is not asked: expanding it will show nothing.
  QTest::newRow("only a file the filter hides") << QStringList{"Makefile"} << QStringList{} << true;
}

void TestFileTreeWnd::expandButton_onlyWhenSomethingToShow()
{
  QFETCH(QStringList, files);
  QFETCH(QStringList, folders);
  QFETCH(bool, button);
  QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
  for (const QString &name : files)
    QVERIFY(makeFile(path(QStringLiteral("sub/") + name)));
  for (const QString &name : folders)
    QVERIFY(QDir(path(QStringLiteral("sub"))).mkdir(name));

  QTreeWidgetItem *root = loadRoot(m_dir->path());
  QVERIFY(root);
  QTreeWidgetItem *sub = m_tree->childNamed(root, QStringLiteral("sub"));
  QVERIFY(sub);
  // The same answer is checked three ways: the placeholder, the bare child count, and
  // FolderHasEntries asked directly. The count matters for false, since a folder with real
  // children has no placeholder either.
  QCOMPARE(hasExpandButton(sub), button);
  QCOMPARE(sub->childCount(), button ? 1 : 0);
  QCOMPARE(CFileTreeWnd::FolderHasEntries(path(QStringLiteral("sub"))), button);
}

void TestFileTreeWnd::filter_listsMatchingFilesOnly_data()
{
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QStringList>("listed");
  const QStringList folder{"dir"};
  // Matching is case-sensitive: A.CPP is on disk but is not expected for "*.cpp".
  QTest::newRow("two patterns") << "*.cpp, *.h" << folder + QStringList{"a.cpp", "b.h"};
  // The filter is split at commas, blanks around a pattern are dropped, and empty entries are
  // skipped rather than matching anything.
  QTest::newRow("blanks and an empty entry") << "  *.cpp ,, *.h " << folder + QStringList{"a.cpp", "b.h"};
  // "*.*" is taken literally and needs a dot, so Makefile drops out. ".profile" stays because a
  // star also matches nothing.
  QTest::newRow("default") << "*.*" << folder + QStringList{".profile", "a.cpp", "A.CPP", "b.h", "c.txt"};
  QTest::newRow("star lists names without a dot") << "*" << folder + QStringList{".profile", "a.cpp", "A.CPP", "b.h", "c.txt", "Makefile"};
  QTest::newRow("hidden file when it matches") << ".*" << folder + QStringList{".profile"};
  // Folders are never put to the filter, so "dir" remains even when no pattern is left.
  QTest::newRow("empty: folders only") << "" << folder;
  QTest::newRow("only commas: folders only") << ",,," << folder;
}

void TestFileTreeWnd::filter_listsMatchingFilesOnly()
{
  QFETCH(QString, filter);
  QFETCH(QStringList, listed);
  for (const char *name : {"a.cpp", "A.CPP", "b.h", "c.txt", "Makefile", ".profile"})
    QVERIFY(makeFile(path(QString::fromLatin1(name))));
  QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("dir")));

  // The filter applies where the tree was clicked last.
  QTreeWidgetItem *root = loadRoot(m_dir->path());
  QVERIFY(root);
  // Emitting the signal stands in for a mouse click and sets the current path. Without it
  // ApplyFilter would have no path to reload at and would show the drives.
  emit m_tree->itemClicked(root, 0);
  QCOMPARE(m_tree->currentPath(), m_dir->path());
  m_tree->ApplyFilter(filter);
  QVERIFY(settle());
  QCOMPARE(m_tree->filterPatterns(), filter);
  QCOMPARE(m_tree->topLevelItemCount(), 1);
  // ApplyFilter built the tree anew, so the earlier root pointer must not be used any more.
  root = m_tree->topLevelItem(0);
  QStringList labels = labelsOf(root);
  // a.cpp and A.CPP are equal but for case; their order is the order read.
  if (labels.contains(QStringLiteral("A.CPP")))
    labels.move(labels.indexOf(QStringLiteral("A.CPP")), labels.indexOf(QStringLiteral("a.cpp")) + 1);
  QCOMPARE(labels, listed);
  QVERIFY(root->isExpanded());
}

void TestFileTreeWnd::expand_readsAfresh_collapse_forgets()
{
  QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("sub/inner")));
  QVERIFY(makeFile(path(QStringLiteral("sub/one.txt"))));
  QTreeWidgetItem *root = loadRoot(m_dir->path());
  QVERIFY(root);
  QTreeWidgetItem *sub = m_tree->childNamed(root, QStringLiteral("sub"));
  QVERIFY(hasExpandButton(sub));

  // Attached after the root has been loaded, so the signals counted come from expanding "sub".
  QSignalSpy filled(m_tree.get(), &CFileTreeWnd::folderFilled);
  sub->setExpanded(true);
  QVERIFY(settle());
  QCOMPARE(labelsOf(sub), (QStringList{"inner", "one.txt"}));
  // "inner" is an empty folder, so it gets no placeholder although it is listed.
  QVERIFY(hasExpandButton(m_tree->childNamed(sub, QStringLiteral("inner"))) == false);
  QVERIFY(!filled.isEmpty());

  sub->setExpanded(false);
  // Collapsing replaces the children with the placeholder at once, without a wait. Pointers to the
  // former children are dead from here on.
  QVERIFY(hasExpandButton(sub));

  // Created while the folder is collapsed: it can appear below only if expanding reads the disk
  // again instead of reusing the earlier list.
  QVERIFY(makeFile(path(QStringLiteral("sub/two.txt"))));
  sub->setExpanded(true);
  QVERIFY(settle());
  QCOMPARE(labelsOf(sub), (QStringList{"inner", "one.txt", "two.txt"}));
}

void TestFileTreeWnd::driveRoots_slashWithoutDoubleSlashes()
{
  // An empty root stands for the drives, which here is the single item "/". It has a placeholder
  // straight away, so no wait is needed before the checks.
  QVERIFY(m_tree->LoadTree(QString()));
  QVERIFY(m_tree->rootPath().isEmpty());
  QCOMPARE(m_tree->topLevelItemCount(), 1);
  QTreeWidgetItem *root = m_tree->topLevelItem(0);
  QCOMPARE(root->text(0), QStringLiteral("/"));
  QCOMPARE(m_tree->PathOfItem(root), QStringLiteral("/"));
  QVERIFY(hasExpandButton(root));
  root->setExpanded(true);
  QVERIFY(settle());
  QTreeWidgetItem *usr = m_tree->childNamed(root, QStringLiteral("usr"));
  QVERIFY(usr);
  // Paths are joined from labels, and the root's label is itself a slash. Joining blindly would
  // give "//usr"; "/usr/share" below checks the ordinary join one level deeper.
  QCOMPARE(m_tree->PathOfItem(usr), QStringLiteral("/usr"));
  usr->setExpanded(true);
  QVERIFY(settle());
  QTreeWidgetItem *share = m_tree->childNamed(usr, QStringLiteral("share"));
  QVERIFY(share);
  QCOMPARE(m_tree->PathOfItem(share), QStringLiteral("/usr/share"));
}

void TestFileTreeWnd::isUnderRoot_plainPrefixAndExistingFolder()
{
  QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("Work/a")));
  QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("Workshop")));
  QVERIFY(makeFile(path(QStringLiteral("Work/file.txt"))));
  QVERIFY(loadRoot(path(QStringLiteral("Work"))));
  QVERIFY(m_tree->IsUnderRoot(path(QStringLiteral("Work/a"))));
  QVERIFY(m_tree->IsUnderRoot(path(QStringLiteral("Work/a/"))));
  // Being below the root is not enough: the path must also be an existing folder, so a file and a
  // missing name are both refused.
  QVERIFY(!m_tree->IsUnderRoot(path(QStringLiteral("Work/file.txt"))));
  QVERIFY(!m_tree->IsUnderRoot(path(QStringLiteral("Work/missing"))));
  // A plain text prefix: the root claims its longer-named sibling too.
  QVERIFY(m_tree->IsUnderRoot(path(QStringLiteral("Workshop"))));
  // This differs from the root in case, so it fails although "Work/a" exists.
  QVERIFY(!m_tree->IsUnderRoot(path(QStringLiteral("work/a"))));
  QVERIFY(!m_tree->IsUnderRoot(QString()));
}

void TestFileTreeWnd::revealPath_expandsDownAndSelects()
{
  QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("a/b/c")));
  QVERIFY(makeFile(path(QStringLiteral("a/b/c/deep.txt"))));
  QVERIFY(m_tree->LoadTree(QString()));
  QSignalSpy finished(m_tree.get(), &CFileTreeWnd::revealFinished);
  const QString target = path(QStringLiteral("a/b/c"));
  // True means that the walk has started, not that it has arrived. It goes on folder by folder,
  // and revealFinished reports the outcome in its second argument.
  QVERIFY(m_tree->RevealPath(target));
  QVERIFY(settle());
  QCOMPARE(finished.size(), 1);
  QCOMPARE(finished.at(0).at(1).toBool(), true);
  QTreeWidgetItem *current = m_tree->currentItem();
  QVERIFY(current);
  QCOMPARE(m_tree->PathOfItem(current), target);
  QVERIFY(current->isExpanded());
  QCOMPARE(labelsOf(current), QStringList{"deep.txt"});
  // Climbs from the target to "/" and requires every ancestor to be open; a closed one would leave
  // the target selected but out of sight.
  for (QTreeWidgetItem *up = current->parent(); up; up = up->parent())
    QVERIFY(up->isExpanded());

  // Again, with everything open already: the folders are read afresh.
  QVERIFY(makeFile(path(QStringLiteral("a/b/c/later.txt"))));
  // The trailing slash must make no difference to the item found.
  QVERIFY(m_tree->RevealPath(target + QLatin1Char('/')));
  QVERIFY(settle());
  // The current item is asked for again because reading the folders afresh may have replaced the
  // one held above.
  QCOMPARE(m_tree->PathOfItem(m_tree->currentItem()), target);
  QCOMPARE(labelsOf(m_tree->currentItem()), (QStringList{"deep.txt", "later.txt"}));
}

// Names differ only in case are two entries: the walk takes the exact one.
void TestFileTreeWnd::revealPath_siblingsDifferingOnlyInCase()
{
  // This needs a case-sensitive file system: elsewhere "Src" and "src" would be one folder and the
  // refusal at the end would not hold.
  QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("Src/upper")));
  QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("src/lower")));
  QVERIFY(m_tree->LoadTree(QString()));
  QVERIFY(m_tree->RevealPath(path(QStringLiteral("src/lower"))));
  QVERIFY(settle());
  QCOMPARE(m_tree->PathOfItem(m_tree->currentItem()), path(QStringLiteral("src/lower")));
  // Starts with the branch of the other spelling still open, so a match that ignored case could
  // stay in the wrong folder.
  QVERIFY(m_tree->RevealPath(path(QStringLiteral("Src/upper"))));
  QVERIFY(settle());
  QCOMPARE(m_tree->PathOfItem(m_tree->currentItem()), path(QStringLiteral("Src/upper")));

  // A path that exists only in another case is not there at all.
  QVERIFY(!m_tree->RevealPath(path(QStringLiteral("SRC/lower"))));
}

void TestFileTreeWnd::revealPath_missingFolder_changesNothing()
{
  QVERIFY(m_tree->LoadTree(QString()));
  QVERIFY(settle());
  // Attached once the tree is idle, so an empty spy shows that the refused call sent no signal of
  // its own.
  QSignalSpy finished(m_tree.get(), &CFileTreeWnd::revealFinished);
  QVERIFY(!m_tree->RevealPath(path(QStringLiteral("no/such/folder"))));
  // The path is refused before any work begins: nothing is being read, the root stays closed and
  // no item becomes current.
  QVERIFY(!m_tree->isBusy());
  QVERIFY(finished.isEmpty());
  QVERIFY(!m_tree->topLevelItem(0)->isExpanded());
  QVERIFY(!m_tree->currentItem());
}

void TestFileTreeWnd::revealPath_withFolderRoot_expandsRootOnly()
{
  QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("x/y")));
  QTreeWidgetItem *root = loadRoot(m_dir->path());
  QVERIFY(root);
  QSignalSpy finished(m_tree.get(), &CFileTreeWnd::revealFinished);
  QVERIFY(m_tree->RevealPath(path(QStringLiteral("x/y"))));
  QVERIFY(settle());
  QCOMPARE(finished.size(), 1);
  // The call was accepted, yet the walk reports false: with a folder as the root it opens the root
  // and goes no further, so "x" stays collapsed.
  QCOMPARE(finished.at(0).at(1).toBool(), false);
  QVERIFY(root->isExpanded());
  QCOMPARE(labelsOf(root), QStringList{"x"});
  QVERIFY(!m_tree->childNamed(root, QStringLiteral("x"))->isExpanded());
}

void TestFileTreeWnd::click_setsCurrentPath_doubleClickOpensFilesOnly()
{
  QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("folder/inner")));
  QVERIFY(makeFile(path(QStringLiteral("page.php"))));
  QTreeWidgetItem *root = loadRoot(m_dir->path());
  QVERIFY(root);
  root->setExpanded(true);
  QVERIFY(settle());
  QTreeWidgetItem *folder = m_tree->childNamed(root, QStringLiteral("folder"));
  QTreeWidgetItem *file = m_tree->childNamed(root, QStringLiteral("page.php"));
  QVERIFY(folder && file);

  // Mouse events go to the viewport, whose coordinates visualItemRect uses. The rectangle is taken
  // at each click because rows move: once "folder" is open, "page.php" sits one row lower.
  const auto clickAt = [this](QTreeWidgetItem *item, bool twice) {
    const QPoint at = m_tree->visualItemRect(item).center();
    // What the window system sends for a double click: press, release, double click, release.
    QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, {}, at);
    if (twice) {
      QTest::mouseDClick(m_tree->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseRelease(m_tree->viewport(), Qt::LeftButton, {}, at);
    }
  };
  clickAt(file, false);
  QCOMPARE(m_tree->currentPath(), path(QStringLiteral("page.php")));
  clickAt(folder, false);
  QCOMPARE(m_tree->currentPath(), path(QStringLiteral("folder")));

  clickAt(folder, true);
  QVERIFY(settle());
  // Double-clicking a folder expands it and must not reach the editor hook.
  QVERIFY(m_opened.isEmpty());
  QVERIFY(folder->isExpanded());
  QCOMPARE(labelsOf(folder), QStringList{"inner"});

  clickAt(file, true);
  // Exactly one entry: neither the earlier single click on this file nor the first click of the
  // pair opened it.
  QCOMPARE(m_opened, QStringList{path(QStringLiteral("page.php"))});
}

void TestFileTreeWnd::applyFilter_reloadsAtCurrentPath()
{
  QVERIFY(makeFile(path(QStringLiteral("a.js"))));
  QVERIFY(makeFile(path(QStringLiteral("b.css"))));
  // No current path yet: the drives again, under the new filter.
  QVERIFY(m_tree->LoadTree(QString()));
  // The result is false because there was no current path to root the tree at. The filter is
  // stored all the same, as the check of filterPatterns shows.
  QVERIFY(!m_tree->ApplyFilter(QStringLiteral("*.js")));
  QVERIFY(settle());
  QCOMPARE(m_tree->topLevelItemCount(), 1);
  QCOMPARE(m_tree->topLevelItem(0)->text(0), QStringLiteral("/"));
  QCOMPARE(m_tree->filterPatterns(), QStringLiteral("*.js"));

  // The filter stays when a preset re-roots the tree.
  QVERIFY(m_tree->RevealPath(m_dir->path()));
  QVERIFY(settle());
  QTreeWidgetItem *folder = m_tree->currentItem();
  QVERIFY(folder);
  QCOMPARE(labelsOf(folder), QStringList{"a.js"});
  // RevealPath made the folder the current item, but the preset works from the current path, which
  // a click sets.
  emit m_tree->itemClicked(folder, 0);
  QVERIFY(m_tree->ApplyPreset(CommandId::PresetCurrentSelection));
  QVERIFY(settle());
  QCOMPARE(m_tree->topLevelItem(0)->text(0), m_dir->path());
  QCOMPARE(labelsOf(m_tree->topLevelItem(0)), QStringList{"a.js"});

  // A file as the current path: one root labelled with it, nothing below.
  emit m_tree->itemClicked(m_tree->topLevelItem(0)->child(0), 0);
  // The result is left unchecked; what counts is that a file as root ends in one childless item
  // and not in an empty tree.
  m_tree->ApplyFilter(QStringLiteral("*.*"));
  QVERIFY(settle());
  QCOMPARE(m_tree->topLevelItemCount(), 1);
  QCOMPARE(m_tree->topLevelItem(0)->text(0), path(QStringLiteral("a.js")));
  QCOMPARE(m_tree->topLevelItem(0)->childCount(), 0);
}

void TestFileTreeWnd::presets_reRootOrLeaveTreeAlone()
{
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  QVERIFY(QDir(documents).exists());
  QVERIFY(makeFile(documents + QStringLiteral("/notes.txt")));

  QVERIFY(m_tree->LoadTree(QString()));
  QVERIFY(settle());
  // No Desktop folder in the test's home: the tree stays as it is.
  QVERIFY(!QDir(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)).exists());
  // The pointer is kept to compare identity: a reload would build a new item even if its label
  // were the same.
  QTreeWidgetItem *before = m_tree->topLevelItem(0);
  QVERIFY(!m_tree->ApplyPreset(CommandId::PresetDesktop));
  QVERIFY(!m_tree->isBusy());
  QCOMPARE(m_tree->topLevelItem(0), before);

  // The lookup worked, so the missing folder is the current path now, and
  // Current Selection leaves the tree alone as well.
  QCOMPARE(m_tree->currentPath(), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
  QVERIFY(!m_tree->ApplyPreset(CommandId::PresetCurrentSelection));
  QCOMPARE(m_tree->topLevelItem(0), before);

  QVERIFY(m_tree->ApplyPreset(CommandId::PresetDocument));
  QVERIFY(settle());
  QCOMPARE(m_tree->topLevelItemCount(), 1);
  QTreeWidgetItem *root = m_tree->topLevelItem(0);
  QCOMPARE(root->text(0), documents);
  QCOMPARE(m_tree->currentPath(), documents);
  QVERIFY(root->isExpanded());
  QVERIFY(labelsOf(root).contains(QStringLiteral("notes.txt")));

  // PresetFolder only answers where a preset leads. The checks after No Filter show that the
  // current path is still the documents folder.
  QCOMPARE(m_tree->PresetFolder(CommandId::PresetZarnikProjects), documents + QStringLiteral("/Zarnik Projects"));
  QCOMPARE(m_tree->PresetFolder(CommandId::PresetProgramFiles), QStringLiteral("/usr"));
  QCOMPARE(m_tree->PresetFolder(CommandId::PresetProgramFilesX86), QStringLiteral("/opt"));

  // No Filter shows the drives and keeps the current path.
  QVERIFY(m_tree->ApplyPreset(CommandId::PresetNoFilter));
  QCOMPARE(m_tree->topLevelItem(0)->text(0), QStringLiteral("/"));
  QCOMPARE(m_tree->currentPath(), documents);
  // The root path is kept as well, so it no longer describes what the tree displays: the drives
  // are shown while rootPath() names the documents folder.
  QCOMPARE(m_tree->rootPath(), documents + QLatin1Char('/'));
}

void TestFileTreeWnd::links_brokenAndLooping()
{
  QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("real")));
  QVERIFY(makeFile(path(QStringLiteral("real/inside.txt"))));
  // QFile::link takes the target first and the new link's name second. "gone.txt" is never
  // created, so "broken.txt" leads nowhere.
  QVERIFY(QFile::link(path(QStringLiteral("gone.txt")), path(QStringLiteral("broken.txt"))));
  QVERIFY(QFile::link(path(QStringLiteral("real")), path(QStringLiteral("toreal"))));
  // A link to itself can never be resolved. It is expected among the files, since it does not lead
  // to a folder.
  QVERIFY(QFile::link(path(QStringLiteral("self")), path(QStringLiteral("self"))));
  // A link back to its own folder: as deep as one cares to open.
  QVERIFY(QFile::link(path(QStringLiteral("real")), path(QStringLiteral("real/again"))));

  QTreeWidgetItem *root = loadRoot(m_dir->path());
  QVERIFY(root);
  // "self" has no dot and would be dropped by "*.*". With no current path yet this call loads the
  // drives, so the folder has to be loaded again.
  m_tree->ApplyFilter(QStringLiteral("*"));
  QVERIFY(m_tree->LoadTree(m_dir->path()));
  QVERIFY(settle());
  root = m_tree->topLevelItem(0);
  // A link to a folder sorts with the folders, while links that resolve to nothing sort with the
  // files.
  QCOMPARE(labelsOf(root), (QStringList{"real", "toreal", "broken.txt", "self"}));
  QVERIFY(CFileTreeWnd::isFolderItem(m_tree->childNamed(root, QStringLiteral("toreal"))));
  QVERIFY(!CFileTreeWnd::isFolderItem(m_tree->childNamed(root, QStringLiteral("self"))));

  QTreeWidgetItem *level = m_tree->childNamed(root, QStringLiteral("real"));
  // Each round opens one more pass through the link. "level" starts at "real" and moves down four
  // times, hence the four "again" parts in the path below.
  for (int depth = 0; depth < 4; ++depth) {
    level->setExpanded(true);
    QVERIFY(settle());
    QCOMPARE(labelsOf(level), (QStringList{"again", "inside.txt"}));
    level = m_tree->childNamed(level, QStringLiteral("again"));
  }
  QCOMPARE(m_tree->PathOfItem(level), path(QStringLiteral("real/again/again/again/again")));
}

void TestFileTreeWnd::unreadableFolder_showsNothing()
{
  if (::geteuid() == 0)
    QSKIP("root reads every folder; permission bits cannot make one unreadable");
  QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("locked")));
  QVERIFY(makeFile(path(QStringLiteral("locked/secret.txt"))));
  QVERIFY(QFile::setPermissions(path(QStringLiteral("locked")), QFileDevice::WriteOwner));
  QTreeWidgetItem *root = loadRoot(m_dir->path());
  QVERIFY(root);
  QTreeWidgetItem *locked = m_tree->childNamed(root, QStringLiteral("locked"));
  QVERIFY(locked);
  // The entries cannot be read, so there is no placeholder and no expand button.
  QCOMPARE(locked->childCount(), 0);
  locked->setExpanded(true);
  QVERIFY(settle());
  QCOMPARE(locked->childCount(), 0);
  // The rights are given back so that cleanup can delete the folder's contents.
  QFile::setPermissions(path(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A name that is not UTF-8 shows its odd bytes escaped, and nothing is done
// through that text to the entry whose proper name it happens to be.
// Opening it says so and offers to rename it (its bytes, not its text);
// Rename renames it by its bytes too.
void TestFileTreeWnd::nonUtf8Name_shownEscaped_openOffersRename()
{
  // The hexadecimal escape ends at "n", which is no hex digit, so the bytes are 0xff, 0xfe and
  // then "name.txt".
  QVERIFY(makeRawFile(m_dir->path(), "bad\xff\xfename.txt"));
  QVERIFY(makeRawFile(m_dir->path(), "bad\\xFF\\xFEname.txt")); // the text shown really names this one
  // Made with the system call so that the byte 0xfe reaches the file system as it is.
  QVERIFY(::mkdir(QByteArray(QFile::encodeName(m_dir->path()) + "/dir\xfe").constData(), 0755) == 0);
  QVERIFY(makeRawFile(m_dir->path(), "dir\xfe/inner.txt"));
  QStringList asked;
  // Captured by reference, so changing it later changes the reply to the next question.
  int answer = AppMessageCancel;
  SetAppMessageResponder([&](const QString &text) {
    asked << text;
    return answer;
  });
  // The responder refers to local variables, and a failing check returns from the test early. The
  // guard takes it back on every way out.
  const auto responder = qScopeGuard([] { SetAppMessageResponder({}); });

  QTreeWidgetItem *root = loadRoot(m_dir->path());
  QVERIFY(root);
  root->setExpanded(true);
  QVERIFY(settle());
  const QString shown = QStringLiteral("bad\\xFF\\xFEname.txt");
  // Both files show the same text, so a lookup by label cannot tell them apart; the items are
  // collected by hand.
  QCOMPARE(labelsOf(root).count(shown), 2);
  QList<QTreeWidgetItem *> items;
  for (int i = 0; i < root->childCount(); ++i) {
    if (root->child(i)->text(0) == shown)
      items << root->child(i);
  }
  // Equal labels come in no fixed order, so the pair is sorted out by asking which one's text
  // really is its name.
  QTreeWidgetItem *inexact = m_tree->ItemPathIsExact(items.at(0)) ? items.at(1) : items.at(0);
  QTreeWidgetItem *exact = inexact == items.at(0) ? items.at(1) : items.at(0);
  QVERIFY(!m_tree->ItemPathIsExact(inexact));
  QVERIFY(m_tree->ItemPathIsExact(exact));
  const QByteArray folder = QFile::encodeName(m_dir->path());
  QCOMPARE(m_tree->NativePathOfInexactItem(inexact), folder + "/bad\xff\xfename.txt");

  // The folder with the odd name offers nothing to open.
  QTreeWidgetItem *dir = m_tree->childNamed(root, QStringLiteral("dir\\xFE"));
  QVERIFY(dir);
  QCOMPARE(dir->childCount(), 0);
  dir->setExpanded(true);
  QVERIFY(settle());
  QCOMPARE(dir->childCount(), 0);

  // Opening it names it and offers a name; Cancel leaves everything.
  const QString proposal = path(QStringLiteral("bad\u00ff\u00fename.txt"));
  const QString question = QStringLiteral("The name of the file ") + path(shown)
                           + QStringLiteral(" is not valid UTF-8, so the file cannot be opened under that name.\n"
                                            "Rename it to ")
                           + proposal + QStringLiteral(" and open it?");
  emit m_tree->itemDoubleClicked(inexact, 0);
  QCOMPARE(asked, QStringList{question});
  QVERIFY(m_opened.isEmpty());
  QVERIFY(m_errors.isEmpty());
  QVERIFY(!QFile::exists(proposal));

  // OK renames it by its bytes and opens it; the other file is untouched.
  struct stat before {};
  // The inode number is noted to show that the file was renamed and not copied: it must be the
  // same under the new name.
  QVERIFY(::stat(QByteArray(folder + "/bad\xff\xfename.txt").constData(), &before) == 0);
  answer = AppMessageOk;
  emit m_tree->itemDoubleClicked(inexact, 0);
  QCOMPARE(m_opened, QStringList{proposal});
  struct stat after {};
  QVERIFY(::stat(QFile::encodeName(proposal).constData(), &after) == 0);
  QCOMPARE(after.st_ino, before.st_ino);
  // The item is relabelled in place, so the pointer remains valid and its text is now its exact
  // name.
  QCOMPARE(inexact->text(0), QStringLiteral("bad\u00ff\u00fename.txt"));
  QVERIFY(m_tree->ItemPathIsExact(inexact));
  QVERIFY(::access(QByteArray(folder + "/bad\xff\xfename.txt").constData(), F_OK) != 0);
  QVERIFY(QFile::exists(path(shown)));

  // Rename takes the folder's bytes too, after which it shows its content.
  m_tree->BeginRename(dir, m_tree->PathOfItem(dir));
  // The rename editor is a line edit inside the viewport; setting its text and pressing Return
  // commits the new name.
  auto *editor = m_tree->viewport()->findChild<QLineEdit *>();
  QVERIFY(editor);
  editor->setText(QStringLiteral("dir-fixed"));
  QTest::keyClick(editor, Qt::Key_Return);
  // Polls instead of comparing once, so the label may change a little after the key press.
  QTRY_COMPARE(dir->text(0), QStringLiteral("dir-fixed"));
  QVERIFY(m_errors.isEmpty());
  QVERIFY(QFile::exists(path(QStringLiteral("dir-fixed/inner.txt"))));
  dir->setExpanded(true);
  QVERIFY(settle());
  QCOMPARE(labelsOf(dir), QStringList{QStringLiteral("inner.txt")});
}

void TestFileTreeWnd::namesWithNewlines_listed()
{
  // A newline is legal in a file name here. It must survive in the label unchanged, because the
  // path is rebuilt from that text.
  QVERIFY(makeFile(path(QStringLiteral("two\nlines.txt"))));
  QTreeWidgetItem *root = loadRoot(m_dir->path());
  QVERIFY(root);
  QCOMPARE(labelsOf(root), QStringList{"two\nlines.txt"});
  QVERIFY(m_tree->ItemPathIsExact(root->child(0)));
  QCOMPARE(m_tree->PathOfItem(root->child(0)), path(QStringLiteral("two\nlines.txt")));
}

void TestFileTreeWnd::collapseWhileReading_dropsTheRead()
{
  QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("many")));
  // A large folder, so that reading it is real work that can be interrupted.
  for (int i = 0; i < 3000; ++i)
    QVERIFY(makeFile(path(QStringLiteral("many/f%1.txt").arg(i))));
  QTreeWidgetItem *root = loadRoot(m_dir->path());
  QVERIFY(root);
  QTreeWidgetItem *many = m_tree->childNamed(root, QStringLiteral("many"));
  // No wait between the two calls: the collapse comes while the read is under way, and results
  // arriving late must not fill the closed folder.
  many->setExpanded(true);
  many->setExpanded(false);
  QVERIFY(settle());
  QVERIFY(hasExpandButton(many));

  // Reloading the tree while a folder is read leaves nothing behind.
  many->setExpanded(true);
  // Replaces the tree in the middle of a read. "many" is dead after this, which is why the item is
  // looked up through the new root below.
  QVERIFY(m_tree->LoadTree(m_dir->path()));
  QVERIFY(settle());
  QCOMPARE(labelsOf(m_tree->topLevelItem(0)), QStringList{"many"});
  m_tree->topLevelItem(0)->child(0)->setExpanded(true);
  QVERIFY(settle());
  // An exact count: results left over from the dropped reads would push it above 3000, and a read
  // cut short would leave it below.
  QCOMPARE(m_tree->topLevelItem(0)->child(0)->childCount(), 3000);
}

// The .moc file is included below because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same translation unit.
ZARNIK_TEST_MAIN(TestFileTreeWnd)
#include "tst_filetreewnd.moc"
