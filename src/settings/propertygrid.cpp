/*
 * Shows named options as rows of a two-column tree, edits values in place and reports the changes.
 * The grid owns the properties and their values; a row stores just an index into that list, and
 * propertyOf leads from the row back to its property. CPropertyTree decides which click or key
 * opens an editor, CPropertyDelegate creates it and passes the confirmed text to commitValue,
 * which stores it, updates the row and emits propertyChanged. setValue does the same without the
 * signal. Properties are only appended while the grid lives, so stored indexes and handed-out
 * pointers stay valid.
 */
#include "propertygrid.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int kValueColumn = 1;
constexpr int kPropertyRole = Qt::UserRole + 1; // index into the grid's property list
} // namespace

// Creates the in-place editors and hands confirmed values to the grid. Values
// never go through the model: the grid owns them and updates the rows itself.
class CPropertyDelegate : public QStyledItemDelegate
{
public:
  explicit CPropertyDelegate(CPropertyGrid *grid)
    : QStyledItemDelegate(grid)
    , m_grid(grid)
  {
  }

  QWidget *activeEditor() const { return m_editor.data(); }

  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
  {
    CGridProperty *p = m_grid->propertyOf(m_grid->tree()->itemFromIndex(index));
    if (!p || index.column() != kValueColumn)
      return nullptr;
    // Qt declares createEditor const, but the handlers below emit the delegate's signals and the
    // new editor has to be remembered, so the const is cast away here.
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
        // The pattern also accepts an empty text, so the field can be cleared while typing. With a
        // maximum of 4 it becomes [0-9]{0,4}: 8080 passes, 80a does not.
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
          // Committing first stores the typed path in the property, and the dialog opened later
          // starts from that value.
          emit self->commitData(edit);
          emit self->closeEditor(edit, QAbstractItemDelegate::NoHint);
          // The grid is the context object, so the queued call is dropped if the grid is destroyed
          // before it runs.
          QMetaObject::invokeMethod(grid, [grid, p] { grid->browse(p); }, Qt::QueuedConnection);
        });
      }
      editor = edit;
      break;
    }
    }
    // Without a filled background the value painted in the row could show through behind the
    // editor.
    editor->setAutoFillBackground(true);
    self->m_editor = editor;
    return editor;
  }

  void setEditorData(QWidget *editor, const QModelIndex &index) const override
  {
    CGridProperty *p = m_grid->propertyOf(m_grid->tree()->itemFromIndex(index));
    if (!p)
      return;
    // A value that is not among the options gives index -1, which leaves the box without a
    // selection; setModelData relies on this to keep such a value.
    if (auto *combo = qobject_cast<QComboBox *>(editor))
      combo->setCurrentIndex(combo->findText(p->value(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    else if (auto *edit = qobject_cast<QLineEdit *>(editor); edit && edit->text() != p->value())
      edit->setText(p->value());
  }

  // Runs when the view commits an editor, also on leaving one that was not changed; commitValue
  // drops an equal value, so that causes no signal.
  void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
  {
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

  void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
  {
    // One pixel is left free at the bottom so that the grid line drawn by paint stays visible
    // under an open editor.
    editor->setGeometry(option.rect.adjusted(0, 0, 0, -1));
  }

  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
  {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Leaves room for an editor in the row: a font 16 pixels high gives at least 22. The tree uses
    // uniform row heights, so one row's hint serves for the others.
    size.setHeight(qMax(size.height(), option.fontMetrics.height() + 6));
    return size;
  }

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
  {
    QStyledItemDelegate::paint(painter, option, index);
    // Grid lines between rows and between the two columns.
    painter->save();
    painter->setPen(option.palette.color(QPalette::Midlight));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    // Group rows span both columns, so the vertical divider is drawn for property rows alone.
    if (index.column() == 0 && m_grid->propertyOf(m_grid->tree()->itemFromIndex(index)))
      painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
  }

private:
  CPropertyGrid *m_grid;
  QPointer<QWidget> m_editor;
};

// The tree with the grid's mouse and keyboard behaviour (see the header).
class CPropertyTree : public QTreeWidget
{
public:
  explicit CPropertyTree(CPropertyGrid *grid)
    : QTreeWidget(grid)
    , m_grid(grid)
  {
  }

  // Makes the property's row current and opens its value editor. Returns false when an editor is
  // already open or the view refuses to open one; the key in `event` is then not forwarded.
  bool editValue(CGridProperty *p, QKeyEvent *event = nullptr)
  {
    const QModelIndex index = indexFromItem(m_grid->itemOf(p), kValueColumn);
    // Row and parent are compared instead of whole indexes, because the current index may be the
    // name cell of the same row, which needs no change.
    if (currentIndex().row() != index.row() || currentIndex().parent() != index.parent())
      setCurrentIndex(index);
    // AllEditTriggers makes the view open the editor although its own triggers are switched off.
    // The item must still have the editable flag.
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

  // Keeps the name column at half the width until the user drags the divider.
  void fitColumns()
  {
    if (m_userSized || viewport()->width() <= 0)
      return;
    // setColumnWidth makes the header emit sectionResized, which ends in noteSectionResized; the
    // flag keeps this resize from counting as a drag. A viewport 300 pixels wide gives a name
    // column of 150.
    m_fitting = true;
    setColumnWidth(0, viewport()->width() / 2);
    m_fitting = false;
  }

  bool isEditing() const { return state() == EditingState; }

  void noteSectionResized()
  {
    // Resizes made while the tree is hidden come from layout, not from the user. Once m_userSized
    // is set, fitColumns leaves the widths alone.
    if (!m_fitting && isVisible())
      m_userSized = true;
  }

protected:
  void mousePressEvent(QMouseEvent *event) override
  {
    // The base handler goes first, so the clicked row is current before its editor is opened.
    QTreeWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
      return;
    const QModelIndex index = indexAt(event->position().toPoint());
    // A click on empty space gives an invalid index with column -1 and also ends here.
    if (index.column() != kValueColumn)
      return;
    if (CGridProperty *p = m_grid->propertyOf(itemFromIndex(index)))
      editValue(p);
  }

  void mouseDoubleClickEvent(QMouseEvent *event) override
  {
    const QModelIndex index = indexAt(event->position().toPoint());
    CGridProperty *p = m_grid->propertyOf(itemFromIndex(index));
    if (p && index.column() == 0 && p->kind() == CGridProperty::Kind::List && !p->options().isEmpty()) {
      const QStringList options = p->options();
      const int at = options.indexOf(p->value());
      // Steps to the next option and wraps at the end: for Yes and No, the value No is at 1, and
      // (1 + 1) % 2 = 0 gives Yes. A value outside the list is at -1, so the first option is
      // taken. The check for an empty list above keeps the divisor from being zero.
      m_grid->commitValue(p, options.at((at + 1) % options.size()));
      return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
  }

  void keyPressEvent(QKeyEvent *event) override
  {
    CGridProperty *p = m_grid->currentProperty();
    // Group rows keep the tree's usual keys, such as expanding and collapsing.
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
      // The list drops down only if this call opened the editor.
      if (editValue(p))
        if (auto *combo = qobject_cast<QComboBox *>(m_grid->activeEditor()))
          combo->showPopup();
      return;
    }
    const QString text = event->text();
    // Keys held with Ctrl, Alt or Meta are left to the tree, so a shortcut does not start editing.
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

  // Tab and Shift+Tab in an editor confirm it and go on to the next or
  // previous property's value, skipping group rows.
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
  {
    if (action != MoveNext && action != MovePrevious)
      return QTreeWidget::moveCursor(action, modifiers);
    QTreeWidgetItem *item = currentItem();
    // Moves before testing, so the current row is not found again. itemBelow and itemAbove follow
    // the visible rows, so properties in a collapsed group are passed over.
    do
      item = item ? (action == MoveNext ? itemBelow(item) : itemAbove(item)) : nullptr;
    while (item && !m_grid->propertyOf(item));
    // Past the first or last property, or without a current row, the index is invalid and there is
    // no next editor to open.
    return item ? indexFromItem(item, kValueColumn) : QModelIndex();
  }

  void resizeEvent(QResizeEvent *event) override
  {
    QTreeWidget::resizeEvent(event);
    fitColumns();
  }

private:
  CPropertyGrid *m_grid;
  bool m_userSized = false;
  bool m_fitting = false;
};

// The group is known only through the parent of the property's row, so a property without a row
// has an empty group name.
QString CGridProperty::groupName() const
{
  return m_item && m_item->parent() ? m_item->parent()->text(0) : QString();
}

CPropertyGrid::CPropertyGrid(QWidget *parent)
  : QWidget(parent)
{
  m_tree = new CPropertyTree(this);
  m_delegate = new CPropertyDelegate(this);
  m_tree->setItemDelegate(m_delegate);
  m_tree->setColumnCount(2);
  m_tree->setHeaderLabels({QStringLiteral("Option"), QStringLiteral("Value")});
  m_tree->header()->setSectionsMovable(false);
  m_tree->header()->setStretchLastSection(true);
  m_tree->setSortingEnabled(false);
  m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers); // CPropertyTree decides
  m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
  m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_tree->setAllColumnsShowFocus(true);
  m_tree->setUniformRowHeights(true);
  m_tree->setIndentation(12);
  m_tree->setExpandsOnDoubleClick(true);
  m_tree->setFrameShape(QFrame::NoFrame);

  auto *descFrame = new QFrame(this);
  descFrame->setFrameShape(QFrame::StyledPanel);
  descFrame->setObjectName(QStringLiteral("descriptionArea"));
  m_descName = new QLabel(descFrame);
  m_descText = new QLabel(descFrame);
  m_descText->setWordWrap(true);
  m_descText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Plain text keeps a name or description containing markup characters from being rendered as
  // rich text.
  m_descName->setTextFormat(Qt::PlainText);
  m_descText->setTextFormat(Qt::PlainText);
  auto *descLayout = new QVBoxLayout(descFrame);
  descLayout->setContentsMargins(4, 3, 4, 3);
  descLayout->setSpacing(2);
  descLayout->addWidget(m_descName);
  descLayout->addWidget(m_descText, 1);

  m_splitter = new QSplitter(Qt::Vertical, this);
  m_splitter->addWidget(m_tree);
  m_splitter->addWidget(descFrame);
  m_splitter->setCollapsible(0, false);
  m_splitter->setCollapsible(1, false);
  // Extra height goes to the tree; the description area keeps its size when the pane grows.
  m_splitter->setStretchFactor(0, 1);
  m_splitter->setStretchFactor(1, 0);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_splitter);

  connect(m_tree, &QTreeWidget::currentItemChanged, this, &CPropertyGrid::updateDescription);
  connect(m_tree->header(), &QHeaderView::sectionResized, this, [this](int section) {
    if (section == 0)
      m_tree->noteSectionResized();
  });

  // The default chooser. A cancelled dialog returns an empty path, passed on as no choice so that
  // the old value stays. On Windows the separators are converted, C:/www becoming C:\www, before
  // the path is shown and stored.
  m_pathChooser = [](QWidget *parent, const CGridProperty &p) -> std::optional<QString> {
    const QString chosen = p.kind() == CGridProperty::Kind::FolderPath
                             ? QFileDialog::getExistingDirectory(parent, QString(), p.value())
                             : QFileDialog::getOpenFileName(parent, QString(), p.value());
    if (chosen.isEmpty())
      return std::nullopt;
    return QDir::toNativeSeparators(chosen);
  };
}

CPropertyGrid::~CPropertyGrid()
{
  // An editor still open loses focus while the widgets go away; nothing it
  // holds is committed then, and no one hears of it.
  m_closing = true;
  blockSignals(true);
  // Both sets of handlers reach into the tree or the labels, so they are disconnected before the
  // tree is taken apart.
  m_tree->header()->disconnect(this);
  m_tree->disconnect(this);
  // Deleted here while the property list and the delegate still exist. Left to the base class
  // destructor, the tree would go after the grid's own members had been destroyed.
  delete m_tree;
  m_tree = nullptr;
}

void CPropertyGrid::changeEvent(QEvent *event)
{
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    QFont bold = font();
    // Items carry fonts of their own and do not follow the grid's font, so group and property rows
    // are set again here.
    bold.setBold(true);
    m_descName->setFont(bold);
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
      m_tree->topLevelItem(i)->setFont(0, bold);
    for (const auto &p : m_properties)
      updateItem(p.get());
    // The description area gets four text lines and the tree the rest, but at least four lines as
    // well. At a height of 400 and 16 pixels a line that is 336 and 64; 400 also stands in while
    // the splitter has no height.
    const int lines = QFontMetrics(font()).lineSpacing();
    const int total = m_splitter->height() > 0 ? m_splitter->height() : 400;
    m_splitter->setSizes({qMax(total - lines * 4, lines * 4), lines * 4});
  }
}

// A group row gets no property index, and that is how propertyOf tells it from a property row.
QTreeWidgetItem *CPropertyGrid::addGroup(const QString &name)
{
  auto *item = new QTreeWidgetItem(m_tree, {name});
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  QFont bold = font();
  bold.setBold(true);
  item->setFont(0, bold);
  item->setBackground(0, palette().brush(QPalette::Midlight));
  // Spanning and expanding take effect only on an item already in a tree, which the constructor
  // call above ensures.
  item->setFirstColumnSpanned(true);
  item->setExpanded(true);
  return item;
}

CGridProperty *CPropertyGrid::addProperty(QTreeWidgetItem *group, CGridProperty::Kind kind, const QString &name,
                                          const QString &value, const QString &description, int data)
{
  auto property = std::make_unique<CGridProperty>();
  property->m_name = name;
  property->m_description = description;
  property->m_data = data;
  property->m_kind = kind;
  property->m_value = value;
  property->m_original = value;
  auto *item = new QTreeWidgetItem(group, {name, value});
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
  // The size before push_back is the slot the property is about to take: 0 for the first, 1 for
  // the next. Adding the property at another position would break the link.
  item->setData(0, kPropertyRole, int(m_properties.size()));
  item->setToolTip(0, description);
  property->m_item = item;
  // Taken before the move empties the smart pointer. It stays valid when the vector grows, because
  // the vector holds pointers and not the objects.
  CGridProperty *p = property.get();
  m_properties.push_back(std::move(property));
  updateItem(p);
  return p;
}

CGridProperty *CPropertyGrid::addListProperty(QTreeWidgetItem *group, const QString &name, const QString &value,
                                              const QString &description, int data, const QStringList &options)
{
  CGridProperty *p = addProperty(group, CGridProperty::Kind::List, name, value, description, data);
  p->m_options = options;
  return p;
}

CGridProperty *CPropertyGrid::addTextProperty(QTreeWidgetItem *group, const QString &name, const QString &value,
                                              const QString &description, int data)
{
  return addProperty(group, CGridProperty::Kind::Text, name, value, description, data);
}

CGridProperty *CPropertyGrid::addDigitsProperty(QTreeWidgetItem *group, const QString &name, const QString &value,
                                                const QString &description, int data, int maxDigits)
{
  CGridProperty *p = addProperty(group, CGridProperty::Kind::Digits, name, value, description, data);
  p->m_maxLength = maxDigits;
  return p;
}

CGridProperty *CPropertyGrid::addPathProperty(QTreeWidgetItem *group, const QString &name, const QString &value,
                                              const QString &description, int data, bool folder)
{
  return addProperty(group, folder ? CGridProperty::Kind::FolderPath : CGridProperty::Kind::FilePath, name, value,
                     description, data);
}

void CPropertyGrid::setValue(CGridProperty *property, const QString &value)
{
  if (!property || property->m_value == value)
    return;
  // Stored before the row is updated, because changing the row's text makes the view reload an
  // open editor through setEditorData, which reads the property.
  property->m_value = value;
  updateItem(property);
}

// Returns true only for a real change. A pick in a list commits at once and the same text is
// committed again when the editor closes; the second call stops at the comparison. The signal
// comes last, so listeners see the new value and the updated row.
bool CPropertyGrid::commitValue(CGridProperty *property, const QString &value)
{
  if (m_closing || !property || property->m_value == value)
    return false;
  property->m_value = value;
  updateItem(property);
  emit propertyChanged(property);
  return true;
}

void CPropertyGrid::updateItem(CGridProperty *property)
{
  QTreeWidgetItem *item = property->m_item;
  if (item->text(kValueColumn) != property->m_value)
    item->setText(kValueColumn, property->m_value);
  QFont valueFont = font();
  valueFont.setBold(property->isModified());
  item->setFont(kValueColumn, valueFont);
  item->setFont(0, font());
  // Gives access to the full value when the column is too narrow for it, as with long paths.
  item->setToolTip(kValueColumn, property->m_value);
}

// Walks the tree, so the result follows the displayed order and not the order of adding: A1, B1,
// A2 added to groups A and B come back as A1, A2, B1.
std::vector<CGridProperty *> CPropertyGrid::properties() const
{
  std::vector<CGridProperty *> all;
  for (int g = 0; g < m_tree->topLevelItemCount(); ++g) {
    QTreeWidgetItem *group = m_tree->topLevelItem(g);
    for (int i = 0; i < group->childCount(); ++i)
      if (CGridProperty *p = propertyOf(group->child(i)))
        all.push_back(p);
  }
  return all;
}

// With a repeated id the first row in display order wins, so ids should be unique within a grid;
// an unknown id gives nullptr.
CGridProperty *CPropertyGrid::findProperty(int data) const
{
  for (CGridProperty *p : properties())
    if (p->data() == data)
      return p;
  return nullptr;
}

QStringList CPropertyGrid::groupNames() const
{
  QStringList names;
  for (int g = 0; g < m_tree->topLevelItemCount(); ++g)
    names << m_tree->topLevelItem(g)->text(0);
  return names;
}

// Accepts a null item, so callers can pass the result of a lookup that may have found no row.
CGridProperty *CPropertyGrid::propertyOf(const QTreeWidgetItem *item) const
{
  if (!item)
    return nullptr;
  const QVariant v = item->data(0, kPropertyRole);
  if (!v.isValid())
    return nullptr;
  const int i = v.toInt();
  return i >= 0 && i < int(m_properties.size()) ? m_properties[size_t(i)].get() : nullptr;
}

CGridProperty *CPropertyGrid::currentProperty() const
{
  return propertyOf(m_tree->currentItem());
}

void CPropertyGrid::setCurrentProperty(CGridProperty *property)
{
  if (property)
    m_tree->setCurrentItem(property->m_item, 0);
}

void CPropertyGrid::updateDescription()
{
  QTreeWidgetItem *item = m_tree->currentItem();
  if (CGridProperty *p = propertyOf(item)) {
    m_descName->setText(p->name());
    m_descText->setText(p->description());
  } else {
    // A group shows its name without a description; with no current row both labels are emptied.
    m_descName->setText(item ? item->text(0) : QString());
    m_descText->clear();
  }
}

QString CPropertyGrid::descriptionName() const
{
  return m_descName->text();
}

QString CPropertyGrid::descriptionText() const
{
  return m_descText->text();
}

void CPropertyGrid::browse(CGridProperty *property)
{
  if (!property || !m_pathChooser ||
      (property->kind() != CGridProperty::Kind::FilePath && property->kind() != CGridProperty::Kind::FolderPath))
    return;
  // Runs after the in-place editor has closed. Choosing the path already set changes nothing,
  // since commitValue drops it.
  const std::optional<QString> chosen = m_pathChooser(this, *property);
  if (chosen)
    commitValue(property, *chosen);
}

void CPropertyGrid::setPathChooser(PathChooser chooser)
{
  // An empty chooser turns browsing off, because browse returns early without one.
  m_pathChooser = std::move(chooser);
}

QTreeWidget *CPropertyGrid::tree() const
{
  return m_tree;
}

QWidget *CPropertyGrid::activeEditor() const
{
  // Qt deletes a closed editor with a delay, so the delegate's pointer can still be set for a
  // moment; the tree's editing state rules that out.
  return m_tree->isEditing() ? m_delegate->activeEditor() : nullptr;
}
