#include "editor/codeeditor.h"

#include "core/commandids.h"
#include "core/commandtable.h"
#include "core/appfolder.h"
#include "core/appsettings.h"
#include "core/editorscripts.h"
#include "core/languagetable.h"
#include "core/sourcetext.h"
#include "core/textshadow.h"
#include "editor/editorbridge.h"
#include "editor/editorpage.h"
#include "ui/commandactions.h"
#include "ui/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <climits>
#include <cmath>

static void initEditorResources()
{
  Q_INIT_RESOURCE(editorscripts);
}

namespace {

constexpr int kFreezeDelayMs = 3000;
constexpr const char *kCloseInlineEditor = "if(inlineEnv.running) inlineEnv.destroy();inlineEnv.running = false;";

int s_syncDepth = 0;
int s_syncTimeout = 20000;
CCodeEditor::AcceleratorMatcher s_acceleratorMatcher;
CCodeEditor::WindowFactory s_windowFactory;
CCodeEditor::ContextMenuFactory s_contextMenuFactory;

struct IdleTask
{
  QPointer<QObject> context;
  std::function<void()> task;
};
QList<IdleTask> s_idleTasks;

void drainIdleTasks();

void scheduleIdleDrain()
{
  if (!s_idleTasks.isEmpty())
    QTimer::singleShot(0, qApp, &drainIdleTasks);
}

void drainIdleTasks()
{
  while (!s_idleTasks.isEmpty() && s_syncDepth == 0) {
    IdleTask t = s_idleTasks.takeFirst();
    if (t.context)
      t.task();
  }
}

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

bool defaultAcceleratorMatch(QWidget *window, const QKeySequence &key)
{
  if (!window)
    return false;
  const auto actions = window->findChildren<QAction *>();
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

// Fills the bootstrap template's two "%s" in order; both values are quoted.
QString formatBootstrap(const QString &templ, const QString &path, const QString &theme)
{
  const QStringList parts = templ.split(QStringLiteral("%s"));
  if (parts.size() != 3)
    return QString();
  return parts.at(0) + path + parts.at(1) + theme + parts.at(2);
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

} // namespace

struct CCodeEditor::PendingCall
{
  int id = 0;
  bool done = false;
  bool ok = false;
  QVariant value;
  QEventLoop *loop = nullptr;
};

CCodeEditor::CCodeEditor(QWidget *parent)
  : QWebEngineView(parent), m_shadow(new TextShadow)
{
  initEditorResources();
  m_page = new CEditorPage(this);
  m_page->setWindowFactory([this]() -> QWebEnginePage * {
    return s_windowFactory ? s_windowFactory(this) : nullptr;
  });
  setPage(m_page);

  QWebEngineSettings *s = m_page->settings();
  s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
  s->setAttribute(QWebEngineSettings::JavascriptCanPaste, true);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
  s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, true);

  m_bridge = new CEditorBridge(this);
  m_channel = new QWebChannel(this);
  m_channel->registerObject(QStringLiteral("zarnikHost"), m_bridge);
  m_page->setWebChannel(m_channel);

  QWebEngineScript channelLib;
  channelLib.setName(QStringLiteral("zarnik-webchannel"));
  channelLib.setSourceCode(webChannelLibrary());
  channelLib.setInjectionPoint(QWebEngineScript::DocumentCreation);
  channelLib.setWorldId(QWebEngineScript::MainWorld);
  channelLib.setRunsOnSubFrames(false);
  m_page->scripts().insert(channelLib);

  connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus, int) { onRenderProcessTerminated(); });
  // A navigation the engine let through anyway (about:blank is not asked
  // about) loses the page like a dead render process: restore it the same way.
  connect(m_page, &QWebEnginePage::urlChanged, this, [this](const QUrl &url) {
    if (!m_pageUrl.isEmpty() && url != m_pageUrl && (m_loaded || m_pageReady))
      onRenderProcessTerminated();
  });

  setContextMenuPolicy(Qt::DefaultContextMenu);

  m_freezeTimer = new QTimer(this);
  m_freezeTimer->setSingleShot(true);
  m_freezeTimer->setInterval(kFreezeDelayMs);
  connect(m_freezeTimer, &QTimer::timeout, this, [this] {
    if (!isVisible() && m_loaded && m_waiting == nullptr)
      m_page->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
  });

  const QString folder = ApplicationFolder();
  if (folder.isEmpty()) {
    ShowAppMessage(QStringLiteral("Unable to extract the application path!"));
    return;
  }
  m_pageUrl = QUrl::fromLocalFile(folder + QStringLiteral("/scripts/index.html"));
  m_page->allowNextNavigation();
  m_page->setUrl(m_pageUrl);
}

