#pragma once
// CInsertTextAt: the "Insert Text" page of the Multi Line Text Insertion
// sheet. OK puts the typed text on every line from the caret's line to the
// last, either at the caret's column (shorter lines are padded with spaces
// first) or at the end of each line. "Cursor Position" is chosen again each
// time the page is shown.
//
// Owned by its sheet; user-interface thread.

#include "ui/zarnikpropertypage.h"

#include <functional>

class IEditorHandle;
class QLineEdit;
class QRadioButton;

class CInsertTextAt : public CZarnikPropertyPage
{
  Q_OBJECT

public:
  // `editor` gives the active editor view's editor when OK is pressed
  // (nullptr: nothing is inserted).
  explicit CInsertTextAt(std::function<IEditorHandle *()> editor, QWidget *parent = nullptr);

  QLineEdit *textEdit() const { return m_text; }
  QRadioButton *cursorPositionButton() const { return m_atCursor; }
  QRadioButton *endOfLineButton() const { return m_atEnd; }

  void onSetActive() override;
  void onOK() override;

private:
  std::function<IEditorHandle *()> m_editor;
  QLineEdit *m_text = nullptr;
  QRadioButton *m_atCursor = nullptr;
  QRadioButton *m_atEnd = nullptr;
};
