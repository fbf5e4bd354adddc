#pragma once
// CInsertNumberAt: the "Insert Number" page of the Multi Line Text Insertion
// sheet. OK puts a running number at the caret's column on every line from
// the caret's line to the last: start, start + increment, ..., left-padded
// with zeros to "Leading Zeros" digits (2 when that is 0). Empty edits count
// as 0.
//
// Owned by its sheet; user-interface thread.

#include "ui/zarnikpropertypage.h"

#include <functional>

class IEditorHandle;
class CDigitEdit;

class CInsertNumberAt : public CZarnikPropertyPage
{
  Q_OBJECT

public:
  // `editor` gives the active editor view's editor when OK is pressed
  // (nullptr: nothing is inserted).
  explicit CInsertNumberAt(std::function<IEditorHandle *()> editor, QWidget *parent = nullptr);

  CDigitEdit *startEdit() const { return m_start; }
  CDigitEdit *incrementEdit() const { return m_increment; }
  CDigitEdit *leadingZerosEdit() const { return m_zeros; }

  void onOK() override;

private:
  std::function<IEditorHandle *()> m_editor;
  CDigitEdit *m_start = nullptr;
  CDigitEdit *m_increment = nullptr;
  CDigitEdit *m_zeros = nullptr;
};