CCodeEditor::~CCodeEditor()
{
  if (m_waiting && m_waiting->loop)
    m_waiting->loop->quit();
  m_waiting = nullptr;
  delete m_shadow;
}

// --- Call rules ------------------------------------------------------------

bool CCodeEditor::syncCallActive()
{
  return s_syncDepth > 0;
}

void CCodeEditor::runWhenIdle(QObject *context, std::function<void()> task)
{
  // Always from the top of the event loop, never inside the caller's stack.
  s_idleTasks.append({QPointer<QObject>(context), std::move(task)});
  scheduleIdleDrain();
}

void CCodeEditor::setSyncTimeout(int ms)
{
  s_syncTimeout = ms;
}

int CCodeEditor::syncTimeout()
{
  return s_syncTimeout;
}

void CCodeEditor::setAcceleratorMatcher(AcceleratorMatcher matcher)
{
  s_acceleratorMatcher = std::move(matcher);
}

void CCodeEditor::setWindowFactory(WindowFactory factory)
{
  s_windowFactory = std::move(factory);
}

void CCodeEditor::showEvent(QShowEvent *event)
{
  m_freezeTimer->stop();
  if (m_page->lifecycleState() != QWebEnginePage::LifecycleState::Active)
    m_page->setLifecycleState(QWebEnginePage::LifecycleState::Active);
  QWebEngineView::showEvent(event);
}

void CCodeEditor::hideEvent(QHideEvent *event)
{
  m_freezeTimer->start();
  QWebEngineView::hideEvent(event);
}

int CCodeEditor::sendCall(const QString &name, const QVariantList &args)
{
  if (m_page->lifecycleState() != QWebEnginePage::LifecycleState::Active) {
    m_page->setLifecycleState(QWebEnginePage::LifecycleState::Active);
    if (!isVisible())
      m_freezeTimer->start(); // back to sleep once the work is done
  }
  const int id = m_nextCallId++;
  emit m_bridge->callRequested(id, name, args);
  return id;
}

bool CCodeEditor::waitForCall(int id, QVariant *result)
{
  PendingCall call;
  call.id = id;
  QEventLoop loop;
  call.loop = &loop;
  m_waiting = &call;

  QTimer timeout;
  timeout.setSingleShot(true);
  connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
  timeout.start(s_syncTimeout);

  QPointer<CCodeEditor> self(this);
  ++s_syncDepth;
  if (!call.done)
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  --s_syncDepth;
  if (s_syncDepth == 0)
    scheduleIdleDrain();

  if (!self)
    return false; // destroyed while waiting: touch nothing of it
  m_waiting = nullptr;
  if (!call.done || !call.ok)
    return false;
  if (result)
    *result = call.value;
  return true;
}

void CCodeEditor::onCallFinished(int id, bool ok, const QString &type, const QVariant &value)
{
  if (!m_waiting || m_waiting->id != id)
    return; // a posted call, or one that timed out
  m_waiting->done = true;
  m_waiting->ok = ok;
  // Numbers arrive as doubles; whole ones are read as integers.
  if (type == QLatin1String("number")) {
    const double d = value.toDouble();
    const bool whole = std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= INT_MAX;
    m_waiting->value = whole ? QVariant(static_cast<int>(d)) : QVariant(d);
  } else if (type == QLatin1String("boolean")) {
    m_waiting->value = value.toBool();
  } else if (type == QLatin1String("string")) {
    m_waiting->value = value.toString();
  } else if (type == QLatin1String("escaped-string")) {
    m_waiting->value = unescapeChannelText(value.toString());
  }
  if (m_waiting->loop)
    m_waiting->loop->quit();
}

// --- Primitives ------------------------------------------------------------

bool CCodeEditor::CallScriptFunction(const QString &name, const QStringList &args, QVariant *result)
{
  if (result)
    *result = QVariant();
  if (!m_pageReady || s_syncDepth > 0)
    return false;
  QVariantList list;
  list.reserve(args.size());
  for (const QString &a : args)
    list.append(a);
  const int id = sendCall(name, list);
  return waitForCall(id, result);
}

QVariant CCodeEditor::ExecuteScript(const QString &script)
{
  QVariant result;
  if (!CallScriptFunction(QStringLiteral("eval"), {script}, &result))
    return QVariant(0);
  return result;
}

bool CCodeEditor::RunScriptCommand(const QString &name, const QStringList &args)
{
  QVariant result;
  if (!CallScriptFunction(name, args, &result))
    return false;
  return result.typeId() == QMetaType::Bool && result.toBool();
}

