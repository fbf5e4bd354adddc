#pragma once
// CPropertyTree: the property grid's tree, with its mouse and keyboard
// behaviour (see propertygrid.h): a click edits a value, a double-click on a
// list's name picks the next option, Enter/F2/F4/typing open the editor, Tab
// moves from value to value. The name column keeps half the width until the
// user drags the divider.
// Owned by its CPropertyGrid; user-interface thread only.

#include <QTreeWidget>

class CGridProperty;
class CPropertyGrid;
class QKeyEvent;

class CPropertyTree : public QTreeWidget
{
public:
  explicit CPropertyTree(CPropertyGrid *grid);

  bool editValue(CGridProperty *p, QKeyEvent *event = nullptr);

  // Keeps the name column at half the width until the user drags the divider.
  void fitColumns();

  bool isEditing() const { return state() == EditingState; }

  void noteSectionResized();

protected:
  void mousePressEvent(QMouseEvent *event) override;

  void mouseDoubleClickEvent(QMouseEvent *event) override;

  void keyPressEvent(QKeyEvent *event) override;

  // Tab and Shift+Tab in an editor confirm it and go on to the next or
  // previous property's value, skipping group rows.
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

  void resizeEvent(QResizeEvent *event) override;

private:
  CPropertyGrid *m_grid;
  bool m_userSized = false;
  bool m_fitting = false;
};
