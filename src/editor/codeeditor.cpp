#include "editor/codeeditor.h"

#include "core/appfolder.h"
#include "core/appsettings.h"
#include "core/commandids.h"
#include "core/commandtable.h"
#include "core/contentlanguage.h"
#include "core/heaptrim.h"
#include "core/languagetable.h"
#include "core/sourcetext.h"
#include "core/textshadow.h"
#include "editor/editorbridge.h"
#include "editor/editorpage.h"
#include "editor/hostcaret.h"
#include "ui/commandactions.h"
#include "ui/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStyleHints>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <climits>
#include <cmath>
#include <memory>
#include <type_traits>

static void initEditorResources()
{
  Q_INIT_RESOURCE(editorscripts);
}

namespace {

// Runs `work` on the thread pool and hands its result to `then` on this
// thread, unless `context` has gone meanwhile.
template <typename Work, typename Then>
void runOnWorker(QObject *context, Work work, Then then)
{
  auto *watcher = new QFutureWatcher<std::invoke_result_t<Work>>(context);
  QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, then = std::move(then)] {
    watcher->deleteLater();
    then(watcher->future().result());
  });
  watcher->setFuture(QtConcurrent::run(std::move(work)));
}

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

// The window's own actions: those are the accelerators (a window adds its
// command actions to itself). Not every object under the window: that walk
// ran on every key and grew with every document open.
bool defaultAcceleratorMatch(QWidget *window, const QKeySequence &key)
{
  if (!window)
    return false;
  const auto actions = window->actions();
  for (QAction *a : actions) {
    if (!a->isEnabled())
      continue;
    const auto shortcuts = a->shortcuts();
    for (const QKeySequence &s : shortcuts)
      if (s.matches(key) == QKeySequence::ExactMatch)
        return true;
  }
  return false;
}

// Undoes the page's escape of texts holding U+FEFF: "\\" and "\uFEFF".
QString unescapeChannelText(const QString &escaped)
{
  QString out;
  out.reserve(escaped.size());
  for (qsizetype i = 0; i < escaped.size(); ++i) {
    const QChar c = escaped.at(i);
    if (c == QLatin1Char('\\') && i + 1 < escaped.size()) {
      if (escaped.at(i + 1) == QLatin1Char('\\')) {
        out.append(c);
        ++i;
        continue;
      }
      if (escaped.mid(i + 1, 5) == QLatin1String("uFEFF")) {
        out.append(QChar(0xFEFF));
        i += 5;
        continue;
      }
    }
    out.append(c);
  }
  return out;
}

// A value of the page as the host reads it: whole numbers as integers.
QVariant pageValue(const QString &type, const QVariant &value)
{
  if (type == QLatin1String("number")) {
    const double d = value.toDouble();
    const bool whole = std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= INT_MAX;
    return whole ? QVariant(static_cast<int>(d)) : QVariant(d);
  }
  if (type == QLatin1String("boolean"))
    return value.toBool();
  if (type == QLatin1String("string"))
    return value.toString();
  if (type == QLatin1String("escaped-string"))
    return unescapeChannelText(value.toString());
  if (type == QLatin1String("object"))
    return value;
  return QVariant();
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

// --- Call rules ------------------------------------------------------------------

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
}