bool CCodeEditor::ExecDocumentCommand(const QString &command)
{
  const QVariant r = ExecuteScript(QStringLiteral("document.execCommand('%1', false, null)")
                                     .arg(QuoteForScript(command)));
  return r.typeId() == QMetaType::Bool && r.toBool();
}

bool CCodeEditor::IsDocumentCommandEnabled(const QString &command)
{
  const QVariant r =
    ExecuteScript(QStringLiteral("document.queryCommandEnabled('%1')").arg(QuoteForScript(command)));
  return r.typeId() == QMetaType::Bool && r.toBool();
}

void CCodeEditor::PostScript(const QString &script)
{
  if (!m_pageReady)
    return; // like every call before the page loaded: nothing happens
  sendCall(QStringLiteral("eval"), {script});
}

// --- Text and state ----------------------------------------------------------

QString CCodeEditor::GetText()
{
  const QVariant r = ExecuteScript(QStringLiteral("editor.getValue()"));
  return r.typeId() == QMetaType::QString ? r.toString() : QString();
}

void CCodeEditor::SetText(const QString &text)
{
  CallScriptFunction(QStringLiteral("setContent"), {text});
}

QString CCodeEditor::pathForPage(const QString &path) const
{
  return EditorScripts::QuoteScriptPath(path);
}

void CCodeEditor::SetFilePath(const QString &path)
{
  m_sourcePath = path;
  PostScript(QStringLiteral("filePath = '%1';").arg(pathForPage(path)));
}

void CCodeEditor::SetLanguage(const QString &name, const QString &modePath)
{
  m_languageName = name;
  PostScript(QStringLiteral("editor.session.setMode('%1')").arg(QuoteForScript(modePath)));
}

void CCodeEditor::DetectLanguage(const QString &path)
{
  if (!parentWidget())
    return;
  const QString script = QStringLiteral(
    "function getLangMode(){\nvar modelist=ace.require('ace/ext/modelist');\n"
    "mode=modelist.getModeForPath('%1').mode;\neditor.session.setMode(mode);\nreturn mode;\n}\n"
    "getLangMode();\n").arg(pathForPage(path));
  const QVariant r = ExecuteScript(script);
  // The result's type is not checked: a failure gives an empty mode id.
  settleLanguage(r.typeId() == QMetaType::QString ? r : QVariant(QString()));
}

void CCodeEditor::settleLanguage(const QVariant &modeResult)
{
  const QString mode = modeResult.toString();
  const QString modeId = mode.mid(mode.lastIndexOf(QLatin1Char('/')) + 1);
  if (const auto name = LanguageTable::FindName(modeId))
    m_languageName = *name;
  emit languageSettled(modeId, m_languageName);
}

void CCodeEditor::ApplyTheme()
{
  const QString theme = (QStringLiteral("ace/theme/") + AppSettings().theme()).toLower();
  CallScriptFunction(QStringLiteral("setTheme"), {theme});
}

void CCodeEditor::Reload()
{
  const auto text = ReadSourceText(m_sourcePath);
  if (!text)
    return;
  SetText(*text);
}

QString CCodeEditor::GetCaretText()
{
  const int row = ExecuteScript(QStringLiteral("editor.selection.getCursor().row")).toInt();
  const int column = ExecuteScript(QStringLiteral("editor.selection.getCursor().column")).toInt();
  return QStringLiteral("Ln: %1  Col:%2").arg(row + 1).arg(column + 1);
}

QString CCodeEditor::GetLineCountText()
{
  const int lines = ExecuteScript(QStringLiteral("editor.session.doc.getAllLines().length;")).toInt();
  if (lines == 0)
    return QString();
  return QStringLiteral("%1 lines in this document.").arg(lines);
}

bool CCodeEditor::CanUndo()
{
  const QVariant r = ExecuteScript(QStringLiteral("editor.session.getUndoManager().canUndo()"));
  return r.typeId() == QMetaType::Bool && r.toBool();
}

bool CCodeEditor::CanRedo()
{
  const QVariant r = ExecuteScript(QStringLiteral("editor.session.getUndoManager().canRedo()"));
  return r.typeId() == QMetaType::Bool && r.toBool();
}

int CCodeEditor::GetZoom() const
{
  return qRound(zoomFactor() * 100.0);
}

void CCodeEditor::SetZoom(int percent)
{
  // The engine accepts 25 % to 500 %.
  setZoomFactor(qBound(25, percent, 500) / 100.0);
}

QString CCodeEditor::shadowText() const
{
  return m_shadow->text();
}

// --- Page events -------------------------------------------------------------

void CCodeEditor::onPageReady()
{
  m_pageReady = true;
  installFocusProxyFilter();
  runWhenIdle(this, [this] {
    if (m_recovering)
      runRecoverySequence();
    else
      runLoadSequence();
  });
}

