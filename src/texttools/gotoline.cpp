/*
 * Lays out a fixed arrangement of fields, shows the line count read once at construction, and on
 * OK hands the typed line and column to the editor. The fields are read in accept(), which goes on
 * to the base class's accept, and so closes the dialog, only if a line was typed.
 */
#include "texttools/gotoline.h"

#include "editor/editorhandle.h"
#include "texttools/digitedit.h"
#include "ui/zarnikbutton.h"

#include <QLabel>

CGotoLine::CGotoLine(IEditorHandle *editor, QWidget *parent)
  : CZarnikDialog(parent)
  , m_editor(editor)
  , m_lineCount(new QLabel(this))
  , m_line(new CDigitEdit(this))
  , m_column(new CDigitEdit(this))
  , m_ok(new CZarnikButton(QStringLiteral("OK"), this))
  , m_cancel(new CZarnikButton(QStringLiteral("Cancel"), this))
{
  setWindowTitle(QStringLiteral("Go To Line"));
  // Positions are in dialog units. The count label (7 + 191), the column field (128 + 70) and
  // Cancel (148 + 50) share the right edge 198, which leaves 7 of the 205 units as margin.
  setClientSize(fromDialogUnits(0, 0, 205, 84).size());

  m_lineCount->setObjectName(QStringLiteral("LineCount1068"));
  m_line->setObjectName(QStringLiteral("Line1065"));
  m_column->setObjectName(QStringLiteral("Column1066"));
  m_lineCount->setGeometry(clientRectFromDialogUnits(7, 7, 191, 10));
  auto *lineLabel = new QLabel(QStringLiteral("Line:"), this);
  lineLabel->setGeometry(clientRectFromDialogUnits(7, 26, 24, 10));
  m_line->setGeometry(clientRectFromDialogUnits(32, 24, 70, 14));
  auto *columnLabel = new QLabel(QStringLiteral("Col:"), this);
  columnLabel->setGeometry(clientRectFromDialogUnits(110, 26, 18, 10));
  m_column->setGeometry(clientRectFromDialogUnits(128, 24, 70, 14));
  m_ok->setGeometry(clientRectFromDialogUnits(94, 63, 50, 14));
  m_cancel->setGeometry(clientRectFromDialogUnits(148, 63, 50, 14));

  m_ok->setDefault(true);
  connect(m_ok, &QPushButton::clicked, this, &CGotoLine::accept);
  connect(m_cancel, &QPushButton::clicked, this, &CGotoLine::reject);

  m_lineCount->setText(lineCountText(m_editor));
  setFocusProxy(m_line);
  m_line->setFocus();
}

QString CGotoLine::lineCountText(IEditorHandle *editor)
{
  // The only place that asks the page for its line count: a blocking call,
  // kept here so that a count the page reports by itself can replace it.
  return editor ? editor->GetLineCountText() : QString();
}

void CGotoLine::accept()
{
  if (m_line->text().isEmpty())
    return;
  const int line = m_line->value();
  const int column = m_column->text().isEmpty() ? 1 : m_column->value();
  if (m_editor)
    m_editor->GoToLine(line, column);
  CZarnikDialog::accept();
}
