#pragma once
// CZarnikMessageBox: the application's message box, a CZarnikDialog titled
// "Message" with the text in a CStaticEx and the buttons OK and Cancel.
// Its result is 1 (AppMessageOk) for OK or Enter and 2 (AppMessageCancel)
// for Cancel, Escape or the caption's close button. Normally used through
// ShowAppMessage (messagebox.h).
//
// Owned by its creator for one run; user-interface thread.

#include "ui/zarnikdialog.h"

class CStaticEx;
class CZarnikButton;

class CZarnikMessageBox : public CZarnikDialog
{
  Q_OBJECT

public:
  explicit CZarnikMessageBox(const QString &text, QWidget *parent = nullptr);

  QString message() const { return m_text; }
  CStaticEx *textLabel() const { return m_label; }
  CZarnikButton *okButton() const { return m_ok; }
  CZarnikButton *cancelButton() const { return m_cancel; }

  void accept() override;  // done(1)
  void reject() override;  // done(2)

private:
  QString m_text;
  CStaticEx *m_label = nullptr;
  CZarnikButton *m_ok = nullptr;
  CZarnikButton *m_cancel = nullptr;
};