void CCodeEditor::injectStartupScripts(const QString &path)
{
  const QString themePath = (QStringLiteral("ace/theme/") + AppSettings().theme()).toLower();
  const QString bootstrap =
    formatBootstrap(resourceText(QStringLiteral("440")), pathForPage(path), QuoteForScript(themePath));
  ExecuteScript(bootstrap);
  ExecuteScript(resourceText(QStringLiteral("441")));
  ExecuteScript(resourceText(QStringLiteral("442")));
}

void CCodeEditor::runLoadSequence()
{
  if (!m_pageReady || m_loaded)
    return;
  // 1. Content.
  QString content;
  if (!m_sourcePath.isEmpty()) {
    const auto text = ReadSourceText(m_sourcePath);
    if (!text)
      return; // the page stays as it loaded
    content = *text;
  }
  // 2-4. Start-up scripts.
  injectStartupScripts(m_sourcePath);
  // 5. Language.
  if (parentWidget()) {
    QVariant mode;
    if (!CallScriptFunction(QStringLiteral("eval"), {QStringLiteral("mode")}, &mode)
        || mode.typeId() != QMetaType::QString) {
      ShowAppMessage(QStringLiteral("Javascript error!"));
      return;
    }
    settleLanguage(mode);
  }
  // 6. Text, without an undo step for the load.
  if (!content.isEmpty()) {
    SetText(content);
    ExecuteScript(QStringLiteral("editor.getSession().getUndoManager().reset();"));
  }
  startTracking(content);
  // 7-9. Path, id, focus.
  if (m_sourcePath.isEmpty())
    m_sourcePath = m_documentTitle;
  ExecuteScript(QStringLiteral("filePath = '%1';").arg(pathForPage(m_sourcePath)));
  ExecuteScript(QStringLiteral("uniqueDocId=%1;").arg(m_uniqueDocId));
  ExecuteScript(QStringLiteral("editor.focus();"));
  // 10. Repaint.
  update();
  m_loaded = true;
  emit loadFinishedSequence();
}

void CCodeEditor::runRecoverySequence()
{
  if (!m_pageReady || m_loaded)
    return;
  m_recovering = false;
  const QString text = m_shadow->text();
  injectStartupScripts(m_sourcePath);
  QVariant mode;
  if (CallScriptFunction(QStringLiteral("eval"), {QStringLiteral("mode")}, &mode)
      && mode.typeId() == QMetaType::QString)
    settleLanguage(mode);
  if (!text.isEmpty())
    SetText(text);
  startTracking(text);
  ExecuteScript(QStringLiteral("filePath = '%1';").arg(pathForPage(m_sourcePath)));
  ExecuteScript(QStringLiteral("uniqueDocId=%1;").arg(m_uniqueDocId));
  ExecuteScript(QStringLiteral("editor.focus();"));
  m_loaded = true;
  emit loadFinishedSequence();
}

void CCodeEditor::startTracking(const QString &text)
{
  QVariant newline;
  CallScriptFunction(QStringLiteral("zarnikStartTracking"), {}, &newline);
  m_shadow->reset(text, newline.toString());
}

void CCodeEditor::onTextDeltas(const QVariantList &deltas)
{
  m_shadow->applyBatch(deltas);
}

void CCodeEditor::onRenderProcessTerminated()
{
  // Everything waiting on the page fails now; the page comes back with the
  // last text the host knows.
  const bool wasLoaded = m_loaded;
  m_pageReady = false;
  m_loaded = false;
  if (m_waiting && m_waiting->loop)
    m_waiting->loop->quit();
  if (!wasLoaded || m_pageUrl.isEmpty())
    return;
  m_recovering = true;
  emit pageRecovering();
  QTimer::singleShot(0, this, [this] {
    m_page->allowNextNavigation();
    m_page->setUrl(m_pageUrl);
  });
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
    const bool isAccelerator = s_acceleratorMatcher ? s_acceleratorMatcher(window(), seq)
                                                    : defaultAcceleratorMatch(window(), seq);
    if (isAccelerator) {
      e->ignore();
      return true;
    }
    break;
  }
  case QEvent::KeyPress:
    if (handleKey(static_cast<QKeyEvent *>(e)))
      return true;
    break;
  case QEvent::Wheel:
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
    PostScript(QString::fromLatin1(kCloseInlineEditor));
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
  // Other Alt keys reach the menus (their mnemonics are shortcuts) and the page.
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
  s_contextMenuFactory = std::move(factory);
}

void CCodeEditor::contextMenuEvent(QContextMenuEvent *event)
{
  QMenu *menu = s_contextMenuFactory ? s_contextMenuFactory(this) : createContextMenu(this);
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
