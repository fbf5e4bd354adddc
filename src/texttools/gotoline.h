#pragma once
// CGotoLine: the "Go To Line" dialog. Shows how many lines the document has,
// takes a line and a column (digits only; the Line field has the focus) and
// moves the editor's caret there. OK with an empty line does nothing and
// keeps the dialog open; an empty column means 1. Values are not checked
// against the document: the editor clamps them.
//
// Made for one modal run; user-interface thread.

#include "editor/editorhandle.h"
#include "ui/zarnikdialog.h"

class CDigitEdit;
class CZarnikButton;
class QLabel;

class CGotoLine : public CZarnikDialog
{
  Q_OBJECT

public:
  // `editor` is the active editor view's editor, or nullptr (empty count,
  // OK only closes).
  explicit CGotoLine(IEditorHandle *editor, QWidget *parent = nullptr);

  QLabel *lineCountLabel() const { return m_lineCount; }
  CDigitEdit *lineEdit() const { return m_line; }
  CDigitEdit *columnEdit() const { return m_column; }
  CZarnikButton *okButton() const { return m_ok; }

  // "N lines in this document.", or empty when the count is 0 or unknown.
  static QString lineCountText(IEditorHandle *editor);

  void accept() override;

private:
  EditorHandlePtr m_editor;
  QLabel *m_lineCount = nullptr;
  CDigitEdit *m_line = nullptr;
  CDigitEdit *m_column = nullptr;
  CZarnikButton *m_ok = nullptr;
  CZarnikButton *m_cancel = nullptr;
};
