#pragma once
// CCodeEditor: the bridge between one source document and its editor page
// (scripts/index.html beside the executable, running Ace). Owned by the
// document's editor view; lives on the user-interface thread. The parts
// outside the editor, the shell and the application know it only by its
// narrow face, IEditorHandle (editorhandle.h), which keeps the web engine
// out of them.
//
// The host never edits text itself: it loads the file, runs the three start-up
// scripts once the page reports ready, drives the editor through the page's
// named functions (pageprotocol.h: JSON values, never script text), and
// answers the page's calls on window.external (OnFindResultReady,
// OnStartFindAll, OnStartReplaceAll).
//
// Being told, not asking. The page sends its state (undo, redo, selection,
// caret, line count) with every change, so everything that shows a state
// (status bar, menus, toolbar, the document's modified flag) reads the copy
// kept here and never calls the page. The host also keeps a shadow of the
// text, fed by the same messages, to restore the page if its render process
// dies.
//
// Calling rules. Every call goes through one ordered queue
// (CEditorCallChannel) and is answered through a callback; nothing here waits
// for the page, so the window takes input all along. Calls run in the order
// they were made, each with a time-out by its kind; a job the user waits on
// (a save, a search, a transform) has none and waits while the page works.
// Calls made while a page loads, is restored or comes back wait for it. The
// page's life is one state (PageLife).

#include "core/shadowtext.h"
#include "core/sourcetext.h"
#include "core/textencoding.h"
#include "editor/editorcallchannel.h"
#include "editor/editorhandle.h"
#include "editor/editorstate.h"
#include "editor/pagelife.h"
#include "editor/pageprotocol.h"

#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QTimer;
class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;
class CEditorBridge;
class CHostCaret;
class CEditorPage;
class TextShadow;

class CCodeEditor : public QWebEngineView, public IEditorHandle
{
  Q_OBJECT

public:
  explicit CCodeEditor(QWidget *parent = nullptr);
  ~CCodeEditor() override;

  // --- Calls --------------------------------------------------------------
  // Calls the page function `function` (pageprotocol.h) with `args`, with
  // its kind's time-out; `callback` gets the answer unless `context` is gone
  // by then.
  void Call(PageFunction function, const QVariantList &args = {}, QObject *context = nullptr,
            CallCallback callback = {});
  // Tests and diagnostics only (no message of the program's): runs `script`
  // (eval in the page's global scope), the result discarded; or calls any
  // page function by name.
  void PostScript(const QString &script, CallKind kind = CallKind::Command);
  void PostCall(const QString &name, const QVariantList &args, CallKind kind, QObject *context,
                CallCallback callback);
  // document.execCommand in the page ("Copy", "Cut", "Paste", "selectAll").
  void ExecDocumentCommand(const QString &command);

  // Runs `task` from the top of the event loop once no modal dialog is
  // open, so that questions asked by deferred work (a load's message, a
  // file changed on disk) come one at a time. Dropped when `context` is gone.
  static void runWhenIdle(QObject *context, std::function<void()> task);

