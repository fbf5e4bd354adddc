#pragma once
// CDigitEdit: a one-line edit that takes decimal digits only, scrolling
// sideways when its text is longer than the box. value() reads it the C
// runtime's way: empty gives 0, a number beyond the int range saturates.
//
// Owned by its dialog or page; user-interface thread.

#include <QLineEdit>

class CDigitEdit : public QLineEdit
{
  Q_OBJECT

public:
  explicit CDigitEdit(QWidget *parent = nullptr);

  int value() const;
};
