/*
 * Assembles the two insertion pages into one property sheet. Both pages get their own copy of the
 * `editor` function, so it must not be moved into the first.
 */
#include "texttools/insertatpropsheet.h"

#include "texttools/insertnumberat.h"
#include "texttools/inserttextat.h"

#include <QLineEdit>

CInsertAtPropSheet::CInsertAtPropSheet(std::function<IEditorHandle *()> editor, QWidget *parent)
  : CZarnikPropertySheet(QStringLiteral("Multi Line Text Insertion"), parent)
  , m_textPage(new CInsertTextAt(editor))
  , m_numberPage(new CInsertNumberAt(editor))
{
  setOkMode(OkMode::ActivePageStaysOpen);
  addPage(m_textPage);
  addPage(m_numberPage);
  resize(380, 280);
  // Typing starts in the text box.
  m_textPage->textEdit()->setFocus();
}
