#pragma once
// CInsertAtPropSheet: the "Multi Line Text Insertion" sheet with its two
// pages as tabs, "Insert Text" then "Insert Number". OK acts on the page that
// is showing and leaves the sheet open, so the user can insert several times;
// Cancel, Escape or the close button end it.
//
// Made for one modal run; owns its pages; user-interface thread.

#include "ui/zarnikpropertysheet.h"

#include <functional>

class IEditorHandle;
class CInsertNumberAt;
class CInsertTextAt;

class CInsertAtPropSheet : public CZarnikPropertySheet
{
  Q_OBJECT

public:
  // `editor` gives the active editor view's editor when OK is pressed.
  explicit CInsertAtPropSheet(std::function<IEditorHandle *()> editor, QWidget *parent = nullptr);

  CInsertTextAt *textPage() const { return m_textPage; }
  CInsertNumberAt *numberPage() const { return m_numberPage; }

private:
  CInsertTextAt *m_textPage = nullptr;
  CInsertNumberAt *m_numberPage = nullptr;
};
