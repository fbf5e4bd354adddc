/*
 * Builds a page with one push button at a fixed place, which no resize handler moves; the page is
 * its parent and deletes it.
 */
#include "projects/tabbuild.h"

#include "ui/zarnikdialog.h"

#include <QPushButton>

CTabBuild::CTabBuild(QWidget *parent)
  : QWidget(parent), m_button(new QPushButton(QStringLiteral("Button1"), this))
{
  setObjectName(QStringLiteral("TabBuild516"));
  CZarnikDialog::applyControlColors(this);
  setAutoFillBackground(true);
  m_button->setObjectName(QStringLiteral("Button%1").arg(ButtonId));
  m_button->setGeometry(CZarnikDialog::fromDialogUnits(63, 36, 133, 57));
}
