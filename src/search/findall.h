#pragma once
// CFindAll: find all and replace all across the open documents.
//
// The "Find in files" button of an editor's search box hands the search
// options (JSON text) to its host; the host then runs the same search in the
// editor of every open document, in document order. Each editor lists its
// matches as rows and hands them back (CCodeEditor::findResultReady) while the
// host still waits on that editor's script, so the groups reach the results
// page in document order. The rows themselves are made by the editor pages.
//
// One instance per process (instance()); user-interface thread only.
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
// Requests never overlap: one that arrives while a search runs (from inside
// a wait) is queued and run after it, and a request made while another
// synchronous editor call waits is run once that wait is over.

#include "search/findresultwnd.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CCodeEditor;

class CFindAll : public QObject
{
  Q_OBJECT

public:
  static CFindAll *instance();

  using EditorsProvider = std::function<QList<CCodeEditor *>()>;
  using ActivateDocumentHandler = std::function<CCodeEditor *(int uniqueDocId)>;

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
  void attachEditor(CCodeEditor *editor);

  // The page's "Find in files": clears the results, shows the Find Results
  // tab and searches every open editor. Ignored unless `options` is a JSON
  // object.
  void OnStartFindAll(const QString &options);
  // "Replace in files": replaces in every open editor, then lists where the
  // replacement text now occurs. Ignored unless `options` is a JSON object
  // with a text "replacement".
  void OnStartReplaceAll(const QString &options);
  // Rows from `editor`. Taken only while that editor's search script runs;
  // rows arriving at any other time (a page calling back on its own, or late
  // after its call timed out) would land in the wrong place and are dropped.
  void OnFindResultReady(CCodeEditor *editor, const QString &rows);

  void FindAllInDocuments(const QString &options);
  void ReplaceAllInDocuments(const QString &options);
  void FindAllInEditor(CCodeEditor *editor, const QString &options);
  void ReplaceAllInEditor(CCodeEditor *editor, const QString &options);

  // A click on a result row: activates the document and moves its caret to
  // `line` (1-based) and `column` (0-based). Nothing when it was closed.
  void GoToResult(int uniqueDocId, int line, int column);

  // True while the editors are being visited.
  bool isSearching() const { return m_searching; }

  // Script texts. `options` must be normalized JSON (normalizeOptions).
  static QString findAllScript(const QString &options);
  static QString replaceAllScript(const QString &options);
  static QString goToResultScript(int line, int column);
  // Parses the options text; true and the compact JSON form when it is a JSON
  // object (and, if `needReplacement`, has a text "replacement").
  static bool normalizeOptions(const QString &options, bool needReplacement, QString *normalized);

signals:
  // Every editor has run the search of a request (also when none matched).
  void searchFinished();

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
  void runRequest(const Request &request);
  void runInEditor(CCodeEditor *editor, const QString &script);
  QList<CCodeEditor *> openEditors() const;

  void showResults();

  QPointer<CFindResultWnd> m_results;
  std::function<void()> m_showResults;
  EditorsProvider m_provider;
  ActivateDocumentHandler m_activate;
  QList<QPointer<CCodeEditor>> m_attached;
  QList<Request> m_queue;
  bool m_searching = false;
  bool m_deferred = false;
  QPointer<CCodeEditor> m_current; // the editor whose search script runs
};
