/*
 * A validator on the edit refuses typed or pasted characters other than 0 to 9, while an empty box
 * passes.
 */
#include "texttools/digitedit.h"

#include "core/optionvalues.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

CDigitEdit::CDigitEdit(QWidget *parent)
  : QLineEdit(parent)
{
  setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
}

int CDigitEdit::value() const
{
  return OptionValues::leadingInt(text());
}
