/*
 * Provides the in-place editors of the property grid and draws its lines. createEditor() picks a
 * combo box or a line edit by the property's kind, setEditorData() loads the current value into
 * it, and setModelData() passes the user's value to the grid's commitValue() instead of writing to
 * the model. Each of them finds the property through the grid from the row's tree item, and does
 * nothing for a row without one.
 */
#include "ui/propertydelegate.h"

#include "ui/propertygrid.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTreeWidget>

CPropertyDelegate::CPropertyDelegate(CPropertyGrid *grid)
  : QStyledItemDelegate(grid)
  , m_grid(grid)
{
}

QWidget *CPropertyDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
  CGridProperty *p = m_grid->propertyOf(m_grid->tree()->itemFromIndex(index));
  // Without an editor the cell cannot be edited: this covers the name column and rows that stand
  // for no property.
  if (!p || index.column() != CPropertyGrid::ValueColumn)
    return nullptr;
  // Qt declares this method const, but emitting the delegate's signals and storing m_editor need a
  // non-const object.
  auto *self = const_cast<CPropertyDelegate *>(this);
  QWidget *editor = nullptr;
  switch (p->kind()) {
  case CGridProperty::Kind::List: {
    auto *combo = new QComboBox(parent);
    combo->setFrame(false);
    combo->addItems(p->options());
    combo->setMaxVisibleItems(16);
    // A pick applies at once, like the list of any property grid; the editor
    // stays open until the user leaves it.
    connect(combo, &QComboBox::activated, self, [self, combo] { emit self->commitData(combo); });
    editor = combo;
    break;
  }
  case CGridProperty::Kind::Text:
  case CGridProperty::Kind::Digits:
  case CGridProperty::Kind::FilePath:
  case CGridProperty::Kind::FolderPath: {
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    if (p->kind() == CGridProperty::Kind::Digits) {
      edit->setMaxLength(p->maxLength());
      // With a maxLength() of 3 the pattern is [0-9]{0,3}: "072" and an empty field pass, "12a"
      // does not. The edit owns the validator.
      edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(p->maxLength())), edit));
    }
    if (p->kind() == CGridProperty::Kind::FilePath || p->kind() == CGridProperty::Kind::FolderPath) {
      const QIcon icon = edit->style()->standardIcon(p->kind() == CGridProperty::Kind::FolderPath
                                                       ? QStyle::SP_DirOpenIcon
                                                       : QStyle::SP_FileDialogStart);
      QAction *browse = edit->addAction(icon, QLineEdit::TrailingPosition);
      browse->setObjectName(QStringLiteral("browse"));
      browse->setToolTip(QStringLiteral("Browse"));
      CPropertyGrid *grid = m_grid;
      // The dialog opens after the editor has closed, so that the editor's
      // focus-out handling never runs under the modal dialog.
      connect(browse, &QAction::triggered, self, [self, edit, grid, p] {
        // The typed text is committed before the editor closes, so it is not lost when the dialog
        // opens. The queued call then runs from the event loop; it may keep `p` because properties
        // live as long as the grid.
        emit self->commitData(edit);
        emit self->closeEditor(edit, QAbstractItemDelegate::NoHint);
        QMetaObject::invokeMethod(grid, [grid, p] { grid->browse(p); }, Qt::QueuedConnection);
      });
    }
    editor = edit;
    break;
  }
  }
  // The editors have no frame and lie over the painted cell, whose text would otherwise show
  // through.
  editor->setAutoFillBackground(true);
  self->m_editor = editor;
  return editor;
}

void CPropertyDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
  CGridProperty *p = m_grid->propertyOf(m_grid->tree()->itemFromIndex(index));
  if (!p)
    return;
  // A value missing from the list gives index -1, so the box shows no choice and setModelData()
  // leaves the value alone. Setting the index from code does not emit activated(), so loading
  // commits nothing. The line edit is set only when its text differs, since setText() would move
  // the cursor and clear the undo history.
  if (auto *combo = qobject_cast<QComboBox *>(editor))
    combo->setCurrentIndex(combo->findText(p->value(), Qt::MatchExactly | Qt::MatchCaseSensitive));
  else if (auto *edit = qobject_cast<QLineEdit *>(editor); edit && edit->text() != p->value())
    edit->setText(p->value());
}

void CPropertyDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
  // While the grid has m_closing set, what an editor holds is dropped.
  if (m_grid->m_closing)
    return;
  CGridProperty *p = m_grid->propertyOf(m_grid->tree()->itemFromIndex(index));
  if (!p)
    return;
  if (auto *combo = qobject_cast<QComboBox *>(editor)) {
    // A value outside the list (a stored font size of 40) stays until the
    // user picks one.
    if (combo->currentIndex() >= 0)
      m_grid->commitValue(p, combo->currentText());
  } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
    m_grid->commitValue(p, edit->text());
  }
}

void CPropertyDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const
{
  // One pixel short at the bottom, so the row line drawn by paint() stays visible under an open
  // editor.
  editor->setGeometry(option.rect.adjusted(0, 0, 0, -1));
}

QSize CPropertyDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  // A font 14 high gives rows of at least 20.
  size.setHeight(qMax(size.height(), option.fontMetrics.height() + 6));
  return size;
}

void CPropertyDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
  QStyledItemDelegate::paint(painter, option, index);
  // Grid lines between rows and between the two columns.
  painter->save();
  painter->setPen(option.palette.color(QPalette::Midlight));
  painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
  // The column divider is drawn at the right edge of a property's name cell; other rows run across
  // unbroken.
  if (index.column() == 0 && m_grid->propertyOf(m_grid->tree()->itemFromIndex(index)))
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
  painter->restore();
}
