/*
 * Shows a list with OK and Cancel and reports the picked row as an index into the strings passed
 * in. choose() wraps the whole run: it builds the dialog, runs it and reads the answer through
 * chosen() while the dialog still exists.
 */
#include "ui/listchoicedialog.h"

#include "ui/zarnikbutton.h"

#include <QListWidget>

CListChoiceDialog::CListChoiceDialog(const QString &caption, const QStringList &items, int current, QWidget *parent)
  : CZarnikDialog(parent)
{
  setObjectName(QStringLiteral("ListChoiceDlg"));
  setWindowTitle(caption);
  setClientSize(fromDialogUnits(0, 0, 160, 170).size());

  m_list = new QListWidget(this);
  m_list->setObjectName(QStringLiteral("ChoiceList"));
  m_list->setGeometry(clientRectFromDialogUnits(7, 7, 146, 136));
  m_list->addItems(items);
  // An index outside the list, such as -1 for no preference, is ignored.
  if (current >= 0 && current < items.size())
    m_list->setCurrentRow(current);
  connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

  auto *ok = new CZarnikButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("IDOK"));
  ok->setDefault(true);
  ok->setGeometry(clientRectFromDialogUnits(49, 149, 50, 14));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto *cancel = new CZarnikButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("IDCANCEL"));
  cancel->setGeometry(clientRectFromDialogUnits(103, 149, 50, 14));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  applyControlColors(this);
  m_list->setFocus();
}

int CListChoiceDialog::chosen() const
{
  // The current row counts only after acceptance, since a row can be current in a cancelled dialog
  // too. An accepted empty list also gives -1, because it has no current row.
  return result() == QDialog::Accepted ? m_list->currentRow() : -1;
}

int CListChoiceDialog::choose(QWidget *parent, const QString &caption, const QStringList &items, int current)
{
  CListChoiceDialog dialog(caption, items, current, parent);
  dialog.exec();
  return dialog.chosen();
}
