#pragma once
// CFindResultWnd: the "Find Results" tab of the output pane, a results page
// (qrc:/search/findresults.html) in a web view. It only shows the rows the
// editor pages produce and reports clicks on them; the rows on the page are
// the only record of a search.
//
// Owned by COutputWnd; user-interface thread only.
//
// Rows reach the page as a JSON value (never spliced into script text) and
// the page keeps only the elements and attributes a result row uses, so a
// file name or line with markup in it cannot run script in the page. Calls
// made before the page is ready are queued and run in order once it is.
//
// The page is loaded the first time the tab is shown or rows arrive: until
// then no render process is spent on a pane nobody has looked at.

#include <QPointer>
#include <QStringList>
#include <QWebEngineView>

class QWebChannel;

class CFindResultWnd : public QWebEngineView
{
  Q_OBJECT

public:
  static constexpr int DialogId = 435;
  static constexpr int PageResourceId = 437;

  explicit CFindResultWnd(QWidget *parent = nullptr);
  ~CFindResultWnd() override;

  // Appends result rows (the markup of an editor's collector element) to the
  // table and asks for the pane to be shown (rowsAppended).
  void AppendResultRows(const QString &markup);
  // Empties the table (a new search, or the pane's Clear command).
  void ClearResults();
  // Copies the page's selection to the clipboard.
  void CopySelection();

  // A click on a result row: the attribute texts ln, col and uniqueDocId.
  // Rows whose texts are not a line (1 or more), a column (0 or more) and a
  // document id written as an unsigned decimal number are ignored; otherwise
  // resultActivated is emitted.
  void OnResultClick(const QString &ln, const QString &col, const QString &uniqueDocId);

  // True once the page has loaded and its channel is connected.
  bool isPageReady() const { return m_pageReady; }
  // True once the page has been asked for (shown, or rows arrived).
  bool isPageStarted() const { return m_pageStarted; }

signals:
  void rowsAppended();
  void resultActivated(int uniqueDocId, int line, int column);
  // Right-click on the page: the output pane shows its menu at this point.
  void contextMenuRequested(const QPoint &globalPos);
  void pageReady();

protected:
  void contextMenuEvent(QContextMenuEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  friend class CFindResultBridge;
  void onPageReady();
  void runPageScript(const QString &script);
  void loadPage();
  void startPage();

  QWebChannel *m_channel = nullptr;
  bool m_pageStarted = false;
  bool m_pageReady = false;
  QStringList m_queued; // scripts waiting for the page
};
