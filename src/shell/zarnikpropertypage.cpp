/*
 * Gives a page widget its caption as window title, the dialogs' control colours and a filled
 * background.
 */
#include "shell/zarnikpropertypage.h"

#include "shell/zarnikdialog.h"

CZarnikPropertyPage::CZarnikPropertyPage(const QString &caption, QWidget *parent)
  : QWidget(parent)
{
  setWindowTitle(caption);
  CZarnikDialog::applyControlColors(this);
  setAutoFillBackground(true);
}