void CCodeEditor::hideEvent(QHideEvent *event)
{
  m_freezeTimer->start();
  if (s_putAwayDelayMs > 0 && isLoaded())
    m_putAwayTimer->start(s_putAwayDelayMs);
  QWebEngineView::hideEvent(event);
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

void CCodeEditor::sendToPage(int id, const QString &name, const QVariantList &args)
{
  if (m_page->lifecycleState() != QWebEnginePage::LifecycleState::Active) {
    m_page->setLifecycleState(QWebEnginePage::LifecycleState::Active);
    if (!isVisible())
      m_freezeTimer->start(); // back to sleep once the work is done
  }
  emit m_bridge->callRequested(id, name, args);
}

void CCodeEditor::onCallFinished(int id, bool ok, const QString &type, const QVariant &value)
{
  m_calls->answer(id, ok, pageValue(type, value));
}

qint64 CCodeEditor::callsSent() const
{
  return m_calls->sentCount();
}

bool CCodeEditor::isResponsive() const
{
  return m_calls->isResponsive();
}

void CCodeEditor::onLifeChanged(PageState from, PageState to)
{
  if ((from == PageState::Unresponsive) != (to == PageState::Unresponsive))
    emit responsivenessChanged(to != PageState::Unresponsive);
  if (PageFacts::stateKnown(from) != PageFacts::stateKnown(to) || PageFacts::showsDocument(from) != PageFacts::showsDocument(to))
    emit stateChanged();
}

// --- Calls -------------------------------------------------------------------------

void CCodeEditor::postCall(bool setup, PageFunction function, const QVariantList &args, QObject *context,
                           CallCallback callback)
{
  const QString name = PageProtocol::name(function);
  const CallKind kind = PageProtocol::kind(function);
  if (setup)
    m_calls->postSetup(name, args, kind, context, std::move(callback));
  else
    m_calls->post(name, args, kind, context, std::move(callback));
}

void CCodeEditor::setupCall(PageFunction function, const QVariantList &args, QObject *context, CallCallback callback)
{
  postCall(true, function, args, context, std::move(callback));
}

void CCodeEditor::Call(PageFunction function, const QVariantList &args, QObject *context, CallCallback callback)
{
  postCall(m_settlingAtLoad, function, args, context, std::move(callback));
}

void CCodeEditor::PostScript(const QString &script, CallKind kind)
{
  if (m_settlingAtLoad)
    m_calls->postSetup(QStringLiteral("eval"), {script}, kind);
  else
    m_calls->post(QStringLiteral("eval"), {script}, kind);
}

void CCodeEditor::PostCall(const QString &name, const QVariantList &args, CallKind kind, QObject *context,
                           CallCallback callback)
{
  m_calls->post(name, args, kind, context, std::move(callback));
}

void CCodeEditor::ExecDocumentCommand(const QString &command)
{
  Call(PageFunction::DocumentCommand, {command});
}

// --- Text and state ------------------------------------------------------------------

namespace {
// A text job waits this long at most for keys that never reach the page
// (one the engine kept, an input method's): the page answers all along.
constexpr int kKeyWaitMs = 1000;
constexpr int kKeyPollMs = 10;
} // namespace

struct CCodeEditor::TextRequest
{
  QPointer<QObject> context;
  bool hasContext = false;
  TextCallback done;
  int keysSent = 0;
  int keysSeen = -1;
  QElapsedTimer sinceKeysMoved;
  bool alive() const { return !hasContext || context; }
};

void CCodeEditor::requestText(QObject *context, TextCallback done)
{
  auto request = std::make_shared<TextRequest>();
  request->context = context;
  request->hasContext = context != nullptr;
  request->done = std::move(done);
  request->keysSent = m_keysSent;
  request->sinceKeysMoved.start();
  askSnapshot(request);
}

void CCodeEditor::askSnapshot(const std::shared_ptr<TextRequest> &request)
{
  using Failure = CEditorCallChannel::Failure;
  const auto fail = [request](Failure why) {
    if (request->alive())
      request->done(std::nullopt, why);
  };
  const auto again = [this, request] {
    QTimer::singleShot(kKeyPollMs, this, [this, request] {
      if (request->alive())
        askSnapshot(request);
    });
  };
  Call(PageFunction::Snapshot, {request->keysSent}, request->context,
           [this, request, fail, again](const CallResult &r) {
             if (!r.ok()) {
               // A page lost as it answered comes back with the host's copy:
               // the question goes to it.
               if (r.failure == Failure::PageLost && pageState() != PageState::Gone)
                 askSnapshot(request);
               else
                 fail(r.failure);
               return;
             }
             const QVariantMap answer = r.value.toMap();
             if (answer.contains(QStringLiteral("waiting"))) {
               const int seen = answer.value(QStringLiteral("waiting")).toInt();
               if (seen != request->keysSeen) {
                 request->keysSeen = seen;
                 request->sinceKeysMoved.restart();
               }
               // Keys still on their way; one that never comes is given up.
               if (request->sinceKeysMoved.elapsed() >= kKeyWaitMs)
                 request->keysSent = 0;
               again();
               return;
             }
             const int revision = answer.value(QStringLiteral("revision"), -1).toInt();
             const QString digest = answer.value(QStringLiteral("digest")).toString();
             if (m_shadow->isInStep() && !digest.isEmpty() && digest == m_shadow->digest()) {
               // The page's changes reached the copy before its answer did.
               TextSnapshot snapshot;
               snapshot.content = m_shadow->content();
               snapshot.newline = m_shadow->newline();
               snapshot.fromHostCopy = true;
               snapshot.revision = revision;
               request->done(snapshot, Failure::None);
               return;
             }
             Call(PageFunction::TextAt, {revision}, request->context,
                      [this, request, revision, fail](const CallResult &t) {
                        if (!t.ok()) {
                          fail(t.failure);
                          return;
                        }
                        if (t.value.typeId() != QMetaType::QString) {
                          askSnapshot(request); // typed into meanwhile: once more
                          return;
                        }
                        TextSnapshot snapshot;
                        snapshot.whole = t.value.toString();
                        snapshot.revision = revision;
                        request->done(snapshot, Failure::None);
                      });
           });
}

std::optional<CCodeEditor::TextSnapshot> CCodeEditor::hostCopy() const
{
  if (!m_shadow->isInStep())
    return std::nullopt;
  TextSnapshot snapshot;
  snapshot.content = m_shadow->content();
  snapshot.newline = m_shadow->newline();
  snapshot.fromHostCopy = true;
  return snapshot;
}

void CCodeEditor::whenSettled(QObject *context, std::function<void()> then)
{
  if (!isLoaded() || m_calls->pendingCount() == 0) {
    then(); // nothing it was asked can change what it told
    return;
  }
  Call(PageFunction::FlushChanges, {}, context, [then](const CallResult &) { then(); });
}

qint64 CCodeEditor::msSinceHeard() const
{
  return m_calls->msSinceHeard();
}

void CCodeEditor::SetText(const QString &text)
{
  postContent(text, false);
}

// A long text goes in pieces of at most kContentPiece characters, each its
// own call (the channel sends one such call per turn of the event loop); the
// last piece's call puts the text together and sets it. Pieces carry their
// transfer's number and their place, so that a transfer that lost a piece
// sets nothing rather than a text with a hole.
void CCodeEditor::MarkClean(int revision)
{
  Call(PageFunction::MarkClean, {revision});
}

void CCodeEditor::ReplaceTextAt(const QString &text, int revision, QObject *context,
                                std::function<void(bool replaced)> done)
{
  postContent(text, false, revision, context, [done](const CallResult &r) {
    if (done)
      done(r.ok() && r.value.toBool());
  });
}

void CCodeEditor::postContent(const QString &text, bool setup, int revision, QObject *context, CallCallback done)
{
  const auto post = [this, setup](PageFunction function, const QVariantList &args) {
    postCall(setup, function, args);
  };
  // The last call sets the text; a job's replacement waits however long
  // the page takes, and says whether the text was still as the job took it.
  const auto postLast = [&](PageFunction function, QVariantList args) {
    if (revision < 0 && !done) {
      post(function, args);
      return;
    }
    args.append(revision);
    m_calls->post(PageProtocol::name(function), args, CallKind::Job, context, std::move(done));
  };
  if (text.size() <= kContentPiece) {
    postLast(PageFunction::SetContent, {text});
    return;
  }
  const int transfer = ++m_contentTransfers;
  if (!setup) {
    // The page tells this text's arrival by its number; split the text for
    // the host's copy meanwhile, away from this thread.
    m_sentTexts.insert(transfer, QtConcurrent::run([text] { return ShadowText::fromText(text); }));
  }
  int index = 0;
  qsizetype at = 0;
  while (text.size() - at > kContentPiece) {
    qsizetype length = kContentPiece;
    if (text.at(at + length - 1).isHighSurrogate())
      --length; // a pair stays whole
    const CEditorCallChannel::TextSlice slice{text, at, length};
    post(PageFunction::TextPiece, {transfer, index++, QVariant::fromValue(slice)});
    at += length;
  }
  const CEditorCallChannel::TextSlice last{text, at, text.size() - at};
  postLast(PageFunction::TextLast, {transfer, index, QVariant::fromValue(last)});
}

void CCodeEditor::takeSentText(int transfer)
{
  const auto sent = m_sentTexts.constFind(transfer);
  if (sent == m_sentTexts.constEnd()) {
    if (transfer != m_lastSentTextTaken)
      m_shadow->markOutOfStep(); // not a text of ours: the page is asked instead
  } else {
    m_lastSentTextTaken = transfer;
    QFuture<ShadowText> split = *sent;
    split.waitForFinished(); // split long before the page has set the text
    m_shadow->reset(split.result(), m_shadow->newline());
    ReleaseFreedHeapSoon(); // a long text: it came in pieces
  }
  // Older transfers can no longer arrive.
  for (auto it = m_sentTexts.begin(); it != m_sentTexts.end();)
    it = it.key() <= transfer ? m_sentTexts.erase(it) : std::next(it);
}

// The page knows paths with forward slashes only.
QString CCodeEditor::pathForPage(const QString &path)
{
  QString slashed = path;
  return slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

void CCodeEditor::SetFilePath(const QString &path)
{
  m_sourcePath = path;
  if (!isPageStarted())
    return; // the load sequence tells the page
  Call(PageFunction::SetFilePath, {pathForPage(path)});
}

void CCodeEditor::SetLanguage(const QString &name, const QString &modePath)
{
  m_languageName = name;
  Call(PageFunction::SetMode, {modePath});
}

void CCodeEditor::DetectLanguage(const QString &path)
{
  if (!parentWidget())
    return;
  // A failed call gives an empty mode id, which keeps the language.
  Call(PageFunction::DetectMode, {pathForPage(path)}, this, [this, path](const CallResult &r) {
    settleLanguage(r.ok() && r.value.typeId() == QMetaType::QString ? r.value : QVariant(QString()),
                   modeSaidByText(path));
  });
}

QString CCodeEditor::modeSaidByText(const QString &fileName) const
{
  const ShadowText &content = m_shadow->content();
  const int lines = content.lineCount();
  if (lines == 0)
    return ContentLanguage::modeIdFor(fileName, QString());
  // A vim mode line stands at the end, often with blank lines after it.
  QString last;
  for (int row = lines - 1; row > 0 && row >= lines - 4 && last.isEmpty(); --row)
    last = content.line(row).trimmed();
  return ContentLanguage::modeIdFor(fileName, content.line(0), last);
}

void CCodeEditor::settleLanguage(const QVariant &modeResult, const QString &saidModeId)
{
  const QString mode = modeResult.toString();
  QString modeId = mode.mid(mode.lastIndexOf(QLatin1Char('/')) + 1);
  // The page knows languages by the file's extension; a file whose name
  // gives none may say its own ("#!/bin/sh", a mode line).
  if (modeId == QLatin1String("text") && !saidModeId.isEmpty() && saidModeId != modeId) {
    modeId = saidModeId;
    Call(PageFunction::SetMode, {QVariant(QStringLiteral("ace/mode/") + modeId)});
  }
  if (const auto name = LanguageTable::FindName(modeId))
    m_languageName = *name;
  emit languageSettled(modeId, m_languageName);
}

void CCodeEditor::ApplyTheme()
{
  if (!pageTakesSettings())
    return; // the load sequence sets the theme
  const QString theme = (QStringLiteral("ace/theme/") + AppSettings().theme()).toLower();
  Call(PageFunction::SetTheme, {theme});
}

void CCodeEditor::Reload()
{
  ReloadFile(std::nullopt, true);
}

void CCodeEditor::ReloadFile(const std::optional<SourceEncoding> &as, bool keepHistory,
                             std::function<void(bool read)> done)
{
  const int reload = ++m_reloads;
  const auto read = [as, path = m_sourcePath] { return as ? ReadSourceFileAs(path, *as) : ReadSourceFile(path); };
  runOnWorker(this, read, [this, reload, keepHistory, done](const std::optional<DecodedSource> &file) {
    if (reload != m_reloads)
      return;
    if (file) {
      setEncoding(file->encoding, file->exact);
      setLineEnd(file->lineEnds.main(), file->lineEnds);
      SetText(file->text);
      if (!keepHistory)
        ResetUndo();
      MarkClean(-1); // the text is the file's again
    }
    if (done)
      done(file.has_value());
  });
}

void CCodeEditor::setEncoding(const SourceEncoding &encoding, bool exact)
{
  if (encoding == m_encoding && exact == m_decodeExact)
    return;
  m_encoding = encoding;
  m_decodeExact = exact;
  emit encodingChanged();
}

void CCodeEditor::setLineEnd(LineEnd lineEnd, LineEndCount read)
{
  const LineEndCount mixed = read.mixed() ? read : LineEndCount();
  if (lineEnd == m_lineEnd && mixed.mixed() == m_mixedLineEnds.mixed())
    return;
  m_lineEnd = lineEnd;
  m_mixedLineEnds = mixed;
  emit encodingChanged();
}

void CCodeEditor::takeLineEnd(const QString &name)
{
  for (LineEnd end : {LineEnd::Lf, LineEnd::CrLf, LineEnd::Cr}) {
    if (name == LineEndName(end))
      setLineEnd(end);
  }
}

void CCodeEditor::ChangeLineEnd(LineEnd lineEnd)
{
  if (lineEnd == m_lineEnd && !lineEndsMixed())
    return;
  const LineEnd from = m_lineEnd;
  setLineEnd(lineEnd);
  Call(PageFunction::ChangeLineEnd, {LineEndName(from), LineEndName(lineEnd)});
}

QString CCodeEditor::GetCaretText() const
{
  return QStringLiteral("Ln: %1  Col:%2").arg(m_state.row + 1).arg(m_state.column + 1);
}

QString CCodeEditor::GetLineCountText() const
{
  if (m_state.lineCount == 0)
    return QString();
  return QStringLiteral("%1 lines in this document.").arg(m_state.lineCount);
}

QString CCodeEditor::GetLongLineText() const
{
  if (m_state.longLines <= 0)
    return QString();
  const QString limit = QLocale(QLocale::English).toString(m_state.longLineLimit);
  if (m_state.longLines == 1)
    return QStringLiteral("Line %1 is over %2 characters long: shown wrapped, without colours or folding.")
      .arg(m_state.firstLongLine + 1)
      .arg(limit);
  return QStringLiteral("%1 lines are over %2 characters long: shown wrapped, without colours or folding.")
    .arg(m_state.longLines)
    .arg(limit);
}

int CCodeEditor::GetZoom() const
{
  return qRound(zoomFactor() * 100.0);
}

void CCodeEditor::SetZoom(int percent)
{
  // The engine accepts 25 % to 500 %.
  m_hostCaret->restartOff(); // the page lays out again and moves its caret
  setZoomFactor(qBound(25, percent, 500) / 100.0);
}

void CCodeEditor::resizeEvent(QResizeEvent *event)
{
  m_hostCaret->restartOff();
  QWebEngineView::resizeEvent(event);
}

void CCodeEditor::onCaretHandover(const QVariantList &caret)
{
  if (caret.size() != 8) {
    m_hostCaret->release();
    return;
  }
  // Edges rounded one by one, as the engine snaps a border to whole pixels.
  const qreal zoom = zoomFactor();
  const auto pixels = [&](int i) { return qRound(caret.at(i).toDouble() * zoom); };
  const QRect rect = QRect(pixels(0), pixels(1), qMax(1, pixels(2)), pixels(3)) & this->rect();
  const QColor color(qBound(0, caret.at(4).toInt(), 255), qBound(0, caret.at(5).toInt(), 255),
                     qBound(0, caret.at(6).toInt(), 255), qBound(0, qRound(caret.at(7).toDouble() * 255), 255));
  m_hostCaret->takeOver(rect, color);
}

QString CCodeEditor::shadowText() const
{
  return m_shadow->text();
}

CCodeEditor::ShadowSnapshot CCodeEditor::shadowSnapshot() const
{
  return {m_shadow->content(), m_shadow->newline()};
}

// --- Page events -------------------------------------------------------------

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

void CCodeEditor::onPageEvents(const QVariantList &deltas, const QVariantList &state)
{
  m_calls->pageHeard();
  if (!deltas.isEmpty()) {
    // A whole text this host sent ([4, transfer]) comes back as its number:
    // the copy takes the lines split from it, in order with the rest.
    QVariantList run;
    for (const QVariant &delta : deltas) {
      const QVariantList fields = delta.toList();
      const int kind = fields.size() == 2 ? fields.at(0).toInt() : -1;
      if (kind == 5) {
        // Undo or redo took the document's line ends to another style.
        takeLineEnd(fields.at(1).toString());
        continue;
      }
      if (kind != 4) {
        run.append(delta);
        continue;
      }
      m_shadow->applyBatch(run);
      run.clear();
      takeSentText(fields.at(1).toInt());
    }
    m_shadow->applyBatch(run);
    emit textChanged();
  }
  if (state.size() < 7)
    return;
  EditorState next;
  next.canUndo = state.at(0).toBool();
  next.canRedo = state.at(1).toBool();
  next.hasSelection = state.at(2).toBool();
  next.row = state.at(3).toInt();
  next.column = state.at(4).toInt();
  next.lineCount = state.at(5).toInt();
  next.clean = state.at(6).toBool();
  if (state.size() >= 10) {
    next.longLines = state.at(7).toInt();
    next.firstLongLine = state.at(8).toInt();
    next.longLineLimit = state.at(9).toInt();
  }
  if (next == m_state)
    return;
  m_state = next;
  emit stateChanged();
}

QString CCodeEditor::currentThemePath()
{
  return (QStringLiteral("ace/theme/") + AppSettings().theme()).toLower();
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

// --- Keyboard, mouse and menu --------------------------------------------------

void CCodeEditor::installFocusProxyFilter()
{
  QWidget *proxy = focusProxy();
  if (!proxy || proxy == m_filteredProxy)
    return;
  if (m_filteredProxy)
    m_filteredProxy->removeEventFilter(this);
  m_filteredProxy = proxy;
  proxy->installEventFilter(this);
}

bool CCodeEditor::event(QEvent *e)
{
  if (e->type() == QEvent::ChildPolished || e->type() == QEvent::ChildAdded)
    QTimer::singleShot(0, this, &CCodeEditor::installFocusProxyFilter);
  return QWebEngineView::event(e);
}

bool CCodeEditor::eventFilter(QObject *watched, QEvent *e)
{
  if (watched != m_filteredProxy)
    return QWebEngineView::eventFilter(watched, e);
  switch (e->type()) {
  case QEvent::ShortcutOverride: {
    // The application's accelerators come first: keep the page from claiming them.
    auto *key = static_cast<QKeyEvent *>(e);
    const QKeySequence seq(key->keyCombination());
    if (defaultAcceleratorMatch(window(), seq)) {
      e->ignore();
      return true;
    }
    break;
  }
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick:
  case QEvent::InputMethod:
    m_hostCaret->restartOff();
    break;
  case QEvent::KeyPress:
    m_hostCaret->restartOff();
    if (handleKey(static_cast<QKeyEvent *>(e)))
      return true;
    ++m_keysSent; // on its way to the page
    break;
  case QEvent::KeyRelease:
    ++m_keysSent;
    break;
  case QEvent::Wheel:
    m_hostCaret->restartOff();
    // Only the application zooms.
    if (static_cast<QWheelEvent *>(e)->modifiers() & Qt::ControlModifier)
      return true;
    break;
  case QEvent::ContextMenu:
    contextMenuEvent(static_cast<QContextMenuEvent *>(e));
    return true;
  default:
    break;
  }
  return QWebEngineView::eventFilter(watched, e);
}

bool CCodeEditor::handleKey(QKeyEvent *key)
{
  const Qt::KeyboardModifiers mods = key->modifiers();
  if (key->key() == Qt::Key_Escape && !(mods & Qt::AltModifier)) {
    Call(PageFunction::CloseInlineEditor);
    return false; // normal handling goes on
  }
  if (!(mods & Qt::AltModifier))
    return false;
  if (mods & Qt::ControlModifier)
    return true; // Alt+Ctrl: swallowed
  const int k = key->key();
  if (mods & Qt::ShiftModifier) {
    if (k == Qt::Key_L)
      UnfoldSelection();
    else if (k == Qt::Key_O)
      UnfoldAll();
    return true; // every Alt+Shift key is taken here
  }
  if (k == Qt::Key_L) {
    FoldSelection();
    return true;
  }
  if (k == Qt::Key_O) {
    FoldAll();
    return true;
  }
  // Other Alt keys reach the menus (their mnemonics are shortcuts) and the
  // page's own key bindings, but never type their letter into the text: the
  // page gets the same key without its text.
  if (!key->text().isEmpty() && m_filteredProxy) {
    QKeyEvent bare(key->type(), key->key(), mods, key->nativeScanCode(), key->nativeVirtualKey(),
                   key->nativeModifiers(), QString(), key->isAutoRepeat(), key->count());
    QCoreApplication::sendEvent(m_filteredProxy, &bare);
    key->setAccepted(bare.isAccepted());
    return true;
  }
  return false;
}

QMenu *CCodeEditor::createContextMenu(QWidget *parent)
{
  const CommandTable::MenuItem popup = CommandTable::menu(MenuId::EditorContext).value(0);
  auto *menu = new QMenu(popup.text, parent);
  CommandActions::fillMenu(menu, popup.items, [menu](int id) -> QAction * {
    const CommandTable::Entry *entry = CommandTable::find(id);
    return entry ? CommandActions::makeAction(*entry, menu) : nullptr;
  });
  return menu;
}

void CCodeEditor::setContextMenuFactory(ContextMenuFactory factory)
{
  m_contextMenuFactory = std::move(factory);
}

void CCodeEditor::contextMenuEvent(QContextMenuEvent *event)
{
  QMenu *menu = m_contextMenuFactory ? m_contextMenuFactory(this) : nullptr;
  if (!menu)
    menu = createContextMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  connect(menu, &QMenu::triggered, this, [this](QAction *a) {
    bool ok = false;
    const int id = a->data().toInt(&ok);
    if (ok)
      emit contextCommand(id);
  });
  menu->popup(event->globalPos());
  event->accept();
}
