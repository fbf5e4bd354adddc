// CCodeEditor's page life: making the editor and its page, loading the page
// (or taking the one made ahead), the load, restore and return sequences,
// freezing a hidden page and putting it away, a page lost or of another
// version, and the questions deferred while a dialog is open. The calls and
// the text transfer are in codeeditortext.cpp, input in codeeditorinput.cpp,
// the language in codeeditorlanguage.cpp. Owned by the document's editor
// view; user-interface thread.

#include "editor/codeeditor.h"

#include "core/appfolder.h"
#include "core/contentlanguage.h"
#include "core/heaptrim.h"
#include "core/sourcetext.h"
#include "core/textshadow.h"
#include "editor/editorbridge.h"
#include "editor/editorpage.h"
#include "editor/hostcaret.h"
#include "editor/keptpicture.h"
#include "editor/workerjob.h"
#include "ui/messagebox.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStyleHints>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

static void initEditorResources()
{
  Q_INIT_RESOURCE(editorscripts);
}

namespace {

constexpr int kFreezeDelayMs = 3000;

int s_putAwayDelayMs = 10 * 60 * 1000;

// How often deferred tasks look again while a modal dialog keeps them back.
constexpr int kIdleRetryMs = 200;

bool s_pagesOnDemand = false;

// A page whose render process keeps dying before it shows its document is
// given up after this many new starts.
constexpr int kMaxRestartsBeforeLoad = 3;

struct IdleTask
{
  QPointer<QObject> context;
  std::function<void()> task;
};

QList<IdleTask> s_idleTasks;

bool s_drainScheduled = false;

void drainIdleTasks();

void scheduleIdleDrain(int delayMs = 0)
{
  if (s_idleTasks.isEmpty() || s_drainScheduled)
    return;
  s_drainScheduled = true;
  QTimer::singleShot(delayMs, qApp, &drainIdleTasks);
}

void drainIdleTasks()
{
  s_drainScheduled = false;
  while (!s_idleTasks.isEmpty()) {
    // One question at a time: a task may ask the user something.
    if (QApplication::activeModalWidget()) {
      scheduleIdleDrain(kIdleRetryMs);
      return;
    }
    IdleTask t = s_idleTasks.takeFirst();
    if (t.context)
      t.task();
  }
}

// The injected start-up scripts, by their resource numbers, in the order they run.
const QString BootstrapScript = QStringLiteral("440");

const QString SearchExtensionScript = QStringLiteral("441");

const QString CompatScript = QStringLiteral("442");

QString resourceText(const QString &name)
{
  initEditorResources();
  QFile f(QStringLiteral(":/editor/") + name);
  if (!f.open(QIODevice::ReadOnly))
    return QString();
  return QString::fromUtf8(f.readAll());
}

// The channel's page-side library, from Qt's own resources.
QString webChannelLibrary()
{
  QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// --- Construction --------------------------------------------------------------

CCodeEditor::CCodeEditor(QWidget *parent)
  : QWebEngineView(parent), m_shadow(new TextShadow)
{
  initEditorResources();
  m_life = new PageLife(PageState::NoPage, this);
  connect(m_life, &PageLife::changed, this, &CCodeEditor::onLifeChanged);
  m_calls = new CEditorCallChannel(
    [this](int id, const QString &name, const QVariantList &args) { sendToPage(id, name, args); }, m_life, this);
  connect(m_calls, &CEditorCallChannel::pageNeeded, this, &CCodeEditor::startPage);

  m_page = new CEditorPage(this);
  m_channel = new QWebChannel(this);
  m_bridge = new CEditorBridge(this, this);
  preparePage(m_page, m_channel, m_bridge);
  bindPage();

  setContextMenuPolicy(Qt::DefaultContextMenu);
  m_hostCaret = new CHostCaret(this);

  m_freezeTimer = new QTimer(this);
  m_freezeTimer->setSingleShot(true);
  m_freezeTimer->setInterval(kFreezeDelayMs);
  connect(m_freezeTimer, &QTimer::timeout, this, [this] {
    if (!isVisible() && isLoaded() && m_calls->pendingCount() == 0)
      m_page->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
  });
  m_putAwayTimer = new QTimer(this);
  m_putAwayTimer->setSingleShot(true);
  connect(m_putAwayTimer, &QTimer::timeout, this, &CCodeEditor::putPageAway);

  const QString folder = ApplicationFolder();
  if (folder.isEmpty()) {
    ShowAppMessage(QStringLiteral("Unable to extract the application path!"));
    return;
  }
  m_pageUrl = QUrl::fromLocalFile(folder + QStringLiteral("/scripts/index.html"));
  if (!s_pagesOnDemand) {
    m_life->moveTo(PageState::Loading, "made");
    loadPage();
  } else {
    countUnstartedPages(1);
  }
}

// Settings, the host's channel and the channel's library for an editor page,
// whichever editor ends up showing it.
void CCodeEditor::preparePage(CEditorPage *page, QWebChannel *channel, CEditorBridge *bridge)
{
  QWebEngineSettings *s = page->settings();
  s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
  s->setAttribute(QWebEngineSettings::JavascriptCanPaste, true);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
  // A page loading behind other documents must not take the keyboard; the
  // frame gives the focus to the document in front.
  s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);

  channel->registerObject(QStringLiteral("zarnikHost"), bridge);
  page->setWebChannel(channel);

  QWebEngineScript channelLib;
  channelLib.setName(QStringLiteral("zarnik-webchannel"));
  channelLib.setSourceCode(webChannelLibrary());
  channelLib.setInjectionPoint(QWebEngineScript::DocumentCreation);
  channelLib.setWorldId(QWebEngineScript::MainWorld);
  channelLib.setRunsOnSubFrames(false);
  page->scripts().insert(channelLib);
}

// The channel's library, injected at the document's creation, now and then
// does not reach a page (the engine's scripts race a fresh render process):
// put it in and connect once the page has loaded.
void CCodeEditor::connectChannelLate(QWebEnginePage *page)
{
  page->runJavaScript(QStringLiteral("if (typeof QWebChannel === 'undefined') {\n") + webChannelLibrary()
                        + QStringLiteral("\n}\nif (window.zarnikConnectHost) window.zarnikConnectHost();"),
                      QWebEngineScript::MainWorld);
}

// This editor's page in this view, its signals to this editor.
void CCodeEditor::bindPage()
{
  m_page->setWindowFactory([this]() -> QWebEnginePage * {
    return m_windowFactory && page() ? m_windowFactory(page()->profile()) : nullptr;
  });
  setPage(m_page);
  connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
    if (ok && !isPageReady())
      connectChannelLate(m_page); // the page has not reported itself
  });
  connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus, int) { onRenderProcessTerminated(); });
  // A navigation the engine let through anyway (about:blank is not asked
  // about) loses the page like a dead render process: restore it the same way.
  connect(m_page, &QWebEnginePage::urlChanged, this, [this](const QUrl &url) {
    if (!m_pageUrl.isEmpty() && url != m_pageUrl && isPageReady())
      onPageLost("navigated away");
  });
}