  // --- Text ---------------------------------------------------------------
  // The text as a job (a save, a transform, printing) takes it
  // (TextSnapshot): the host's copy's lines when the page vouches for the
  // copy (its fingerprint), else the page's own text.
  // Asks for the text; a job call, so it waits while the page works (a page
  // being restored included). `done` gets std::nullopt and the reason when
  // it failed (the page lost for good, the editor destroyed, a script
  // error); it is skipped when `context` is gone.
  void requestText(QObject *context, TextCallback done) override;
  // The host's copy, now: what a save may write when the page does not
  // answer. std::nullopt when the copy is known to be out of step.
  std::optional<TextSnapshot> hostCopy() const;
  // Milliseconds since the page last sent anything (an answer, its changes).
  qint64 msSinceHeard() const;
  // Runs `then` once the page has answered every call made so far, so that
  // the state it told (undo, the save mark) covers them; at once when none
  // is pending or it does not show the document. A page that takes longer than a command's
  // time-out turns Unresponsive first, and its state counts as unknown.
  void whenSettled(QObject *context, std::function<void()> then);
  // Replaces the text (the undo history is kept). Posted.
  void SetText(const QString &text) override;
  // The save mark: the text at undo `revision` (a TextSnapshot's) is what
  // the file now holds; -1 for the text as it is (a reload). The page then
  // tells its state as clean while its text is at that undo position.
  void MarkClean(int revision);
  // Replaces the text only if the page's text is still at undo `revision`
  // (a job's text, changed and put back); `done` learns whether it was,
  // false also when the page failed. Nothing typed meanwhile is lost.
  void ReplaceTextAt(const QString &text, int revision, QObject *context,
                     std::function<void(bool replaced)> done) override;
  void SetFilePath(const QString &path);
  QString GetFilePath() const override { return m_sourcePath; }
  QString GetLanguageName() const override { return m_languageName; }
  void SetLanguage(const QString &name, const QString &modePath);
  // Asks the page for the mode of `path`, then settles the language
  // (languageSettled) when it answers.
  void DetectLanguage(const QString &path);
  void ApplyTheme();
  // Reads the file again and replaces the text, keeping the undo history.
  void Reload();
  // Reads the file again, in `as` or else the encoding found in it, and
  // replaces the text; without `keepHistory` the undo history is reset, so
  // the text counts as just loaded. The file is read on a worker (a big one
  // would hold the window); `done` then learns whether it could be read. A
  // reload asked meanwhile replaces this one, which then does nothing.
  void ReloadFile(const std::optional<SourceEncoding> &as, bool keepHistory,
                  std::function<void(bool read)> done = {}) override;
  // The encoding the file was read in, written back in by saves (UTF-8 for
  // a new document).
  SourceEncoding encoding() const override { return m_encoding; }
  // False while the text holds a decode that was not exact (DecodedSource):
  // saving it changes bytes that were not edited.
  bool decodeExact() const override { return m_decodeExact; }
  void setEncoding(const SourceEncoding &encoding, bool exact = true) override;
  // The style the file's lines end in, written back in by saves (LF for a
  // new document). The text holds every break as LF.
  LineEnd lineEnd() const override { return m_lineEnd; }
  // The file was read with more than one style (counted in `mixed`), and
  // has not been saved or converted since: saving writes them all in
  // lineEnd().
  bool lineEndsMixed() const { return m_mixedLineEnds.mixed(); }
  LineEndCount mixedLineEnds() const override { return m_mixedLineEnds; }
  // `read`: the file's breaks as read, or none (a save, a conversion).
  void setLineEnd(LineEnd lineEnd, LineEndCount read = {}) override;
  // Edit > Line Endings: the document's lines end in `lineEnd` from now on,
  // a step of the page's undo history like an edit (Undo takes the style
  // back, Redo again), so that the document counts as modified. Nothing
  // for the style it has already, unless its lines were mixed.
  void ChangeLineEnd(LineEnd lineEnd);

  // --- State (the page's last word; never a page call) ---------------------
  const EditorState &state() const override { return m_state; }
  // "Ln: %d  Col:%d" for the caret.
  QString GetCaretText() const;
  // "%d lines in this document.", or empty before the page told its count.
  QString GetLineCountText() const override;
  // What the status bar says while lines too long to colour are in the
  // text (see EditorState::longLines); empty while none is.
  QString GetLongLineText() const;
  bool CanUndo() const { return m_state.canUndo; }
  bool CanRedo() const { return m_state.canRedo; }
  // False after a call timed out, until the page is heard from again.
  bool isResponsive() const;
  // The state is the page's: it answers, it was put away with it, or it
  // never showed the document (so nothing can have been typed).
  bool stateKnown() const { return PageFacts::stateKnown(m_life->state()); }
  // Where the page is in its life (see PageLife).
  PageState pageState() const override { return m_life->state(); }
  int GetZoom() const;
  void SetZoom(int percent);

  // --- Script catalogue (codeeditorcatalogue.cpp) -------------------------
  // Editing commands: fixed scripts, posted in order.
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
  // Clipboard commands on the page's document, and their enabled states:
  // Cut and Copy with a selection, Paste with text on the clipboard, Select
  // All whenever the page shows its document.
  void CopySelection();
  void CutSelection();
  void PasteClipboard();
  void SelectAllText();
  bool CanCopy() const;
  bool CanCut() const;
  bool CanPaste() const;
  bool CanSelectAll() const;
  // Text operations.
  void AppendText(const QString &text);
  void InsertAtCursor(const QString &text) override;
  void InsertTextOnLines(const QString &text, bool atCursorColumn) override;
  void InsertNumbersOnLines(int start, int step, int width) override;
  void GoToLine(int line, int column) override;
  void RevealCursorWhenShown();
  void ResetUndo() override;
  // Formats the text for HTML, PHP, JavaScript and CSS; nothing otherwise.
  void Beautify();
  // Find All and Replace All in this document, by the options of a page's
  // search box (a replace's with "replacement"): the rows come through
  // findResultReady before `done` gets the answer. Job calls.
  void FindAllMatches(const QVariantMap &options, QObject *context, CallCallback done) override;
  void ReplaceAllMatches(const QVariantMap &options, QObject *context, CallCallback done) override;
  // Shows a result of Find All: `line` from 1, `column` from 0.
  void GoToResult(int line, int column) override;
  // Test on Browser: opens or reuses the page's preview window and, unless
  // `address` is empty, points it there.
  void OpenPreview(const QString &address) override;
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

