/*
 * Titles a page and makes it paint its own background in dialog colours.
 */
#include "ui/zarnikpropertypage.h"

#include "ui/zarnikdialog.h"

CZarnikPropertyPage::CZarnikPropertyPage(const QString &caption, QWidget *parent)
  : QWidget(parent)
{
  setWindowTitle(caption);
  CZarnikDialog::applyControlColors(this);
  setAutoFillBackground(true);
}