void CCodeEditor::setPagesOnDemand(bool onDemand)
{
  s_pagesOnDemand = onDemand;
}

void CCodeEditor::startPage()
{
  if (m_pageUrl.isEmpty())
    return;
  if (m_life->state() == PageState::PutAway) {
    // Back with the host's text and the state kept (the return sequence).
    m_life->moveTo(PageState::Waking, "wanted again");
    m_page->setLifecycleState(QWebEnginePage::LifecycleState::Active);
    loadPage();
    return;
  }
  if (m_life->state() != PageState::NoPage)
    return;
  m_life->moveTo(PageState::Loading, "wanted");
  readSource(); // while the page comes up
  if (!adoptSparePage())
    loadPage();
  countUnstartedPages(-1); // after the adoption: the last one drops the spare
}

// The engine's own caret blinks in the editor's hidden text field, where
// nobody sees it, and each blink draws a frame of the page: about 1 % of a
// core while nothing happens. The engine takes the blink time from the
// desktop's cursor flash time when a page first loads, so the page loads
// with a flash time of 0, which keeps that caret still. The editor's own
// caret, and every other widget's, blinks as before.
void CCodeEditor::navigatePage(CEditorPage *page, const QUrl &url)
{
  QStyleHints *hints = QGuiApplication::styleHints();
  const int flashTime = hints->cursorFlashTime();
  if (flashTime != 0)
    hints->setCursorFlashTime(0);
  page->allowNextNavigation();
  page->setUrl(url);
  if (flashTime != 0)
    hints->setCursorFlashTime(flashTime);
}

