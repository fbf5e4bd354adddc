/*
 * Offers a text field and two insertion places, and on OK sends the text with the chosen place to
 * the editor. Activating the page resets the place to the cursor position but leaves the typed
 * text as it was.
 */
#include "texttools/inserttextat.h"

#include "editor/editorhandle.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

CInsertTextAt::CInsertTextAt(std::function<IEditorHandle *()> editor, QWidget *parent)
  : CZarnikPropertyPage(QStringLiteral("Insert Text"), parent)
  , m_editor(std::move(editor))
  , m_text(new QLineEdit(this))
  , m_atCursor(new QRadioButton(QStringLiteral("Cursor Position")))
  , m_atEnd(new QRadioButton(QStringLiteral("End of Line")))
{
  m_text->setObjectName(QStringLiteral("Text1061"));
  m_atCursor->setObjectName(QStringLiteral("CursorPosition1063"));
  m_atEnd->setObjectName(QStringLiteral("EndOfLine1064"));
  m_atCursor->setChecked(true);

  auto *group = new QGroupBox(QStringLiteral("Insert At"), this);
  auto *choices = new QVBoxLayout(group);
  // The radio buttons were made without a parent; adding them here makes the group box their
  // owner, and sharing that parent makes them exclude each other.
  choices->addWidget(m_atCursor);
  choices->addWidget(m_atEnd);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Text:"), this));
  layout->addWidget(m_text);
  layout->addWidget(group);
  layout->addStretch(1);
}

void CInsertTextAt::onSetActive()
{
  m_atCursor->setChecked(true);
}

void CInsertTextAt::onOK()
{
  IEditorHandle *editor = m_editor ? m_editor() : nullptr;
  if (!editor)
    return;
  // The text goes between the single quotes of the script; line breaks are
  // escaped too, so a pasted line end cannot break the script.
  editor->InsertTextOnLines(m_text->text(), m_atCursor->isChecked());
}
