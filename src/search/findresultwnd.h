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
//
// Above the rows the page has a status line (the folder search's running
// count and its Stop button), hidden while empty.

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWebEngineView>

#include <functional>
#include <memory>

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
  // The same; `taken` runs once the page has taken the rows in (or has
  // lost them, when its render process ended): a caller with many rows
  // sends the next ones then.
  void AppendResultRows(const QString &markup, std::function<void()> taken);
  // Empties the table and the status line (a new search, or the pane's
  // Clear command); emits cleared().
  void ClearResults();

  enum class StatusKind { Hidden, Running, Done, Error };
  // The status line: `text` (plain text, line breaks kept), with the Stop
  // button while Running.
  void SetStatus(const QString &text, StatusKind kind);
  // Copies the page's selection to the clipboard.
  void CopySelection();

  // A click on a result row: the attribute texts ln, col, uniqueDocId and
  // data-path. Rows whose texts are not a line (1 or more), a column (0 or
  // more) and a document id written as an unsigned decimal number are
  // ignored; otherwise a row without a path emits resultActivated, and a
  // row with one (a folder search's) emits fileResultActivated.
  void OnResultClick(const QString &ln, const QString &col, const QString &uniqueDocId,
                     const QString &path = QString());

  // True once the page has loaded and its channel is connected.
  bool isPageReady() const { return m_pageReady; }
  // True once the page has been asked for (shown, or rows arrived).
  bool isPageStarted() const { return m_pageStarted; }

signals:
  void rowsAppended();
  void resultActivated(int uniqueDocId, int line, int column);
  // `uniqueDocId` 0: the file was not open when it was searched.
  void fileResultActivated(const QString &path, int uniqueDocId, int line, int column);
  // The rows were emptied (ClearResults).
  void cleared();
  // The status line's Stop was clicked.
  void stopRequested();
  // Right-click on the page: the output pane shows its menu at this point.
  void contextMenuRequested(const QPoint &globalPos);
  void pageReady();

protected:
  void contextMenuEvent(QContextMenuEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  friend class CFindResultBridge;
  void onPageReady();
  void runPageScript(const QString &script, std::function<void()> done = {});
  void loadPage();
  void startPage();

  QWebChannel *m_channel = nullptr;
  bool m_pageStarted = false;
  bool m_pageReady = false;
  struct Script
  {
    QString text;
    std::function<void()> done;
  };
  QList<Script> m_queued; // scripts waiting for the page
  // Rows on their way in, whose callers wait for the page to take them.
  // Shared with the page's callbacks, which may come after this window has
  // gone (the engine answers them as it drops the page).
  struct Waiting
  {
    QList<std::function<void()>> taken;
    quint64 loads = 0; // counts page loads: a callback of an earlier one is stale
    bool gone = false;
  };
  std::shared_ptr<Waiting> m_waiting = std::make_shared<Waiting>();
};
