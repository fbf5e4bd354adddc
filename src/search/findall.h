#pragma once
// CFindAll: find all and replace all across the open documents.
//
// The "Find in files" button of an editor's search box hands the search
// options (JSON text) to its host; the host then runs the same search in the
// editor of every open document, in document order, one after another, as a
// job: the window takes input meanwhile, a busy page is waited for, and the
// user may cancel (cancel()); searchProgress() tells how far it got. Each
// editor lists its matches as rows and hands them back
// (IEditorHandle::SearchCalls) before its call is answered, so the groups
// reach the results page in document order. The rows themselves are made by
// the editor pages.
//
// One instance per process (instance()): one search runs over all the open
// documents at a time, and the results tab shows that one. The application
// hands it to the frame and to each view's editor; user-interface thread
// only.
//
// Wiring (main frame and views):
//   - setResultsWindow(): the find results page that shows the rows, and
//     setShowResultsHandler(): brings its tab of the output pane forward;
//   - setOpenEditorsProvider(): the editors of the open documents in
//     document order (template order, then document order);
//   - setActivateDocumentHandler(): brings the document with that id forward
//     and returns its editor, or nullptr when it is no longer open;
//   - attachEditor() for every editor a view creates.
//
// Requests never overlap: one that arrives while a search runs is queued and
// run after it.

#include "editor/editorhandle.h"
#include "search/findresultwnd.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CFindAll : public QObject
{
  Q_OBJECT

public:
  static CFindAll *instance();

  using EditorsProvider = std::function<QList<IEditorHandle *>()>;
  using ActivateDocumentHandler = std::function<IEditorHandle *(int uniqueDocId)>;

  void setResultsWindow(CFindResultWnd *results);
  CFindResultWnd *resultsWindow() const { return m_results; }
  // Brings the results page's tab forward (and shows its pane).
  void setShowResultsHandler(std::function<void()> show);
  // Without a provider the attached editors are searched in attach order.
  void setOpenEditorsProvider(EditorsProvider provider);
  // Without a handler a result goes to the open editor with that id, if any,
  // without bringing its window forward.
  void setActivateDocumentHandler(ActivateDocumentHandler handler);
  // Connects the editor's find-all calls (startFindAll, startReplaceAll,
  // findResultReady) to this object. Attaching twice does nothing more.
  void attachEditor(IEditorHandle *editor);

  // The page's "Find in files": clears the results, shows the Find Results
  // tab and searches every open editor. Ignored unless `options` is a JSON
  // object.
  void OnStartFindAll(const QString &options);
  // "Replace in files": replaces in every open editor, then lists where the
  // replacement text now occurs. Ignored unless `options` is a JSON object
  // with a text "replacement".
  void OnStartReplaceAll(const QString &options);
  // Rows from `editor`. Taken only while that editor's search runs;
  // rows arriving at any other time (a page calling back on its own, or late
  // after its call timed out) would land in the wrong place and are dropped.
  void OnFindResultReady(IEditorHandle *editor, const QString &rows);

  void FindAllInDocuments(const QString &options);
  void ReplaceAllInDocuments(const QString &options);
  void FindAllInEditor(IEditorHandle *editor, const QString &options);
  void ReplaceAllInEditor(IEditorHandle *editor, const QString &options);

  // A click on a result row: activates the document and moves its caret to
  // `line` (1-based) and `column` (0-based). Nothing when it was closed.
  void GoToResult(int uniqueDocId, int line, int column);

  // True while the editors are being visited.
  bool isSearching() const { return m_running; }
  // Stops the search that runs after the editor it is at (that one's rows
  // are dropped) and drops the requests waiting; searchFinished follows.
  void cancel();
  // "Find All" or "Replace All", for the search that runs.
  QString searchName() const;

  // Parses the options text; true and the compact JSON form when it is a JSON
  // object (and, if `needReplacement`, has a text "replacement").
  static bool normalizeOptions(const QString &options, bool needReplacement, QString *normalized);

signals:
  // Every editor has run the search of a request (also when none matched),
  // or it was cancelled.
  void searchFinished();
  // `done` of `total` editors have run the search that runs.
  void searchProgress(int done, int total);

private:
  explicit CFindAll(QObject *parent);
  enum class Kind { Find, Replace };
  struct Request
  {
    Kind kind;
    QString options; // normalized
    bool clearFirst; // empty the results page before the first editor
  };
  void submit(Kind kind, const QString &options, bool clearFirst);
  void runQueue();
  void searchNext();
  void endSearch();
  // Runs the search of `kind` in `editor`; `options` is normalized JSON.
  void runInEditor(IEditorHandle *editor, Kind kind, const QString &options, std::function<void()> then = {});
  QList<IEditorHandle *> openEditors() const;

  void showResults();

  QPointer<CFindResultWnd> m_results;
  std::function<void()> m_showResults;
  EditorsProvider m_provider;
  ActivateDocumentHandler m_activate;
  QList<EditorHandlePtr> m_attached;
  QList<Request> m_queue;
  // The search that runs: its request, the editors to visit and how far.
  bool m_running = false;
  Request m_request{};
  QList<EditorHandlePtr> m_editors;
  int m_next = 0;
  int m_round = 0; // numbers the searches, so that an answer knows its own
  EditorHandlePtr m_current; // the editor whose search runs
  int m_currentCall = 0;           // and its call
};
