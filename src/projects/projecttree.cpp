/*
 * Builds a one-column tree with a single editable root item, and turns a double click into a
 * request to open the file mapped to that item.
 */
#include "projects/projecttree.h"

#include <QFileInfo>
#include <QStyle>

CProjectTree::CProjectTree(QWidget *parent)
  : QTreeWidget(parent)
{
  setObjectName(QStringLiteral("ProjectTree%1").arg(ControlId));
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true); // buttons and lines at the root
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  setGeometry(10, 10, 300, 100);

  // The project item: a closed folder, an open one while selected.
  QIcon icon = style()->standardIcon(QStyle::SP_DirClosedIcon);
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  // The open folder is added in each size its icon reports. An icon that reports none gets a
  // single 16 by 16 pixmap instead.
  for (const QSize &size : open.availableSizes())
    icon.addPixmap(open.pixmap(size), QIcon::Selected);
  if (open.availableSizes().isEmpty())
    icon.addPixmap(open.pixmap(16, 16), QIcon::Selected);

  m_root = new QTreeWidgetItem(this, QStringList{QString::fromLatin1(RootText)});
  m_root->setIcon(0, icon);
  // The edit triggers act only on items with this flag, which a new tree item lacks.
  m_root->setFlags(m_root->flags() | Qt::ItemIsEditable);
  setCurrentItem(m_root);

  connect(this, &QTreeWidget::itemDoubleClicked, this, &CProjectTree::onItemDoubleClicked);
}

void CProjectTree::onItemDoubleClicked(QTreeWidgetItem *item)
{
  const QString path = pathOf(item);
  // A folder, or a file deleted since, fails isFile() and emits nothing.
  if (!path.isEmpty() && QFileInfo(path).isFile())
    emit openFileRequested(path);
}
