#pragma once
// CProjectView: the "Project Settings" window's view: a tab strip with the
// pages "Source" (the project tree) and "Build & Run". The strip takes the
// display area of the view's client rectangle; the selected page sits
// below the tabs and follows the view's size, the other page is hidden.
//
// Owned by its child frame; its document belongs to the same frame.
// User-interface thread only.

#include <QList>
#include <QPointer>
#include <QWidget>

class CProjectDoc;
class CommandRegistry;
class CProjectTabCtrl;
class CTabBuild;
class CTabSource;

class CProjectView : public QWidget
{
  Q_OBJECT

public:
  // The pages' context menus run their commands through `commands`, which
  // must outlive the view (nullptr: shown disabled).
  CProjectView(CProjectDoc *document, CommandRegistry *commands, QWidget *parent = nullptr);

  // Gives the document its title, "Project Settings", and lays the pages out.
  void OnInitialUpdate();

  CProjectDoc *document() const { return m_document; }
  CProjectTabCtrl *tabCtrl() const { return m_tabs; }
  CTabSource *sourcePage() const { return m_source; }
  CTabBuild *buildPage() const { return m_build; }
  // The pages in tab order.
  const QList<QWidget *> &pages() const { return m_pages; }

  // Places the selected page and hides the others.
  void layoutPages();

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  QPointer<CProjectDoc> m_document;
  CProjectTabCtrl *m_tabs;
  CTabSource *m_source;
  CTabBuild *m_build;
  QList<QWidget *> m_pages;
};
