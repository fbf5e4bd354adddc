#pragma once
// CPropertyGrid: a two-column property grid ("Option", "Value") in groups,
// with a description area under it that shows the selected property's name and
// description. Properties keep the order they were added in (never sorted);
// a value that differs from the one it was created with is drawn in bold.
//
// Values are edited in place: a drop-down list of fixed options (not
// editable), free text, a digits-only text of limited length, or a file or
// folder path with a browse button. Mouse: a click on a value opens its
// editor; a double-click on a list property's name picks the next option.
// Keyboard: arrows move between rows (left/right fold groups), Enter or F2
// opens the editor, F4 or Alt+Down drops a list down, typing starts editing a
// text, Enter confirms, Escape reverts, Tab confirms and moves to the next row.
// A value the user confirms, if it differs from the previous one, is emitted
// with propertyChanged; values set by code (setValue) emit nothing.
//
// Owned by its parent widget (the options pane); user-interface thread only.

#include "ui/gridproperty.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class CPropertyDelegate;
class CPropertyGrid;
class CPropertyTree;

class CPropertyGrid : public QWidget
{
  Q_OBJECT

public:
  // The column of the values (the names are in column 0).
  static constexpr int ValueColumn = 1;

  explicit CPropertyGrid(QWidget *parent = nullptr);
  ~CPropertyGrid() override;

  // Adds a group row at the end; properties are added to it in order.
  QTreeWidgetItem *addGroup(const QString &name);

  CGridProperty *addListProperty(QTreeWidgetItem *group, const QString &name, const QString &value,
                                 const QString &description, int data, const QStringList &options);
  CGridProperty *addTextProperty(QTreeWidgetItem *group, const QString &name, const QString &value,
                                 const QString &description, int data);
  CGridProperty *addDigitsProperty(QTreeWidgetItem *group, const QString &name, const QString &value,
                                   const QString &description, int data, int maxDigits);
  CGridProperty *addPathProperty(QTreeWidgetItem *group, const QString &name, const QString &value,
                                 const QString &description, int data, bool folder);

  // Sets a value as the program: the display changes, no signal.
  void setValue(CGridProperty *property, const QString &value);
  // Sets a value as the user confirming it: emits propertyChanged when it
  // differs from the current value. Returns whether it changed.
  bool commitValue(CGridProperty *property, const QString &value);

  // All properties in display order; the first one with identifier `data`.
  std::vector<CGridProperty *> properties() const;
  CGridProperty *findProperty(int data) const;
  QStringList groupNames() const;

  CGridProperty *currentProperty() const;
  void setCurrentProperty(CGridProperty *property);
  // What the description area shows: the selected row's name and description.
  QString descriptionName() const;
  QString descriptionText() const;

  // Opens the browse dialog of a path property and commits the choice.
  void browse(CGridProperty *property);
  // Chooses a path for a path property; nothing when cancelled. The default
  // shows QFileDialog (an existing file, or an existing folder). Tests replace it.
  using PathChooser = std::function<std::optional<QString>(QWidget *parent, const CGridProperty &property)>;
  void setPathChooser(PathChooser chooser);

  QTreeWidget *tree() const;
  // The row of a property (for tests and for scrolling to it).
  QTreeWidgetItem *itemOf(const CGridProperty *property) const { return property->m_item; }
  // The in-place editor now open, if any (a QComboBox or a QLineEdit).
  QWidget *activeEditor() const;

signals:
  void propertyChanged(CGridProperty *property);

protected:
  void changeEvent(QEvent *event) override;

private:
  CGridProperty *addProperty(QTreeWidgetItem *group, CGridProperty::Kind kind, const QString &name,
                             const QString &value, const QString &description, int data);
  void updateItem(CGridProperty *property);
  void updateDescription();

  friend class CPropertyDelegate;
  friend class CPropertyTree;
  CGridProperty *propertyOf(const QTreeWidgetItem *item) const;

  CPropertyTree *m_tree = nullptr;
  CPropertyDelegate *m_delegate = nullptr;
  QSplitter *m_splitter = nullptr;
  QLabel *m_descName = nullptr;
  QLabel *m_descText = nullptr;
  std::vector<std::unique_ptr<CGridProperty>> m_properties;
  PathChooser m_pathChooser;
  bool m_closing = false;
};
