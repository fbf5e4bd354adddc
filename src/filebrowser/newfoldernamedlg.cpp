/*
 * Builds the dialog in fixed dialog units and checks the name when it is accepted. OK runs
 * accept(), which either complains and stays open or stores the name and closes; Cancel goes
 * straight to reject and leaves the stored name empty.
 */
#include "filebrowser/newfoldernamedlg.h"

#include "ui/messagebox.h"
#include "ui/staticex.h"
#include "ui/zarnikbutton.h"

#include <QLineEdit>

CNewFolderNameDlg::CNewFolderNameDlg(QWidget *parent)
  : CZarnikDialog(parent)
{
  setObjectName(QStringLiteral("NewFolderNameDlg%1").arg(TemplateId));
  setWindowTitle(QStringLiteral("New Folder Name"));
  setClientSize(fromDialogUnits(0, 0, 186, 62).size());

  auto *label = new CStaticEx(QStringLiteral("Folder Name:"), this);
  label->setGeometry(clientRectFromDialogUnits(7, 7, 172, 10));

  m_edit = new QLineEdit(QStringLiteral("New Folder"), this);
  m_edit->setObjectName(QStringLiteral("Edit1037"));
  m_edit->setGeometry(clientRectFromDialogUnits(7, 19, 172, 14));
  // With the suggestion selected, the first key typed replaces it.
  m_edit->selectAll();

  m_ok = new CZarnikButton(QStringLiteral("OK"), this);
  m_ok->setObjectName(QStringLiteral("IDOK"));
  m_ok->setDefault(true);
  m_ok->setGeometry(clientRectFromDialogUnits(75, 41, 50, 14));
  connect(m_ok, &QPushButton::clicked, this, &CNewFolderNameDlg::accept);

  m_cancel = new CZarnikButton(QStringLiteral("Cancel"), this);
  m_cancel->setObjectName(QStringLiteral("IDCANCEL"));
  m_cancel->setGeometry(clientRectFromDialogUnits(129, 41, 50, 14));
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

  applyControlColors(this);
  m_edit->setFocus();
}

void CNewFolderNameDlg::accept()
{
  const QString name = m_edit->text();
  // Only a text of no characters is refused; a single space passes.
  if (name.isEmpty()) {
    ShowAppMessage(QStringLiteral("New folder name is empty!"), this);
    return;
  }
  // Stored before the base class ends exec(), so folderName() is ready when the caller goes on.
  m_folderName = name;
  CZarnikDialog::accept();
}
