/*
 * Collects three numbers in digit-only fields and, on OK, passes them to the editor in a single
 * call. The page keeps the function that finds the editor, not the editor itself.
 */
#include "texttools/insertnumberat.h"

#include "editor/editorhandle.h"
#include "texttools/digitedit.h"

#include <QLabel>
#include <QVBoxLayout>

CInsertNumberAt::CInsertNumberAt(std::function<IEditorHandle *()> editor, QWidget *parent)
  : CZarnikPropertyPage(QStringLiteral("Insert Number"), parent)
  , m_editor(std::move(editor))
  , m_start(new CDigitEdit(this))
  , m_increment(new CDigitEdit(this))
  , m_zeros(new CDigitEdit(this))
{
  m_start->setObjectName(QStringLiteral("StartNumber1058"));
  m_increment->setObjectName(QStringLiteral("Increment1059"));
  m_zeros->setObjectName(QStringLiteral("LeadingZeros1060"));

  auto *layout = new QVBoxLayout(this);
  const auto field = [this, layout](const QString &label, CDigitEdit *edit) {
    layout->addWidget(new QLabel(label, this));
    layout->addWidget(edit);
  };
  field(QStringLiteral("Start Number:"), m_start);
  field(QStringLiteral("Increment by:"), m_increment);
  field(QStringLiteral("Leading Zeros:"), m_zeros);
  layout->addStretch(1);
}

void CInsertNumberAt::onOK()
{
  // Calling an empty std::function throws, so it is tested first; a null editor ends the call
  // quietly.
  IEditorHandle *editor = m_editor ? m_editor() : nullptr;
  if (!editor)
    return;
  // Fields holding 5, 10 and 3 give InsertNumbersOnLines(5, 10, 3); a blank field is passed as 0.
  editor->InsertNumbersOnLines(m_start->value(), m_increment->value(), m_zeros->value());
}
