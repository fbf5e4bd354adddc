#pragma once
// CZarnikPropertyPage: base of the pages shown in a CZarnikPropertySheet.
// Has the dark background and the control colours of the skinned dialogs.
// The page's window title is its tab label.
//
// Owned by its sheet once added; user-interface thread.

#include <QWidget>

class CZarnikPropertyPage : public QWidget
{
  Q_OBJECT

public:
  explicit CZarnikPropertyPage(const QString &caption = QString(), QWidget *parent = nullptr);

  // Called by the sheet each time the page becomes the current one.
  virtual void onSetActive() {}
  // Called by the sheet when OK is pressed: for every page, or only for the
  // showing one (see CZarnikPropertySheet::OkMode).
  virtual void onOK() {}
};
