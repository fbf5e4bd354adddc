#pragma once
// CCodeEditor: the bridge between one source document and its editor page
// (scripts/index.html beside the executable, running Ace). Owned by the
// document's editor view; lives on the user-interface thread.
//
// The host never edits text itself: it loads the file, runs the three start-up
// scripts once the page reports ready, drives the editor with short scripts,
// reads back the few results it needs, and answers the page's calls on
// window.external (OnFindResultReady, OnStartFindAll, OnStartReplaceAll).
//
// Calling rule. Everything crosses one web channel: the host's calls are
// numbered requests, the page answers each with its id, and the page's own
// calls travel the same channel, so they keep their order with the answers.
// The synchronous primitives below are a thin guarded wait on top:
//  - no user input is processed while waiting (the nested loop excludes it);
//  - only one synchronous call runs at a time, process-wide: a synchronous
//    call made while another waits fails at once with the failure value
//    (false, 0, empty text);
//  - the wait gives up with the failure value after syncTimeout() or as soon
//    as the page's render process dies or the editor is destroyed;
//  - before the page reported ready every call fails quietly.
// Page calls that need synchronous calls themselves (find all, replace all,
// the load sequence) are deferred with runWhenIdle() until no wait is active;
// OnFindResultReady carries its rows and is handled at once, even while a
// host call waits.
//
// The document text lives in the page. The host also keeps a shadow copy fed
// by the page's change notifications, used only to restore the page if its
// render process dies.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWebEngineView>

#include <functional>

class QMenu;
class QTimer;
class QWebChannel;
class QWebEnginePage;
class CEditorBridge;
class CEditorPage;
class TextShadow;

class CCodeEditor : public QWebEngineView
{
  Q_OBJECT

public:
  explicit CCodeEditor(QWidget *parent = nullptr);
  ~CCodeEditor() override;

  // --- Primitives -------------------------------------------------------
  // Calls the page function `name` with text arguments; true when it ran
  // without throwing. `result` gets its value (string, bool, int or double;
  // invalid for other types or on failure).
  bool CallScriptFunction(const QString &name, const QStringList &args, QVariant *result = nullptr);
  // eval of a script text in the page's global scope; the integer 0 on failure.
  QVariant ExecuteScript(const QString &script);
  // True only when the function ran and returned the boolean true.
  bool RunScriptCommand(const QString &name, const QStringList &args);
  // document.execCommand / queryCommandEnabled in the page ("Copy", "Cut",
  // "Paste", "selectAll" / "SelectAll").
  bool ExecDocumentCommand(const QString &command);
  bool IsDocumentCommandEnabled(const QString &command);

  // Fire-and-forget form for callers that discard the result; runs in order
  // with every other call. Dropped, like every call, before the page is ready.
  void PostScript(const QString &script);

  // --- Text and state ---------------------------------------------------
  QString GetText();
  void SetText(const QString &text);
  void SetFilePath(const QString &path);
  QString GetFilePath() const { return m_sourcePath; }
  QString GetLanguageName() const { return m_languageName; }
  void SetLanguage(const QString &name, const QString &modePath);
  void DetectLanguage(const QString &path);
  void ApplyTheme();
  void Reload();
  QString GetCaretText();
  QString GetLineCountText();
  bool CanUndo();
  bool CanRedo();
  int GetZoom() const;
  void SetZoom(int percent);

  // --- Script catalogue (implemented in codeeditorcatalogue.cpp) --------
  // BEGIN CATALOGUE
  // Editing commands: fixed scripts, posted in order, results discarded.
  void Undo();
  void Redo();
  void FoldSelection();
  void UnfoldSelection();
  void FoldAll();
  void UnfoldAll();
  void ToggleComments();
  void ToggleBlockComments();
  void MakeUpperCase();
  void MakeLowerCase();
  void Indent();
  void Outdent();
  void OpenInlineEditor();
  // Search box of the page, and find next.
  void ShowFind();
  void ShowReplace();
  void FindNext();
  // Clipboard commands on the page's document ("Copy", "Cut", "Paste",
  // "selectAll") and their enabled state ("SelectAll" for Select All).
  bool CopySelection();
  bool CutSelection();
  bool PasteClipboard();
  bool SelectAllText();
  bool CanCopy();
  bool CanCut();
  bool CanPaste();
  bool CanSelectAll();
  // Text operations; `text` is quoted here except for InsertTextOnLines,
  // whose dialog quotes it.
  void AppendText(const QString &text);
  void InsertAtCursor(const QString &text);
  void InsertTextOnLines(const QString &quotedText, bool atCursorColumn);
  void InsertNumbersOnLines(int start, int step, int width);
  void GoToLine(int line, int column);
  // Formats the text for HTML, PHP, JavaScript and CSS; nothing otherwise.
  void Beautify();
  // Options: one boolean option by its settings key, the wrap option, and
  // the settings push (theme, font size, then the eleven options read anew
  // from the profile, in the stored order).
  void SetOption(const QString &settingKey, bool on);
  void SetWordWrap(bool on);
  void PushSettings();
  // Show All Characters / Show Indent Guid: flips the stored setting and
  // shows the option accordingly; returns the stored value.
  int ToggleShowInvisibles();
  int ToggleShowIndents();
  // END CATALOGUE