void CCodeEditor::loadPage()
{
  ++m_pageLoads;
  m_hostCaret->release();
  m_bootTheme.clear();
  notePageLoading(true);
  navigatePage(m_page, m_pageUrl);
}

// Nothing of this editor may run while it goes (its children outlive this
// body): the page's signals and the page's calls are cut, the callbacks of its
// own calls dropped, and then the call channel fails every call still waiting,
// so that a job waiting on one learns it at once.
CCodeEditor::~CCodeEditor()
{
  disconnect(m_page, nullptr, this, nullptr);
  m_bridge->detach();
  m_freezeTimer->stop();
  m_putAwayTimer->stop();
  notePageLoading(false);
  if (!isPageStarted() && !m_pageUrl.isEmpty())
    countUnstartedPages(-1);
  m_calls->forgetContext(this);
  disconnect(m_life, nullptr, this, nullptr);
  m_life->moveTo(PageState::Closed, "editor destroyed");
  delete m_calls;
  m_calls = nullptr;
  delete m_shadow;
}

// --- Deferred tasks; shown, hidden and put away ----------------------------------

void CCodeEditor::runWhenIdle(QObject *context, std::function<void()> task)
{
  // Always from the top of the event loop, never inside the caller's stack.
  s_idleTasks.append({QPointer<QObject>(context), std::move(task)});
  scheduleIdleDrain();
}

void CCodeEditor::setWindowFactory(WindowFactory factory)
{
  m_windowFactory = std::move(factory);
}

void CCodeEditor::showEvent(QShowEvent *event)
{
  // Shown for good, not on the way to another tab.
  if (!isPageStarted())
    QTimer::singleShot(0, this, [this] {
      if (isVisible())
        startPage();
    });
  m_freezeTimer->stop();
  m_putAwayTimer->stop();
  if (m_life->state() == PageState::PutAway)
    startPage();
  else if (m_page->lifecycleState() != QWebEnginePage::LifecycleState::Active)
    m_page->setLifecycleState(QWebEnginePage::LifecycleState::Active);
  QWebEngineView::showEvent(event);
  if (m_pictureReleased) {
    m_pictureReleased = false;
    RedrawKeptPicture(this);
  }
}

void CCodeEditor::hideEvent(QHideEvent *event)
{
  m_freezeTimer->start();
  if (s_putAwayDelayMs > 0 && isLoaded())
    m_putAwayTimer->start(s_putAwayDelayMs);
  QWebEngineView::hideEvent(event);
  if (!m_pictureReleased && ReleaseKeptPicture(this)) {
    m_pictureReleased = true;
    ReleaseFreedHeapSoon(); // the image may have come from the heap's free space
  }
}

void CCodeEditor::setPutAwayDelay(int ms)
{
  s_putAwayDelayMs = ms;
}

// Asks the page for its session's state, then lets the engine drop the page
// (its script heap, its document and the view's images). Only a page that
// is hidden, shows its document and has nothing pending is put away, and
// only if nothing was asked of it while its state came.
void CCodeEditor::putPageAway()
{
  const auto quiet = [this] {
    return !isVisible() && m_life->state() == PageState::Shown && m_calls->pendingCount() == 0;
  };
  if (!quiet())
    return;
  Call(PageFunction::SessionState, {}, this, [this, quiet](const CallResult &r) {
    if (!r.ok() || r.value.typeId() != QMetaType::QString || !quiet())
      return; // the next hide tries again
    m_sessionState = r.value.toString();
    m_hostCaret->release();
    m_life->moveTo(PageState::PutAway, "hidden long");
    m_page->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
    m_page->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
    ReleaseFreedHeapSoon(); // the view's images went back to the heap
  });
}

