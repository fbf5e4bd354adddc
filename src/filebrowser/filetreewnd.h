#pragma once
// CFileTreeWnd: the file browser's tree. Shows the file system lazily: every
// drive root ("/" here) as a root item, or one folder as the single root
// item. A folder's entries are read when it is expanded (folders first, then
// the files that match the filter, each group in CompareNoCase order) and
// forgotten when it is collapsed; an unread folder that has something to
// show carries one placeholder child so that it gets an expand button.
// Items carry no paths: PathOfItem rebuilds one from the labels, so the
// entries below a renamed folder keep working untouched.
//
// Reading runs in a worker thread and the items are added in slices, so a
// folder of tens of thousands of entries never holds up the event loop;
// RevealPath walks down as the folders on its way arrive. isBusy() tells
// whether anything is still under way; folderFilled and revealFinished tell
// when it is done.
//
// A single click makes the item's path the current path (the anchor of the
// filter and of the "Current Selection" preset); a double click on a file
// opens it in the editor. Labels are edited only through BeginRename.
// Path components compare exactly: names here are case-sensitive.
//
// Owned by the file browser pane; user-interface thread only.

#include "filebrowser/fileoperations.h"

#include <QHash>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QTreeWidget>

#include <atomic>
#include <memory>

class QFileIconProvider;
class QTimer;
struct FolderListing;

class CFileTreeWnd : public QTreeWidget
{
  Q_OBJECT

public:
  static constexpr int ControlId = 1032;

  enum ItemRole {
    PlaceholderRole = Qt::UserRole + 1, // bool: the empty child of an unread folder
    FolderRole,                         // bool: the item is a folder (or a drive root)
    InexactNameRole,                    // bool: the label is not the file system's name
    NativeNameRole,                     // QByteArray: that name, when the label is not it
    RequestRole,                        // quint64: the folder read under way, 0 for none
  };

  explicit CFileTreeWnd(QWidget *parent = nullptr);
  ~CFileTreeWnd() override;

  void setHooks(FileBrowserHooks hooks);
  const FileBrowserHooks &hooks() const { return m_hooks; }

  // Resets the tree: the drive roots when `root` is empty, else `root` as the
  // only root item, its entries read at once but the item not expanded.
  // False (errorText says why) when the drives cannot be listed.
  bool LoadTree(const QString &root);
  // Deletes every item and adds one root item per drive, with a placeholder
  // when it has something to show. Leaves rootPath and currentPath alone.
  bool LoadDriveRoots();
  // Adds the item for `path` as the last child of `parent` (the root level
  // when null): the whole path as a root item's label, else the last name.
  QTreeWidgetItem *InsertPathItem(QTreeWidgetItem *parent, const QString &path);
  // Reads the folder `path` in the background and puts its entries under
  // `item`, replacing the children it has when they arrive.
  void FillFolderItem(QTreeWidgetItem *item, const QString &path);
  // Whether the folder has something to show (folderreader.h).
  static bool FolderHasEntries(const QString &path);
  // The labels from the root down joined with "/" ("/" + "usr" is "/usr");
  // empty for null.
  QString PathOfItem(const QTreeWidgetItem *item) const;
  // Whether `path` begins with the label of a root item (the first one that
  // does decides: a plain text prefix, so a root /a/Work also claims
  // /a/Workshop) and names an existing folder.
  bool IsUnderRoot(const QString &path) const;
  // Expands the tree down to `path` and selects its item, reading each
  // folder on the way afresh; with a folder as root, only expands the root.
  // False at once when the path is not under a root; otherwise the walk runs
  // as the folders arrive and revealFinished reports whether the item was
  // found.
  bool RevealPath(const QString &path);
  // Keeps `text` as the filter and reloads the tree at currentPath.
  bool ApplyFilter(const QString &text);
  // Re-roots the tree at a standard folder (commands 32976 to 32982).
  // False when the folder is missing; the tree is then untouched.
  bool ApplyPreset(int commandId);
  // The folder of a preset command, empty when the lookup fails; the
  // current path for "Current Selection" and unknown ids.
  QString PresetFolder(int commandId) const;

