#pragma once
// CTabBuild: the "Build & Run" page of the project window: one button,
// "Button1", that does nothing yet. Dark like the skinned dialogs.
//
// Owned by the view's tab strip; user-interface thread only.

#include <QWidget>

class QPushButton;

class CTabBuild : public QWidget
{
  Q_OBJECT

public:
  static constexpr int ButtonId = 1007;

  explicit CTabBuild(QWidget *parent = nullptr);

  QPushButton *button() const { return m_button; }

private:
  QPushButton *m_button;
};