bool CCodeEditor::pageTakesSettings() const
{
  switch (m_life->state()) {
  case PageState::NoPage:
  case PageState::PutAway:
  case PageState::Waking:
    return false; // its next sequence reads them
  default:
    return true;
  }
}

void CCodeEditor::onLifeChanged(PageState from, PageState to)
{
  if ((from == PageState::Unresponsive) != (to == PageState::Unresponsive))
    emit responsivenessChanged(to != PageState::Unresponsive);
  if (PageFacts::stateKnown(from) != PageFacts::stateKnown(to) || PageFacts::showsDocument(from) != PageFacts::showsDocument(to))
    emit stateChanged();
}

// --- The page reports itself; the sequences; a page lost -----------------------

QString CCodeEditor::pageVersionMessage(int version)
{
  return QStringLiteral("The editor page (scripts/index.html beside the program) is of another version "
                        "(page protocol %1; this program needs %2). Install the program again.")
    .arg(version)
    .arg(kPageProtocolVersion);
}

void CCodeEditor::onPageReady(int version)
{
  if (version != kPageProtocolVersion) {
    // Its functions are not the ones this program calls: nothing is sent.
    if (m_life->state() == PageState::Loading || m_life->state() == PageState::Lost
        || m_life->state() == PageState::Waking) {
      m_life->moveTo(m_life->state() == PageState::Loading ? PageState::Failed : PageState::Gone,
                     "page of another version");
      notePageLoading(false);
      const QString message = pageVersionMessage(version);
      runWhenIdle(this, [message] { ShowAppMessage(message); });
    }
    return;
  }
  installFocusProxyFilter();
  m_keysSent = 0; // the page counts from now too
  // The sequence starts at once, whatever dialog is open: it only posts
  // calls, and the document must show behind a message box.
  switch (m_life->state()) {
  case PageState::Loading:
    m_life->moveTo(PageState::Starting, "bridge up");
    runLoadSequence();
    break;
  case PageState::Lost:
    m_life->moveTo(PageState::Restoring, "bridge up");
    runRestoreSequence();
    break;
  case PageState::Waking:
    m_life->moveTo(PageState::Returning, "bridge up");
    runRestoreSequence();
    break;
  default:
    break; // not a page this editor waits for
  }
}

// The page's start: the editor (for the file at `path`, in the theme), then
// the search extension and the compatibility script.
QList<CCodeEditor::PageCall> CCodeEditor::startupCalls(const QString &path, const QString &themePath)
{
  return {{PageFunction::BootValues, {pathForPage(path), themePath}},
          {PageFunction::RunStartupScript, {resourceText(BootstrapScript)}},
          {PageFunction::RunStartupScript, {resourceText(SearchExtensionScript)}},
          {PageFunction::RunStartupScript, {resourceText(CompatScript)}}};
}

void CCodeEditor::postStartupScripts(const QString &path, qsizetype textLength)
{
  // Before the mode: a long text's mode starts no syntax worker.
  setupCall(PageFunction::TextComing, {textLength});
  const QString themePath = currentThemePath();
  if (!m_bootTheme.isEmpty()) {
    // A page made ahead ran them for no file: it learns the file's path and
    // mode, and the theme if it has changed since.
    setupCall(PageFunction::AdoptFile, {pathForPage(path), themePath != m_bootTheme ? themePath : QString()});
    return;
  }
  for (const PageCall &call : startupCalls(path, themePath))
    setupCall(call.function, call.args);
}