  // --- Document information the load sequence uses ----------------------
  // Title used as the page's filePath when the document has no path.
  void setDocumentTitle(const QString &title) { m_documentTitle = title; }
  void setUniqueDocId(int id) { m_uniqueDocId = id; }
  int uniqueDocId() const { return m_uniqueDocId; }
  // True once the load sequence has run (the page shows the document).
  bool isLoaded() const { return m_loaded; }
  bool isPageReady() const { return m_pageReady; }

  // --- Process-wide call rules -----------------------------------------
  static bool syncCallActive();
  // Runs `task` from the top of the event loop (never inside the caller's
  // stack), once no synchronous wait is active. Dropped when `context` is gone.
  static void runWhenIdle(QObject *context, std::function<void()> task);
  static void setSyncTimeout(int ms);
  static int syncTimeout();

  // Builds menu 32950 "Code Editor Context Menu" from the command table with
  // actions of its own; each carries its command id in data(). Shown on
  // right-click when no factory is set; a choice emits contextCommand.
  static QMenu *createContextMenu(QWidget *parent);
  // The menu shown on right-click instead (the frame's, whose actions run
  // their commands themselves). Pass {} to go back to createContextMenu.
  using ContextMenuFactory = std::function<QMenu *(QWidget *parent)>;
  static void setContextMenuFactory(ContextMenuFactory factory);

  // Decides whether a key belongs to the application (an accelerator). The
  // default asks whether an enabled action of the top-level window has it.
  using AcceleratorMatcher = std::function<bool(QWidget *window, const QKeySequence &key)>;
  static void setAcceleratorMatcher(AcceleratorMatcher matcher);

  // Factory for windows the page opens with window.open(); without one the
  // page gets no window.
  using WindowFactory = std::function<QWebEnginePage *(CCodeEditor *opener)>;
  static void setWindowFactory(WindowFactory factory);

  // Shadow of the page's text kept for recovery (see above).
  QString shadowText() const;

signals:
  // Load sequence step 5 and language detection: the mode id the page
  // reported (after the last "/") and the display name now kept. Receivers,
  // in connection order: options pane (ShowLanguage), view (ApplySettings),
  // document (runtime configuration).
  void languageSettled(const QString &modeId, const QString &languageName);
  // The load sequence has finished (content, path, id and focus set).
  void loadFinishedSequence();
  // window.external calls from the page.
  void findResultReady(const QString &rowsHtml);
  void startFindAll(const QString &optionsJson);
  void startReplaceAll(const QString &optionsJson);
  // A context-menu command (menu 32950) chosen in this editor.
  void contextCommand(int commandId);
  // The render process died; the page is being restored from the shadow.
  void pageRecovering();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  bool event(QEvent *event) override;
  // A page hidden for a while is frozen (no timers, no rendering); it is
  // woken when shown again and before every call made to it.
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

private:
  friend class CEditorBridge;
  void onPageReady();
  void onCallFinished(int id, bool ok, const QString &type, const QVariant &value);
  void onTextDeltas(const QVariantList &deltas);
  void onRenderProcessTerminated();
  void runLoadSequence();
  void runRecoverySequence();
  void injectStartupScripts(const QString &path);
  void settleLanguage(const QVariant &modeResult);
  void startTracking(const QString &text);
  bool handleKey(QKeyEvent *key);
  void installFocusProxyFilter();
  int sendCall(const QString &name, const QVariantList &args);
  bool waitForCall(int id, QVariant *result);
  QString pathForPage(const QString &path) const;

  CEditorPage *m_page = nullptr;
  QWebChannel *m_channel = nullptr;
  CEditorBridge *m_bridge = nullptr;
  QPointer<QWidget> m_filteredProxy;
  QTimer *m_freezeTimer = nullptr;
  TextShadow *m_shadow = nullptr;

  QString m_sourcePath;
  QString m_languageName = QStringLiteral("Text");
  QString m_documentTitle;
  int m_uniqueDocId = 0;
  bool m_pageReady = false;
  bool m_loaded = false;
  bool m_recovering = false;
  int m_nextCallId = 1;
  QUrl m_pageUrl;

  struct PendingCall;
  PendingCall *m_waiting = nullptr; // the call this editor is waiting on, if any
};
