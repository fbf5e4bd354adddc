/*
 * Turns mouse and key input on property rows into edits. A click on a value, Enter or typing leads
 * to editValue, which opens the delegate's editor, while a double-click on a list's name commits
 * the next option straight through the grid. Rows without a property get only QTreeWidget's own
 * handling. Column widths are a separate matter: resizeEvent calls fitColumns, and the grid
 * reports each width change of the name column to noteSectionResized.
 */
#include "ui/propertytree.h"

#include "ui/propertygrid.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

CPropertyTree::CPropertyTree(CPropertyGrid *grid)
  : QTreeWidget(grid)
  , m_grid(grid)
{
}

bool CPropertyTree::editValue(CGridProperty *p, QKeyEvent *event)
{
  const QModelIndex index = indexFromItem(m_grid->itemOf(p), CPropertyGrid::ValueColumn);
  // Row numbers start again in each group, so the parent is compared too: row 0 of one group is
  // not row 0 of the next.
  if (currentIndex().row() != index.row() || currentIndex().parent() != index.parent())
    setCurrentIndex(index);
  if (state() == EditingState || !QAbstractItemView::edit(index, AllEditTriggers, nullptr))
    return false;
  if (event) {
    // The key that started editing goes to the editor (the view's own
    // forwarding works only through its edit triggers, which are off).
    if (QWidget *editor = m_grid->activeEditor())
      QCoreApplication::sendEvent(editor->focusProxy() ? editor->focusProxy() : editor, event);
  }
  return true;
}

void CPropertyTree::fitColumns()
{
  if (m_userSized || viewport()->width() <= 0)
    return;
  // setColumnWidth signals the resize before it returns; the flag keeps noteSectionResized from
  // taking it for the user's drag.
  m_fitting = true;
  setColumnWidth(0, viewport()->width() / 2);
  m_fitting = false;
}

void CPropertyTree::noteSectionResized()
{
  if (!m_fitting && isVisible())
    m_userSized = true;
}

void CPropertyTree::mousePressEvent(QMouseEvent *event)
{
  // The base class goes first, so the clicked row is already current when its editor opens.
  QTreeWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton)
    return;
  const QModelIndex index = indexAt(event->position().toPoint());
  if (index.column() != CPropertyGrid::ValueColumn)
    return;
  if (CGridProperty *p = m_grid->propertyOf(itemFromIndex(index)))
    editValue(p);
}

void CPropertyTree::mouseDoubleClickEvent(QMouseEvent *event)
{
  const QModelIndex index = indexAt(event->position().toPoint());
  CGridProperty *p = m_grid->propertyOf(itemFromIndex(index));
  if (p && index.column() == 0 && p->kind() == CGridProperty::Kind::List && !p->options().isEmpty()) {
    const QStringList options = p->options();
    // With options A, B, C the value C is at 2, and (2 + 1) % 3 gives A. A value not in the list
    // gives -1, hence the first option.
    const int at = options.indexOf(p->value());
    m_grid->commitValue(p, options.at((at + 1) % options.size()));
    return;
  }
  QTreeWidget::mouseDoubleClickEvent(event);
}

void CPropertyTree::keyPressEvent(QKeyEvent *event)
{
  CGridProperty *p = m_grid->currentProperty();
  if (!p || state() == EditingState) {
    QTreeWidget::keyPressEvent(event);
    return;
  }
  const int key = event->key();
  const bool isList = p->kind() == CGridProperty::Kind::List;
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) {
    editValue(p);
    return;
  }
  if (isList && (key == Qt::Key_F4 || ((key == Qt::Key_Down || key == Qt::Key_Up) &&
                                       (event->modifiers() & Qt::AltModifier)))) {
    if (editValue(p))
      if (auto *combo = qobject_cast<QComboBox *>(m_grid->activeEditor()))
        combo->showPopup();
    return;
  }
  const QString text = event->text();
  // Backspace and Escape carry control characters as text, so isPrint sends them on to the base
  // class.
  const bool printable = !text.isEmpty() && text.at(0).isPrint() &&
                         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (printable) {
    // Typing starts editing with the key: it replaces a text, or picks the
    // next list option that starts with it.
    editValue(p, event);
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

QModelIndex CPropertyTree::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
  if (action != MoveNext && action != MovePrevious)
    return QTreeWidget::moveCursor(action, modifiers);
  QTreeWidgetItem *item = currentItem();
  // itemBelow and itemAbove step over visible rows only, so properties in a folded group are
  // passed by. Past the last or first one the result is an invalid index.
  do
    item = item ? (action == MoveNext ? itemBelow(item) : itemAbove(item)) : nullptr;
  while (item && !m_grid->propertyOf(item));
  return item ? indexFromItem(item, CPropertyGrid::ValueColumn) : QModelIndex();
}

void CPropertyTree::resizeEvent(QResizeEvent *event)
{
  QTreeWidget::resizeEvent(event);
  fitColumns();
}