// Reads and splits the file on a worker: a big file would hold the window
// for seconds. It starts with the page, so that the file is read while the
// page comes up; the load sequence goes on once both are there.
void CCodeEditor::readSource()
{
  if (m_sourcePath.isEmpty() || m_readingPath == m_sourcePath || (m_source && m_source->path == m_sourcePath))
    return;
  m_readingPath = m_sourcePath;
  const auto read = [path = m_sourcePath] {
    LoadedSource source;
    source.path = path;
    source.file = ReadSourceFile(path);
    if (source.file)
      source.split = ShadowText::fromText(source.file->text);
    return source;
  };
  runOnWorker(this, read, [this](const LoadedSource &source) {
    if (source.path != m_readingPath)
      return; // the path changed meanwhile; its own read follows
    m_readingPath.clear();
    m_source = source;
    if (std::function<void()> then = std::exchange(m_sourceWaiter, {}))
      then();
  });
}

void CCodeEditor::whenSourceRead(std::function<void()> then)
{
  if (m_source && m_source->path == m_sourcePath) {
    then();
    return;
  }
  m_sourceWaiter = std::move(then);
  readSource();
}

// The load sequence: read the file, start the page's editor, settle the
// language, then the text, the path, the document id and the focus. The
// steps are pipelined: all go out at once, in order, and the answers only
// settle what depends on them.
void CCodeEditor::runLoadSequence()
{
  if (m_sourcePath.isEmpty()) {
    continueLoadSequence(LoadedSource());
    return;
  }
  const int load = m_pageLoads;
  whenSourceRead([this, load] {
    // Only for the page that asked: one lost meanwhile has a sequence of its own.
    if (load != m_pageLoads || m_life->state() != PageState::Starting)
      return;
    const LoadedSource source = std::move(*m_source);
    m_source.reset();
    continueLoadSequence(source);
  });
}

void CCodeEditor::continueLoadSequence(const LoadedSource &source)
{
  QString content;
  std::optional<ShadowText> split;
  if (!m_sourcePath.isEmpty()) {
    const auto &file = source.file;
    if (!file) {
      // The editor still comes up, empty, so that the document stays usable.
      const QString message = QStringLiteral("The file ") + m_sourcePath + QStringLiteral(" could not be read.");
      runWhenIdle(this, [message] { ShowAppMessage(message); });
    } else {
      content = file->text;
      split = source.split;
      setEncoding(file->encoding, file->exact);
      setLineEnd(file->lineEnds.main(), file->lineEnds);
    }
  }
  postStartupScripts(m_sourcePath, content.size());
  if (!parentWidget()) {
    finishSetup(content, true, split);
    return;
  }
  setupCall(PageFunction::Mode, {}, this,
            [this, content, split](const CallResult &r) {
              if (r.failure == CEditorCallChannel::Failure::PageLost
                  || r.failure == CEditorCallChannel::Failure::Destroyed)
                return; // the page went away meanwhile
              if (!r.ok() || r.value.typeId() != QMetaType::QString) {
                // Nothing more is set; commands to this page do nothing.
                m_life->moveTo(PageState::Failed, "its editor did not start");
                notePageLoading(false);
                runWhenIdle(this, [] { ShowAppMessage(QStringLiteral("Javascript error!")); });
                return;
              }
              {
                // What the language's settling posts (the settings for
                // the page) goes before the text: a font or an option
                // costs nothing on an empty editor, and on a long text
                // each one lays out every line again.
                const QScopedValueRollback<bool> early(m_settlingAtLoad, true);
                settleLanguage(r.value, ContentLanguage::modeIdForText(m_sourcePath, content));
              }
              finishSetup(content, true, split);
            });
}

// A lost page restored from the host's copy (Restoring), or a page put away
// brought back with its session (Returning).
void CCodeEditor::runRestoreSequence()
{
  m_source.reset(); // a restored page takes the host's copy, not the file
  const QString text = m_shadow->text();
  const ShadowText split = m_shadow->content();
  postStartupScripts(m_sourcePath, text.size());
  if (m_life->state() == PageState::Returning) {
    // The language stays the host's (the state brings the page's mode back);
    // the settings are those of now.
    {
      const QScopedValueRollback<bool> early(m_settlingAtLoad, true);
      PushSettings();
    }
    finishSetup(text, true, split, m_sessionState);
    return;
  }
  setupCall(PageFunction::Mode, {}, this,
            [this](const CallResult &r) {
              if (r.ok() && r.value.typeId() == QMetaType::QString)
                settleLanguage(r.value, modeSaidByText(m_sourcePath));
            });
  // The restored text is one undoable change, so the document stays modified.
  finishSetup(text, false, split);
}