  // Whether every label from the root down to `item` is the file system's
  // own name, so that PathOfItem names that entry and no other.
  bool ItemPathIsExact(const QTreeWidgetItem *item) const;
  // Opening a file whose name is not valid UTF-8: says so and offers to
  // rename it to a UTF-8 name, then opens it under that name. The error box
  // (EILSEQ) for a folder, or an item below a folder whose name is not exact.
  void OpenInexactItem(QTreeWidgetItem *item);
  // The file system's path of an item whose own name is not valid UTF-8
  // under exact folders, as bytes; empty for any other item.
  QByteArray NativePathOfInexactItem(const QTreeWidgetItem *item) const;
  static bool isPlaceholder(const QTreeWidgetItem *item);
  static bool isFolderItem(const QTreeWidgetItem *item);
  // The child of `parent` (root level when null) labelled exactly `name`.
  QTreeWidgetItem *childNamed(QTreeWidgetItem *parent, const QString &name) const;

  // Deletes an item with everything below it.
  void RemoveItem(QTreeWidgetItem *item);

  // A reference to `item` that goes null when the item is deleted.
  QPersistentModelIndex persistentIndexOf(QTreeWidgetItem *item) const;
  QTreeWidgetItem *itemOf(const QPersistentModelIndex &index) const;

  // The in-place edit of `item`'s label; at its end `oldPath` is renamed to
  // the edited name in the same folder (RenameFile) and the label changes
  // only when that succeeded.
  void BeginRename(QTreeWidgetItem *item, const QString &oldPath);
  bool isRenaming() const { return m_renameItem.isValid(); }

  QString errorText() const { return m_errorText; }
  // Empty while the drives are shown, else the root folder ending in "/".
  QString rootPath() const { return m_rootPath; }
  QString currentPath() const { return m_currentPath; }
  QString filterPatterns() const { return m_filterPatterns; }
  // True while a folder is read or filled or a reveal walks.
  bool isBusy() const;

signals:
  // The entries of `item` are all in place.
  void folderFilled(QTreeWidgetItem *item);
  void revealFinished(const QString &path, bool found);

private:
  struct Fill;
  struct Reveal;

  void onItemExpanded(QTreeWidgetItem *item);
  void onItemCollapsed(QTreeWidgetItem *item);
  void onItemClicked(QTreeWidgetItem *item);
  void onItemDoubleClicked(QTreeWidgetItem *item);
  void onListingReady(quint64 id);
  void insertSlice();
  void finishFill(quint64 id);
  void cancelFill(QTreeWidgetItem *item);
  void cancelAllFills();
  void clearChildren(QTreeWidgetItem *item);
  void endReadsOfRemovedItems();
  void addPlaceholder(QTreeWidgetItem *item);
  QTreeWidgetItem *makeItem(const QString &label, bool folder, const QByteArray &nativeName, bool hasEntries);
  // An item renamed on disk to `name`, a valid UTF-8 name.
  void setRenamedLabel(QTreeWidgetItem *item, const QString &name, const QString &newPath);
  QIcon fileIcon(const QString &name);
  void updateBusyCursor();
  void stepReveal();
  void finishReveal(bool found);
  void commitRename(const QPersistentModelIndex &index, const QString &text);
  void endRename();

  FileBrowserHooks m_hooks;
  QString m_errorText;
  QString m_rootPath;
  QString m_currentPath;
  bool m_currentPathExact = true;
  QString m_filterPatterns;

  std::unique_ptr<QFileIconProvider> m_iconProvider;
  QIcon m_folderIcon;
  QIcon m_folderOpenIcon;
  QIcon m_driveIcon;
  QHash<QString, QIcon> m_fileIcons; // by suffix

  quint64 m_nextRequest = 0;
  QHash<quint64, std::shared_ptr<Fill>> m_fills;
  QList<quint64> m_ready; // listings being added, in arrival order
  QTimer *m_sliceTimer = nullptr;
  std::unique_ptr<Reveal> m_reveal;

  QPersistentModelIndex m_renameItem;
  QString m_renamePath;
  bool m_renameCommitPending = false;
};
