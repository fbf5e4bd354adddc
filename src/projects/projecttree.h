#pragma once
// CProjectTree: the tree of the project's files on the Source page, headed
// by one root item, "My Project". Labels can be edited in place; there is no
// dragging and no tooltips. A double click opens the item's file when the
// item has one (the item-to-path map; nothing fills it yet, so nothing opens).
//
// Owned by its CTabSource; user-interface thread only.

#include <QHash>
#include <QString>
#include <QTreeWidget>

class CProjectTree : public QTreeWidget
{
  Q_OBJECT

public:
  static constexpr int ControlId = 1054;
  static constexpr const char *RootText = "My Project";

  explicit CProjectTree(QWidget *parent = nullptr);

  QTreeWidgetItem *rootItem() const { return m_root; }
  // The file of `item`; empty when it has none.
  QString pathOf(QTreeWidgetItem *item) const { return m_paths.value(item); }

signals:
  // An item with a file was double-clicked (the application opens it).
  void openFileRequested(const QString &path);

private:
  void onItemDoubleClicked(QTreeWidgetItem *item);

  QTreeWidgetItem *m_root = nullptr;
  QHash<QTreeWidgetItem *, QString> m_paths;
};
