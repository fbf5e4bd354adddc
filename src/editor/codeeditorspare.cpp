// The page made ahead. Loading an editor page and starting its editor cost a
// few hundred milliseconds, which a first switch to a document would
// otherwise wait for. While documents wait to be shown for the first time,
// one page is loaded in the background (with no view) once no other page is
// loading, and runs its start-up scripts for no file. The first of those
// documents shown takes it, with its channel and bridge, in place of loading
// its own, and only tells it its file. Another is made ahead after that
// document has loaded.

#include "editor/codeeditor.h"

#include "editor/editorbridge.h"
#include "editor/editorpage.h"
#include "editor/hostcaret.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineScript>

#include <initializer_list>

namespace {

// After a document's load: its first paint comes first, as the page made
// ahead shares its renderer.
constexpr int kSpareDelayMs = 250;

// A page loaded ahead, its channel and bridge, owned until an editor takes them.
class SparePage : public QObject
{
public:
  enum class Stage { Loading, Starting, Started };

  SparePage(const QUrl &url, const QString &themePath)
    : QObject(QCoreApplication::instance()), url(url), themePath(themePath), page(new CEditorPage(this)),
      channel(new QWebChannel(this)), bridge(new CEditorBridge(nullptr, this))
  {
  }

  const QUrl url;
  const QString themePath;
  CEditorPage *const page;
  QWebChannel *const channel;
  CEditorBridge *const bridge;
  Stage stage = Stage::Loading;
};

QPointer<SparePage> s_spare;
bool s_planned = false;
int s_unstartedPages = 0;
// Editors whose page is loading: a page made ahead would slow them down.
QSet<const CCodeEditor *> s_loadingPages;

void dropSpare()
{
  delete s_spare.data();
}

} // namespace

bool CCodeEditor::sparePageWaiting()
{
  return s_spare && s_spare->stage == SparePage::Stage::Started;
}

void CCodeEditor::countUnstartedPages(int delta)
{
  s_unstartedPages += delta;
  if (s_unstartedPages <= 0)
    dropSpare(); // no document left that could take it
}

void CCodeEditor::notePageLoading(bool loading) const
{
  if (loading)
    s_loadingPages.insert(this);
  else
    s_loadingPages.remove(this);
}

void CCodeEditor::planSparePage(const QUrl &url)
{
  if (s_spare || s_planned || s_unstartedPages <= 0 || url.isEmpty())
    return;
  s_planned = true;
  QTimer::singleShot(kSpareDelayMs, QCoreApplication::instance(), [url] {
    s_planned = false;
    // A page loading meanwhile plans again when it has loaded.
    if (s_spare || s_unstartedPages <= 0 || !s_loadingPages.isEmpty())
      return;
    auto *spare = new SparePage(url, currentThemePath());
    s_spare = spare;
    preparePage(spare->page, spare->channel, spare->bridge);
    QObject::connect(spare->page, &QWebEnginePage::loadFinished, spare, [spare](bool ok) {
      if (ok && spare->stage == SparePage::Stage::Loading)
        connectChannelLate(spare->page); // the page has not reported itself
    });
    QObject::connect(spare->bridge, &CEditorBridge::readyWithoutEditor, spare, [spare](int version) {
      if (spare->stage != SparePage::Stage::Loading)
        return;
      if (version != kPageProtocolVersion) {
        spare->deleteLater(); // no use; documents load their own pages and say why
        return;
      }
      spare->stage = SparePage::Stage::Starting;
      // Its calls are numbered below the editors' own, which start at 1.
      int id = 0;
      for (const PageCall &call : startupCalls(QString(), spare->themePath))
        emit spare->bridge->callRequested(--id, PageProtocol::name(call.function), call.args);
      const int modeCall = --id;
      emit spare->bridge->callRequested(modeCall, PageProtocol::name(PageFunction::Mode), {});
      QObject::connect(spare->bridge, &CEditorBridge::answeredWithoutEditor, spare,
                       [spare, modeCall](int id, bool ok, const QVariant &mode) {
                         if (id != modeCall || spare->stage != SparePage::Stage::Starting)
                           return;
                         if (!ok || mode.toString().isEmpty()) {
                           spare->deleteLater(); // its editor did not start; documents load their own
                           return;
                         }
                         spare->stage = SparePage::Stage::Started;
                         // Nothing runs in it until it is taken.
                         spare->page->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
                       });
    });
    // Lost with its renderer: the next document's load plans another.
    QObject::connect(spare->page, &QWebEnginePage::renderProcessTerminated, spare, [spare] {
      if (s_spare == spare)
        s_spare = nullptr;
      spare->deleteLater();
    });
    navigatePage(spare->page, url);
  });
}

bool CCodeEditor::adoptSparePage()
{
  SparePage *spare = s_spare;
  // A page still loading is taken too (it is ahead of a new one) and starts
  // as this editor's; one running its start-up scripts is not.
  if (!spare || spare->url != m_pageUrl || spare->stage == SparePage::Stage::Starting)
    return false;
  s_spare = nullptr;
  const qreal zoom = zoomFactor();

  // This editor's own page, never loaded, goes with its channel and bridge.
  disconnect(m_page, nullptr, this, nullptr);
  m_bridge->detach();
  const QList<QObject *> unused = {m_page, m_channel, m_bridge};

  m_page = spare->page;
  m_channel = spare->channel;
  m_bridge = spare->bridge;
  for (QObject *piece : std::initializer_list<QObject *>{m_page, m_channel, m_bridge})
    piece->setParent(this);
  const bool started = spare->stage == SparePage::Stage::Started; // else still loading
  if (started)
    m_bootTheme = spare->themePath;
  delete spare; // its connections go with it
  m_bridge->setEditor(this);
  bindPage();
  qDeleteAll(unused);
  m_page->setLifecycleState(QWebEnginePage::LifecycleState::Active);
  setZoomFactor(zoom);
  m_hostCaret->release();
  notePageLoading(true);
  if (!started)
    return true; // the page reports itself to this editor

  // Ready as from the page, but from the loop: a caller whose call asked
  // for this page has queued the call by then. A page lost meanwhile
  // reloads and reports itself.
  const int load = ++m_pageLoads;
  QTimer::singleShot(0, this, [this, load] {
    if (load == m_pageLoads && m_life->state() == PageState::Loading)
      onPageReady(kPageProtocolVersion);
  });
  return true;
}
