#pragma once
// CListChoiceDialog: a skinned dialog that asks for one item of a list (the
// encodings of Reopen with Encoding and Save with Encoding). A double click
// or OK chooses; Cancel, Escape and the close button choose nothing.
//
// A stack object for one exec() run; user-interface thread only.

#include "ui/zarnikdialog.h"

#include <QStringList>

class QListWidget;

class CListChoiceDialog : public CZarnikDialog
{
  Q_OBJECT

public:
  CListChoiceDialog(const QString &caption, const QStringList &items, int current, QWidget *parent = nullptr);

  // The chosen row, or -1.
  int chosen() const;
  QListWidget *list() const { return m_list; }

  // Shows the dialog modally; the chosen row or -1.
  static int choose(QWidget *parent, const QString &caption, const QStringList &items, int current);

private:
  QListWidget *m_list = nullptr;
};
