#pragma once
// CPropertyDelegate: the property grid's in-place editors (a drop-down list,
// a text, a digits-only text, a path with a browse button); confirmed values
// go to the grid. Values never go through the model: the grid owns them and
// updates the rows itself.
// Owned by its CPropertyGrid; user-interface thread only.

#include <QPointer>
#include <QStyledItemDelegate>

class CPropertyGrid;

class CPropertyDelegate : public QStyledItemDelegate
{
public:
  explicit CPropertyDelegate(CPropertyGrid *grid);

  QWidget *activeEditor() const { return m_editor.data(); }

  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override;

  void setEditorData(QWidget *editor, const QModelIndex &index) const override;

  void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override;

  void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override;

  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
  CPropertyGrid *m_grid;
  QPointer<QWidget> m_editor;
};
