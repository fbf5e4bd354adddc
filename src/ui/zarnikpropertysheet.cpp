/*
 * Holds pages in a tab widget above OK and Cancel and passes events on to them. The tab widget is
 * the only store of pages, so count, lookup and active index are read from it. OK arrives at
 * accept(), which calls the page hooks and then closes or stays open.
 */
#include "ui/zarnikpropertysheet.h"

#include "ui/zarnikbutton.h"
#include "ui/zarnikpropertypage.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

CZarnikPropertySheet::CZarnikPropertySheet(const QString &title, QWidget *parent)
  : CZarnikDialog(parent)
  , m_tabs(new QTabWidget(this))
  , m_ok(new CZarnikButton(tr("OK"), this))
  , m_cancel(new CZarnikButton(tr("Cancel"), this))
{
  setWindowTitle(title);
  const QSize buttonSize = fromDialogUnits(0, 0, 50, 14).size();
  m_ok->setFixedSize(buttonSize);
  m_cancel->setFixedSize(buttonSize);
  m_ok->setDefault(true);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_ok);
  buttons->addWidget(m_cancel);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(7, 7, 7, 7);
  layout->addWidget(m_tabs, 1);
  layout->addLayout(buttons);

  connect(m_ok, &QPushButton::clicked, this, &CZarnikPropertySheet::accept);
  connect(m_cancel, &QPushButton::clicked, this, &CZarnikPropertySheet::reject);
  connect(m_tabs, &QTabWidget::currentChanged, this, &CZarnikPropertySheet::onCurrentChanged);
}

void CZarnikPropertySheet::addPage(CZarnikPropertyPage *page)
{
  // The title is read once, so set it before adding. The first page added becomes current and gets
  // onSetActive() at once.
  m_tabs->addTab(page, page->windowTitle());
}

int CZarnikPropertySheet::pageCount() const
{
  return m_tabs->count();
}

CZarnikPropertyPage *CZarnikPropertySheet::page(int index) const
{
  // Null for an index out of range or a tab that is not a CZarnikPropertyPage, so callers test the
  // result.
  return qobject_cast<CZarnikPropertyPage *>(m_tabs->widget(index));
}

void CZarnikPropertySheet::setActivePage(int index)
{
  m_tabs->setCurrentIndex(index);
}

int CZarnikPropertySheet::activePageIndex() const
{
  return m_tabs->currentIndex();
}

void CZarnikPropertySheet::accept()
{
  if (m_okMode == OkMode::ActivePageStaysOpen) {
    if (CZarnikPropertyPage *p = page(activePageIndex()))
      p->onOK();
    return;
  }
  // Pages are called in tab order, and the sheet closes only after the last one.
  for (int i = 0; i < pageCount(); ++i) {
    if (CZarnikPropertyPage *p = page(i))
      p->onOK();
  }
  CZarnikDialog::accept();
}

void CZarnikPropertySheet::onCurrentChanged(int index)
{
  if (CZarnikPropertyPage *p = page(index))
    p->onSetActive();
}