  // --- Document information the load sequence uses ----------------------
  // Title used as the page's filePath when the document has no path.
  void setDocumentTitle(const QString &title) { m_documentTitle = title; }
  void setUniqueDocId(int id)
  {
    m_uniqueDocId = id;
    m_life->setTraceName(QString::number(id));
  }
  int uniqueDocId() const override { return m_uniqueDocId; }
  // Pages on demand: an editor made afterwards loads its page only when it
  // is first shown or a call needs the page (startPage); until then the
  // document has no page, and nothing can have been typed into it. Off by
  // default: the page loads at once.
  static void setPagesOnDemand(bool onDemand);
  // Loads the page now, if it has not been (once; calls made meanwhile wait
  // for it), or brings back a page put away.
  void startPage();
  // A page hidden this long (10 minutes unless set; 0: never) is put away:
  // the engine lets its memory go, and the host keeps the text, the undo
  // history, the selection, the scroll, the folds, the mode and the wrap.
  // Shown again, or called, it comes back with them and the settings of
  // then. Applies to hides from now on.
  static void setPutAwayDelay(int ms);
  bool isPageAway() const { return PageFacts::away(m_life->state()); }
  bool isPageStarted() const { return m_life->state() != PageState::NoPage; }
  // A page made ahead has started its editor and waits for a document.
  static bool sparePageWaiting();
  // True once the load sequence has run (the page shows the document).
  bool isLoaded() const { return PageFacts::showsDocument(m_life->state()); }
  bool isPageReady() const { return PageFacts::bridgeUp(m_life->state()); }

  // Builds menu 32950 "Code Editor Context Menu" from the command table with
  // actions of its own; each carries its command id in data(). Shown on
  // right-click when no factory is set; a choice emits contextCommand.
  static QMenu *createContextMenu(QWidget *parent);
  // The menu this editor shows on right-click instead (the frame's, whose
  // actions run their commands themselves; the application hands it in when
  // it makes the view). Without one, or when it gives nullptr,
  // createContextMenu's.
  using ContextMenuFactory = std::function<QMenu *(QWidget *parent)>;
  void setContextMenuFactory(ContextMenuFactory factory);

  // Factory for windows this editor's page opens with window.open(), given
  // the opener's profile (the web engine adopts a new window only from a
  // page of the same profile); without one the page gets no window.
  using WindowFactory = std::function<QWebEnginePage *(QWebEngineProfile *openerProfile)>;
  void setWindowFactory(WindowFactory factory);

  // Shadow of the page's text kept for recovery (see above).
  QString shadowText() const;
  ShadowSnapshot shadowSnapshot() const override;
  // Calls sent to the page since the editor was made (for benchmarks).
  qint64 callsSent() const;

  // --- The handle's own (codeeditorhandle.cpp) ----------------------------
  QObject *object() override { return this; }
  QMetaObject::Connection onTextChanged(QObject *context, std::function<void()> slot) override;
  void whenLoaded(QObject *context, std::function<void()> then) override;
  void connectSearchCalls(QObject *context, SearchCalls calls) override;

signals:
  // The page told a new state, or its life moved on (stateChanged); it
  // stopped or resumed answering (responsivenessChanged).
  void stateChanged();
  void responsivenessChanged(bool responsive);
  // The page reported a change of its text (the shadow has it already).
  void textChanged();
  // The encoding of the file, whether it was read exactly, or its line ends
  // changed (loaded, reloaded, saved or converted).
  void encodingChanged();
  // The mode id the page reported (after the last "/") and the display name
  // now kept, after loading and after each language detection. Receivers,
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
  void resizeEvent(QResizeEvent *event) override;

private:
  friend class CEditorBridge;
  // The page's bridge is up; it speaks protocol `version`.
  void onPageReady(int version);
  static QString pageVersionMessage(int version);
  void onCallFinished(int id, bool ok, const QString &type, const QVariant &value);
  void onPageEvents(const QVariantList &deltas, const QVariantList &state);
  // The page's resting caret, [left, top, width, height, red, green, blue,
  // alpha] in page pixels, or [] when the page draws it again.
  void onCaretHandover(const QVariantList &caret);
  void onRenderProcessTerminated();
  // Loads the editor page into this view (a first load or a restart).
  void loadPage();
  // A file read for the load sequence, with its text split for the shadow.
  struct LoadedSource
  {
    QString path;
    std::optional<DecodedSource> file;
    ShadowText split; // the file's text, for the shadow
  };
  // Reads the file on a worker (once per path); `then` runs when it is in.
  void readSource();
  void whenSourceRead(std::function<void()> then);
  void runLoadSequence();
  void continueLoadSequence(const LoadedSource &source);
  void runRestoreSequence();
  void postStartupScripts(const QString &path, qsizetype textLength);
  // The page was lost (its render process died, or it navigated away).
  void onPageLost(const char *why);
  void onLifeChanged(PageState from, PageState to);
  void finishSetup(const QString &text, bool resetUndo, std::optional<ShadowText> split = std::nullopt,
                   const QString &sessionState = QString());
  void putPageAway();
  // Settings pushed now reach the page; otherwise its next load sets them.
  bool pageTakesSettings() const;
  // Posts a call, as a setup call (ahead of ordinary calls: the load,
  // restore and return sequences) or not.
  void postCall(bool setup, PageFunction function, const QVariantList &args, QObject *context = nullptr,
                CallCallback callback = {});
  void setupCall(PageFunction function, const QVariantList &args, QObject *context = nullptr,
                 CallCallback callback = {});
  // Posts the whole text, in pieces when it is long; setup calls or not.
  // `revision` >= 0: set only if the page's text is still there; `done`
  // gets the last piece's answer.
  void postContent(const QString &text, bool setup, int revision = -1, QObject *context = nullptr,
                   CallCallback done = {});
  // The page has set the long text of `transfer`: the shadow becomes it.
  void takeSentText(int transfer);
  // The page's undo history took the line ends to the style named `name`.
  void takeLineEnd(const QString &name);
  static constexpr qsizetype kContentPiece = 256 * 1024;
  // `saidModeId`: the mode the text itself names (ContentLanguage), taken
  // when the page found none by the file's name.
  void settleLanguage(const QVariant &modeResult, const QString &saidModeId);
  struct TextRequest;
  void askSnapshot(const std::shared_ptr<TextRequest> &request);
  QString modeSaidByText(const QString &fileName) const;
  void sendToPage(int id, const QString &name, const QVariantList &args);
  bool handleKey(QKeyEvent *key);
  void installFocusProxyFilter();
  static QString pathForPage(const QString &path);

