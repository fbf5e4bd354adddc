/*
 * Builds the tab strip with its two pages and keeps them laid out: a change of tab, a resize and
 * the initial update all end in layoutPages(), which shows one page and hides the rest.
 */
#include "projects/projectview.h"

#include "projects/projectdoc.h"
#include "projects/projecttabctrl.h"
#include "projects/tabbuild.h"
#include "projects/tabsource.h"

#include <QResizeEvent>

CProjectView::CProjectView(CProjectDoc *document, CommandRegistry *commands, QWidget *parent)
  : QWidget(parent), m_document(document)
{
  setObjectName(QStringLiteral("ProjectView"));
  // The form behind the strip has the style's button face.
  QPalette face = palette();
  face.setColor(QPalette::Window, QColor(240, 240, 240));
  setPalette(face);
  setAutoFillBackground(true);

  m_tabs = new CProjectTabCtrl(this);
  m_source = new CTabSource(commands, m_tabs);
  m_build = new CTabBuild(m_tabs);
  m_tabs->insertItem(0, QStringLiteral("Source"));
  m_tabs->insertItem(1, QStringLiteral("Build & Run"));
  // Same order as the tabs, because layoutPages() finds the selected page by the tab's index.
  m_pages = {m_source, m_build};
  connect(m_tabs, &CProjectTabCtrl::currentChanged, this, &CProjectView::layoutPages);
  layoutPages();
}

void CProjectView::OnInitialUpdate()
{
  if (m_document)
    m_document->setTitle(QStringLiteral("Project Settings"));
  layoutPages();
}

void CProjectView::resizeEvent(QResizeEvent *event)
{
  QWidget::resizeEvent(event);
  m_tabs->setGeometry(m_tabs->adjustRect(rect()));
  layoutPages();
}

void CProjectView::layoutPages()
{
  const int bottom = m_tabs->tabsBottom();
  for (int i = 0; i < m_pages.size(); ++i) {
    QWidget *page = m_pages.at(i);
    if (i != m_tabs->currentIndex()) {
      page->hide();
      continue;
    }
    // The position is in the strip's coordinates, the size comes from the view. With a view of 400
    // by 300 and tabs ending at 22, the page sits at (5, 27) and measures 380 by 238. qMax keeps a
    // tiny view from giving a negative size.
    page->setGeometry(5, bottom + 5, qMax(0, width() - 20), qMax(0, height() - bottom - 40));
    page->show();
    page->setFocus();
  }
}
