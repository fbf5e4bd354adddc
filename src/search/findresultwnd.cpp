#include "search/findresultwnd.h"

#include <QContextMenuEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineSettings>

static void initFindResultsResource()
{
  Q_INIT_RESOURCE(findresults);
}

// The object the results page reaches over the web channel as "results".
class CFindResultBridge : public QObject
{
  Q_OBJECT

public:
  explicit CFindResultBridge(CFindResultWnd *owner) : QObject(owner), m_owner(owner) {}

  Q_INVOKABLE void pageReady() { m_owner->onPageReady(); }
  Q_INVOKABLE void resultClick(const QString &ln, const QString &col, const QString &uniqueDocId,
                               const QString &path)
  {
    m_owner->OnResultClick(ln, col, uniqueDocId, path);
  }
  Q_INVOKABLE void stopClick() { emit m_owner->stopRequested(); }

private:
  CFindResultWnd *m_owner;
};

namespace {
// A text as a JavaScript expression: a one-element JSON array, indexed.
QString scriptValue(const QString &text)
{
  return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)) +
         QStringLiteral("[0]");
}
} // namespace

CFindResultWnd::CFindResultWnd(QWidget *parent) : QWebEngineView(parent)
{
  initFindResultsResource();
  setContextMenuPolicy(Qt::DefaultContextMenu);
  page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  page()->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);

  m_channel = new QWebChannel(this);
  m_channel->registerObject(QStringLiteral("results"), new CFindResultBridge(this));
  page()->setWebChannel(m_channel);

  // A results page whose renderer died is loaded again (its rows are gone,
  // as they would be after a Clear).
  connect(page(), &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus, int) { loadPage(); });
}

CFindResultWnd::~CFindResultWnd()
{
  m_waiting->gone = true;
}

void CFindResultWnd::loadPage()
{
  m_pageReady = false;
  ++m_waiting->loads;
  // Rows on their way into the old page are lost with it.
  for (const std::function<void()> &taken : std::exchange(m_waiting->taken, {}))
    taken();
  load(QUrl(QStringLiteral("qrc:/search/findresults.html")));
}

void CFindResultWnd::startPage()
{
  if (m_pageStarted)
    return;
  m_pageStarted = true;
  loadPage();
}

void CFindResultWnd::showEvent(QShowEvent *event)
{
  QWebEngineView::showEvent(event);
  startPage();
}

void CFindResultWnd::onPageReady()
{
  m_pageReady = true;
  const QList<Script> queued = std::exchange(m_queued, {});
  for (const Script &script : queued)
    runPageScript(script.text, script.done);
  emit pageReady();
}

void CFindResultWnd::runPageScript(const QString &script, std::function<void()> done)
{
  if (!m_pageReady) {
    m_queued.append({script, std::move(done)});
    startPage();
    return;
  }
  if (!done) {
    page()->runJavaScript(script);
    return;
  }
  m_waiting->taken.append(std::move(done));
  page()->runJavaScript(script, [waiting = m_waiting, load = m_waiting->loads](const QVariant &) {
    // A page loaded since has already answered every wait of the old one.
    if (!waiting->gone && load == waiting->loads && !waiting->taken.isEmpty())
      waiting->taken.takeFirst()();
  });
}

void CFindResultWnd::AppendResultRows(const QString &markup)
{
  AppendResultRows(markup, {});
}

void CFindResultWnd::AppendResultRows(const QString &markup, std::function<void()> taken)
{
  runPageScript(QStringLiteral("appendRows(") + scriptValue(markup) + QStringLiteral(");"), std::move(taken));
  emit rowsAppended();
}

void CFindResultWnd::ClearResults()
{
  // Rows still waiting for the page belong to the search being cleared;
  // whoever waits for them is told they are gone.
  for (const Script &script : std::exchange(m_queued, {}))
    if (script.done)
      script.done();
  if (m_pageStarted) // a page never loaded has no rows
    runPageScript(QStringLiteral("clearRows();"));
  emit cleared();
}

void CFindResultWnd::SetStatus(const QString &text, StatusKind kind)
{
  if (kind == StatusKind::Hidden && !m_pageStarted)
    return;
  static const char *const kinds[] = {"", "running", "done", "error"};
  runPageScript(QStringLiteral("setStatus(") + scriptValue(text) + QStringLiteral(", '") +
                QLatin1String(kinds[int(kind)]) + QStringLiteral("');"));
}

void CFindResultWnd::CopySelection()
{
  page()->triggerAction(QWebEnginePage::Copy);
}

void CFindResultWnd::OnResultClick(const QString &ln, const QString &col, const QString &uniqueDocId,
                                   const QString &path)
{
  bool lineOk = false;
  bool columnOk = false;
  bool idOk = false;
  const int line = ln.toInt(&lineOk);
  const int column = col.toInt(&columnOk);
  const uint id = uniqueDocId.toUInt(&idOk);
  // The id must be exactly the decimal form of a document id ("%u").
  if (!lineOk || !columnOk || !idOk || line < 1 || column < 0 ||
      QString::number(id) != uniqueDocId || id > uint(std::numeric_limits<int>::max()) ||
      QString::number(line) != ln || QString::number(column) != col)
    return;
  if (path.isEmpty())
    emit resultActivated(int(id), line, column);
  else
    emit fileResultActivated(path, int(id), line, column);
}

void CFindResultWnd::contextMenuEvent(QContextMenuEvent *event)
{
  emit contextMenuRequested(event->globalPos());
  event->accept();
}

#include "findresultwnd.moc"
