#pragma once
// CNewFolderNameDlg: asks for the name of a new folder. A skinned dialog
// captioned "New Folder Name" with the label "Folder Name:", the name edit
// (starting at "New Folder") and OK and Cancel. OK with an empty name says
// so and keeps the dialog open; any other text is taken as typed.
//
// Made on the stack for one exec() run; user-interface thread.

#include "ui/zarnikdialog.h"

class CZarnikButton;
class QLineEdit;

class CNewFolderNameDlg : public CZarnikDialog
{
  Q_OBJECT

public:
  static constexpr int TemplateId = 464;

  explicit CNewFolderNameDlg(QWidget *parent = nullptr);

  // The accepted name (empty until OK accepted one).
  QString folderName() const { return m_folderName; }

  QLineEdit *nameEdit() const { return m_edit; }
  CZarnikButton *okButton() const { return m_ok; }
  CZarnikButton *cancelButton() const { return m_cancel; }

  void accept() override;

private:
  QLineEdit *m_edit = nullptr;
  CZarnikButton *m_ok = nullptr;
  CZarnikButton *m_cancel = nullptr;
  QString m_folderName;
};