void CCodeEditor::finishSetup(const QString &text, bool resetUndo, std::optional<ShadowText> split,
                              const QString &sessionState)
{
  if (!text.isEmpty()) {
    postContent(text, true);
    if (resetUndo)
      setupCall(PageFunction::ResetUndo, {});
  }
  if (!sessionState.isEmpty())
    setupCall(PageFunction::RestoreSessionState, {sessionState});
  if (!split)
    split = ShadowText::fromText(text);
  setupCall(PageFunction::StartTracking, {}, this,
            [this, split = *split](const CallResult &r) {
              m_shadow->reset(split, r.ok() ? r.value.toString() : QStringLiteral("\n"));
              if (split.length() > kContentPiece)
                ReleaseFreedHeapSoon();
            });
  if (m_sourcePath.isEmpty())
    m_sourcePath = m_documentTitle;
  setupCall(PageFunction::SetFilePath, {pathForPage(m_sourcePath)});
  setupCall(PageFunction::SetDocId, {m_uniqueDocId});
  setupCall(PageFunction::FocusIfShown, {}, this,
            [this](const CallResult &r) {
              if (r.failure == CEditorCallChannel::Failure::PageLost
                  || r.failure == CEditorCallChannel::Failure::Destroyed)
                return; // the page went away meanwhile; its next sequence finishes
              const bool wasAway = m_life->state() == PageState::Returning;
              m_sessionState.clear();
              m_restartsBeforeShown = 0;
              // A sequence whose calls missed their time-out still
              // shows the document, on a page that is slow to answer.
              m_life->moveTo(r.failure == CEditorCallChannel::Failure::TimedOut ? PageState::Unresponsive
                                                                               : PageState::Shown,
                             "sequence done");
              if (wasAway && !isVisible()) {
                // Brought back for a call while hidden (a search,
                // say): it sleeps again.
                m_freezeTimer->start();
                if (s_putAwayDelayMs > 0)
                  m_putAwayTimer->start(s_putAwayDelayMs);
              }
              update();
              notePageLoading(false);
              const QUrl url = m_pageUrl; // a slot may close this document
              emit loadFinishedSequence();
              planSparePage(url);
            });
}

void CCodeEditor::onRenderProcessTerminated()
{
  onPageLost("render process died");
}

// Everything sent to the page fails now; the page comes back with the last
// text the host knows, and calls made meanwhile wait for it.
void CCodeEditor::onPageLost(const char *why)
{
  const PageState state = m_life->state();
  if (state == PageState::PutAway || state == PageState::NoPage || state == PageState::Failed
      || state == PageState::Gone || state == PageState::Closed)
    return; // nothing of it runs, or nothing will be restored
  m_hostCaret->release();
  m_bootTheme.clear(); // the page comes back fresh
  m_sentTexts.clear(); // the restored page gets the host's copy, not these
  if (PageFacts::showsDocument(state)) {
    m_life->moveTo(PageState::Lost, why);
    emit pageRecovering();
  } else {
    // Lost before it showed its document (the render process it shares
    // with other pages went down): start it again, restoring what was
    // being restored, if anything.
    const bool giveUp = ++m_restartsBeforeShown > kMaxRestartsBeforeLoad;
    switch (state) {
    case PageState::Loading:
    case PageState::Starting:
      m_life->moveTo(giveUp ? PageState::Failed : PageState::Loading, why);
      break;
    case PageState::Lost:
    case PageState::Restoring:
      m_life->moveTo(giveUp ? PageState::Gone : PageState::Lost, why);
      break;
    default: // Waking, Returning
      m_life->moveTo(giveUp ? PageState::Gone : PageState::Waking, why);
      break;
    }
    if (giveUp) {
      notePageLoading(false);
      return;
    }
  }
  QTimer::singleShot(0, this, [this] { loadPage(); });
}
