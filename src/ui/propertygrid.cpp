// The property grid's rows and description area; its in-place editors are
// CPropertyDelegate's, its keys and clicks CPropertyTree's.

#include "ui/propertygrid.h"

#include "ui/propertydelegate.h"
#include "ui/propertytree.h"

#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Set on column 0 of property rows only; propertyOf recognises a group row by the missing role.
constexpr int kPropertyRole = Qt::UserRole + 1; // index into the grid's property list
} // namespace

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
  // Extra height goes to the tree, so the description area keeps its own when the grid grows.
  m_splitter->setStretchFactor(0, 1);
  m_splitter->setStretchFactor(1, 0);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_splitter);

  connect(m_tree, &QTreeWidget::currentItemChanged, this, &CPropertyGrid::updateDescription);
  // Only the name column counts, because the last section stretches with the widget and so resizes
  // without the user. noteSectionResized then leaves out the changes that fitColumns makes.
  connect(m_tree->header(), &QHeaderView::sectionResized, this, [this](int section) {
    if (section == 0)
      m_tree->noteSectionResized();
  });

  // The default chooser starts its dialog at the current value. QFileDialog returns an empty
  // string when cancelled, which becomes nullopt here so that browse leaves the value alone.
  m_pathChooser = [](QWidget *parent, const CGridProperty &p) -> std::optional<QString> {
    const QString chosen = p.kind() == CGridProperty::Kind::FolderPath
                             ? QFileDialog::getExistingDirectory(parent, QString(), p.value())
                             : QFileDialog::getOpenFileName(parent, QString(), p.value());
    if (chosen.isEmpty())
      return std::nullopt;
    // QFileDialog returns forward slashes; on Windows C:/data/a.txt becomes C:\data\a.txt, and
    // that form is stored and shown.
    return QDir::toNativeSeparators(chosen);
  };
}

// The tree is deleted by hand because QWidget's destructor, which would delete it otherwise, runs
// after m_properties and the other members are gone. m_closing has to be set before that, since
// commitValue checks it.
CPropertyGrid::~CPropertyGrid()
{
  // An editor still open loses focus while the widgets go away; nothing it
  // holds is committed then, and no one hears of it.
  m_closing = true;
  blockSignals(true);
  m_tree->header()->disconnect(this);
  m_tree->disconnect(this);
  delete m_tree;
  m_tree = nullptr;
}

void CPropertyGrid::changeEvent(QEvent *event)
{
  QWidget::changeEvent(event);
  // The rows and the name label have fonts set on them, which don't follow the widget's font by
  // themselves, so each is derived again from the new one.
  if (event->type() == QEvent::FontChange) {
    QFont bold = font();
    bold.setBold(true);
    m_descName->setFont(bold);
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
      m_tree->topLevelItem(i)->setFont(0, bold);
    for (const auto &p : m_properties)
      updateItem(p.get());
    const int lines = QFontMetrics(font()).lineSpacing();
    // The description area gets four text lines and the tree the rest, but at least as much. With
    // a line spacing of 16 and a height of 400 that is 336 and 64; 400 is also assumed while the
    // splitter has no height.
    const int total = m_splitter->height() > 0 ? m_splitter->height() : 400;
    m_splitter->setSizes({qMax(total - lines * 4, lines * 4), lines * 4});
  }
}

QTreeWidgetItem *CPropertyGrid::addGroup(const QString &name)
{
  auto *item = new QTreeWidgetItem(m_tree, {name});
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  QFont bold = font();
  bold.setBold(true);
  item->setFont(0, bold);
  item->setBackground(0, palette().brush(QPalette::Midlight));
  // Spanning and expansion are kept by the view, so they can be set only once the item is in the
  // tree.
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
  // Taken before push_back, so the first property gets 0 and the next 1. Rows find their property
  // by this index: entries of m_properties must not be removed or reordered while the rows exist.
  item->setData(0, kPropertyRole, int(m_properties.size()));
  item->setToolTip(0, description);
  property->m_item = item;
  // The object is on the heap, so this pointer stays valid when the vector grows.
  CGridProperty *p = property.get();
  m_properties.push_back(std::move(property));
  updateItem(p);
  return p;
}

CGridProperty *CPropertyGrid::addListProperty(QTreeWidgetItem *group, const QString &name, const QString &value,
                                              const QString &description, int data, const QStringList &options)
{
  // The value need not be among the options; a double-click on the name then goes to the first
  // one.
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
  // The limit is only recorded; the initial value is taken as it is, without a check of its length
  // or digits.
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
  property->m_value = value;
  updateItem(property);
}

bool CPropertyGrid::commitValue(CGridProperty *property, const QString &value)
{
  if (m_closing || !property || property->m_value == value)
    return false;
  // Value and row are updated before the signal, so a listener already reads the new value. It may
  // call setValue from there, as that emits nothing.
  property->m_value = value;
  updateItem(property);
  emit propertyChanged(property);
  return true;
}

void CPropertyGrid::updateItem(CGridProperty *property)
{
  QTreeWidgetItem *item = property->m_item;
  if (item->text(ValueColumn) != property->m_value)
    item->setText(ValueColumn, property->m_value);
  // Decided anew at each update, so a value set back to its first one loses the bold again.
  QFont valueFont = font();
  valueFont.setBold(property->isModified());
  item->setFont(ValueColumn, valueFont);
  item->setFont(0, font());
  item->setToolTip(ValueColumn, property->m_value);
}

std::vector<CGridProperty *> CPropertyGrid::properties() const
{
  // Walks the rows, not m_properties, because the two orders can differ: with A added to group 1,
  // B to group 2 and then C to group 1, the result is A, C, B.
  std::vector<CGridProperty *> all;
  for (int g = 0; g < m_tree->topLevelItemCount(); ++g) {
    QTreeWidgetItem *group = m_tree->topLevelItem(g);
    for (int i = 0; i < group->childCount(); ++i)
      if (CGridProperty *p = propertyOf(group->child(i)))
        all.push_back(p);
  }
  return all;
}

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

CGridProperty *CPropertyGrid::propertyOf(const QTreeWidgetItem *item) const
{
  if (!item)
    return nullptr;
  // Group rows never had the role set, so their data is an invalid QVariant and they yield null.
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
    // A group row shows its name with an empty description; without a current row both labels end
    // up empty.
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
  // A cancelled dialog changes nothing, and choosing the path already set emits nothing, as
  // commitValue ignores equal values.
  const std::optional<QString> chosen = m_pathChooser(this, *property);
  if (chosen)
    commitValue(property, *chosen);
}

void CPropertyGrid::setPathChooser(PathChooser chooser)
{
  // An empty function is accepted; browse then does nothing.
  m_pathChooser = std::move(chooser);
}

QTreeWidget *CPropertyGrid::tree() const
{
  return m_tree;
}

QWidget *CPropertyGrid::activeEditor() const
{
  // The view releases a closed editor with a deferred delete, so the delegate's pointer can
  // outlive the editing; the tree's state decides whether the editor still counts.
  return m_tree->isEditing() ? m_delegate->activeEditor() : nullptr;
}
