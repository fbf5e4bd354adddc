#pragma once
// CZarnikButton: the push button of the skinned dialogs. Flat, pale yellow
// face with black text that turns orange while the pointer is over it; a thin
// border gives the semi-flat look. Behaves as a QPushButton in every other way
// (default button, auto-default, shortcuts).
//
// Owned by its parent dialog; user-interface thread.

#include <QPushButton>

class CZarnikButton : public QPushButton
{
  Q_OBJECT

public:
  explicit CZarnikButton(QWidget *parent = nullptr);
  explicit CZarnikButton(const QString &text, QWidget *parent = nullptr);

  // Text colour for the current state: black, the hover orange, or grey when disabled.
  QColor textColor() const;

protected:
  void paintEvent(QPaintEvent *event) override;
};
