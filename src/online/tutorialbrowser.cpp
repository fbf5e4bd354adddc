#include "online/tutorialbrowser.h"

#include "core/appsettings.h"
#include "core/commandids.h"
#include "core/commandtable.h"
#include "online/helppages.h"
#include "ui/commandactions.h"
#include "ui/zarnikdialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <utility>

namespace {

struct ToolButton
{
  int id;
  const char *statusText;
  const char *toolTip;
  const char *icon;        // the desktop theme's name
  const char *bundledIcon; // the program's own picture
};

// The toolbar in its order, with the status text and tooltip of each button.
constexpr ToolButton kButtons[] = {
  {CommandId::BrowserBack, "Goes back one step.", "Back", "go-previous", "arrow-left"},
  {CommandId::BrowserForward, "Goes forward one step.", "Forward", "go-next", "arrow-right"},
  {CommandId::BrowserStartPage, "Opens your start page.", "Start Page", "go-home", "home"},
  {CommandId::BrowserRefresh, "Refreshes the contents of the current page", "Refresh", "view-refresh", "refresh"},
};

} // namespace

CTutorialBrowser::CTutorialBrowser(QWidget *parent)
  : QWidget(parent, Qt::Window)
{
  setObjectName(QStringLiteral("TutorialBrowser"));
  setWindowTitle(QString::fromLatin1(Caption));
  // Closing the main window ends the program even while this one is open.
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(CZarnikDialog::fromDialogUnits(0, 0, 320, 200).size());

  m_profile = new QWebEngineProfile(this); // off the record: nothing on disk
  m_profile->installUrlSchemeHandler(HelpPages::Scheme, new CHelpSchemeHandler(this));
  m_view = new QWebEngineView(this);
  m_view->setPage(new QWebEnginePage(m_profile, m_view));

  createToolBar();
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 10, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_toolBar);
  layout->addWidget(m_view, 1);

  connect(m_view, &QWebEngineView::loadFinished, this, &CTutorialBrowser::onLoadFinished);
  updateButtons();

  const QString address = tutorialsAddress();
  if (address.isEmpty()) {
    OnStartPage(); // the program's own pages: nothing to wait for
    return;
  }
  // The placeholder first; the tutorials are asked for once it is up, so it
  // stays in view until their first page arrives.
  m_placeholderPending = true;
  m_view->setHtml(placeholderHtml(address));
}

CTutorialBrowser::~CTutorialBrowser()
{
  // The page goes before its profile; late script answers find no view.
  QWebEngineView *view = m_view;
  m_view = nullptr;
  delete view;
}

void CTutorialBrowser::createToolBar()
{
  m_toolBar = new QToolBar(QStringLiteral("Standard"), this);
  m_toolBar->setObjectName(QStringLiteral("Toolbar539"));
  m_toolBar->setMovable(false);
  m_toolBar->setFloatable(false);
  m_toolBar->setIconSize(QSize(16, 16));
  for (const ToolButton &button : kButtons) {
    CommandTable::Entry look;
    look.icon = QString::fromLatin1(button.icon);
    look.bundledIcon = QString::fromLatin1(button.bundledIcon);
    auto *action = new QAction(CommandActions::toolbarIcon(look), QString::fromLatin1(button.toolTip), this);
    action->setData(button.id);
    action->setToolTip(QString::fromLatin1(button.toolTip));
    action->setStatusTip(QString::fromLatin1(button.statusText));
    m_toolBar->addAction(action);
    m_actions.insert(button.id, action);
  }
  connect(m_actions.value(CommandId::BrowserBack), &QAction::triggered, this, &CTutorialBrowser::OnBack);
  connect(m_actions.value(CommandId::BrowserForward), &QAction::triggered, this, &CTutorialBrowser::OnForward);
  connect(m_actions.value(CommandId::BrowserStartPage), &QAction::triggered, this, &CTutorialBrowser::OnStartPage);
  connect(m_actions.value(CommandId::BrowserRefresh), &QAction::triggered, this, &CTutorialBrowser::OnRefresh);
}

QString CTutorialBrowser::tutorialsAddress()
{
  return AppSettings().tutorialsPage().trimmed();
}

QString CTutorialBrowser::placeholderHtml(const QString &address)
{
  const QString link = address.toHtmlEscaped();
  return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><p>Connecting to <a href=\"")
         + link + QStringLiteral("\">") + link + QStringLiteral("</a></p></body></html>");
}

void CTutorialBrowser::showTutorials()
{
  if (isMinimized())
    setWindowState(windowState() & ~Qt::WindowMinimized);
  if (isMaximized())
    showMaximized();
  else if (!isFullScreen())
    showNormal();
  show();
  raise();
  activateWindow();
}

void CTutorialBrowser::navigate(const QString &url, bool bypassCache)
{
  if (!m_view)
    return;
  QWebEngineHttpRequest request{QUrl(url)};
  if (bypassCache) {
    // The engine's cache takes these as "load from the network".
    request.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache"));
    request.setHeader(QByteArrayLiteral("Pragma"), QByteArrayLiteral("no-cache"));
  }
  m_view->load(request);
}

void CTutorialBrowser::OnBack()
{
  if (const std::optional<QString> url = m_history.back())
    navigate(*url, false);
}

void CTutorialBrowser::OnForward()
{
  if (const std::optional<QString> url = m_history.forward())
    navigate(*url, false);
}

void CTutorialBrowser::OnStartPage()
{
  const QString address = tutorialsAddress();
  m_startPageLoading = !address.isEmpty();
  navigate(address.isEmpty() ? HelpPages::startUrl().toString() : address, true);
}

void CTutorialBrowser::OnRefresh()
{
  if (m_view)
    m_view->page()->runJavaScript(QStringLiteral("location.reload();"));
}

void CTutorialBrowser::onLoadFinished(bool ok)
{
  if (!m_view)
    return;
  if (m_placeholderPending) {
    // The placeholder is no visited page.
    m_placeholderPending = false;
    OnStartPage();
    return;
  }
  if (std::exchange(m_startPageLoading, false) && !ok) {
    // No network, or no such server: the program's own pages instead.
    navigate(HelpPages::startUrl(tutorialsAddress()).toString(), false);
    return;
  }
  // Other failed loads count too: the engine's error page enters like any page.
  const QString url = m_view->url().toString();
  m_view->page()->runJavaScript(QStringLiteral("document.title"), [this, url](const QVariant &title) {
    if (!m_view)
      return;
    m_history.add(title.toString(), url);
    updateButtons();
    emit navigateComplete(url);
  });
}

void CTutorialBrowser::updateButtons()
{
  m_actions.value(CommandId::BrowserBack)->setEnabled(m_history.canGoBack());
  m_actions.value(CommandId::BrowserForward)->setEnabled(m_history.canGoForward());
}

void CTutorialBrowser::closeEvent(QCloseEvent *event)
{
  // Kept for the next Help, history and all.
  hide();
  event->ignore();
}