  // --- Pages (codeeditor.cpp) and the page made ahead (codeeditorspare.cpp)
  static void preparePage(CEditorPage *page, QWebChannel *channel, CEditorBridge *bridge);
  static QString currentThemePath();
  struct PageCall
  {
    PageFunction function;
    QVariantList args;
  };
  // The page's start: the start-up values, then the three start-up scripts.
  static QList<PageCall> startupCalls(const QString &path, const QString &themePath);
  static void navigatePage(CEditorPage *page, const QUrl &url);
  static void connectChannelLate(QWebEnginePage *page);
  void bindPage();
  // Takes the page made ahead, if there is one, in place of loading its own.
  bool adoptSparePage();
  // Editors whose page has not started: while there are any, one page is
  // made ahead whenever no page is loading.
  static void countUnstartedPages(int delta);
  static void planSparePage(const QUrl &url);
  void notePageLoading(bool loading) const;

  CEditorPage *m_page = nullptr;
  QWebChannel *m_channel = nullptr;
  CEditorBridge *m_bridge = nullptr;
  CEditorCallChannel *m_calls = nullptr;
  QPointer<QWidget> m_filteredProxy;
  QTimer *m_freezeTimer = nullptr;
  QTimer *m_putAwayTimer = nullptr;
  bool m_pictureReleased = false; // the hidden view's image (keptpicture.h)
  CHostCaret *m_hostCaret = nullptr;
  TextShadow *m_shadow = nullptr;

  QString m_sourcePath;
  QString m_languageName = QStringLiteral("Text");
  QString m_documentTitle;
  SourceEncoding m_encoding;
  bool m_decodeExact = true;
  LineEnd m_lineEnd = LineEnd::Lf;
  LineEndCount m_mixedLineEnds; // only while mixed
  EditorState m_state;
  int m_uniqueDocId = 0;
  PageLife *m_life = nullptr;
  QString m_sessionState;      // what the page put away restores
  QString m_bootTheme; // the theme a page made ahead started in, for no file; empty otherwise
  int m_restartsBeforeShown = 0; // new starts of a page that died before it showed the document
  int m_pageLoads = 0;           // numbers the pages loaded, so that a late turn knows its own
  QString m_readingPath;                // the file being read on a worker, if any
  std::optional<LoadedSource> m_source; // the file read, until the page is ready for it
  std::function<void()> m_sourceWaiter; // the load sequence, waiting for the read
  bool m_settlingAtLoad = false; // scripts posted now go before the loaded text
  int m_keysSent = 0;            // key presses and releases passed to the page since it reported itself
  int m_contentTransfers = 0; // numbers the texts sent in pieces
  QHash<int, QFuture<ShadowText>> m_sentTexts; // split for the shadow, until the page has set them
  int m_lastSentTextTaken = 0;
  int m_reloads = 0; // numbers the reloads, the last one wins
  QUrl m_pageUrl;
  ContextMenuFactory m_contextMenuFactory;
  WindowFactory m_windowFactory;
};
