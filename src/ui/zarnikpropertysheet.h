#pragma once
// CZarnikPropertySheet: a skinned dialog (same frame, caption and close
// button as CZarnikDialog) holding pages in tabs, with OK and Cancel drawn as
// CZarnikButton at the bottom right. By default OK calls onOK() of every
// page, then accepts; in the ActivePageStaysOpen mode it calls onOK() of the
// showing page only and the sheet stays open, so a tool sheet can act again
// and again. Cancel, Escape and the close button reject.
//
// Owned by whoever creates it; owns its pages; user-interface thread.

#include "ui/zarnikdialog.h"

class CZarnikButton;
class CZarnikPropertyPage;
class QTabWidget;

class CZarnikPropertySheet : public CZarnikDialog
{
  Q_OBJECT

public:
  explicit CZarnikPropertySheet(const QString &title = QString(), QWidget *parent = nullptr);

  enum class OkMode { AllPagesAndClose, ActivePageStaysOpen };
  void setOkMode(OkMode mode) { m_okMode = mode; }
  OkMode okMode() const { return m_okMode; }

  // Adds the page as the last tab, labelled with its window title; the sheet owns it.
  void addPage(CZarnikPropertyPage *page);
  int pageCount() const;
  CZarnikPropertyPage *page(int index) const;
  void setActivePage(int index);
  int activePageIndex() const;

  QTabWidget *tabWidget() const { return m_tabs; }
  CZarnikButton *okButton() const { return m_ok; }
  CZarnikButton *cancelButton() const { return m_cancel; }

  void accept() override;

private:
  void onCurrentChanged(int index);

  QTabWidget *m_tabs = nullptr;
  CZarnikButton *m_ok = nullptr;
  CZarnikButton *m_cancel = nullptr;
  OkMode m_okMode = OkMode::AllPagesAndClose;
};
