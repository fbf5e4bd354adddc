/*
 * Serves the built-in tutorial pages to the web engine from the program's resources. The request
 * handler passes the requested URL to page(), which accepts the style sheet or a name in the Pages
 * table and fills two markers in the HTML, for the link row and the shortcut rows. startUrl() can
 * carry an unreachable address in its query, which page() reads back and shows as a note. The
 * table decides which pages exist, their order and which one comes first.
 */
#include "online/helppages.h"

#include "core/shortcutlist.h"

#include <algorithm>

#include <QBuffer>
#include <QFile>
#include <QUrlQuery>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

// Outside any namespace, as the resource system asks.
static void initTutorialResources()
{
  Q_INIT_RESOURCE(tutorials);
}

namespace HelpPages {

namespace {

const char *const Host = "tutorials";

struct Entry
{
  const char *file;
  const char *title;
};
// The pages in the order of the row of links.
constexpr Entry Pages[] = {
  {"getting-started.html", "Getting started"},
  {"running-a-file.html", "Running a file"},
  {"preview-server.html", "The preview server"},
  {"find-and-replace.html", "Find and replace"},
  {"text-tools.html", "Text tools"},
  {"keyboard-shortcuts.html", "Keyboard shortcuts"},
};

QString navigation(const QString &current)
{
  QString nav = QStringLiteral("<nav>");
  for (const Entry &entry : Pages) {
    const QString file = QString::fromLatin1(entry.file);
    nav += QStringLiteral("<a href=\"%1\"%2>%3</a>")
             .arg(file, file == current ? QStringLiteral(" class=\"here\"") : QString(),
                  QString::fromLatin1(entry.title));
  }
  return nav + QStringLiteral("</nav>");
}

// A file that cannot be opened gives an empty array, so a listed page missing from the resources
// is still answered, with empty content, not as unknown.
QByteArray resource(const QString &file)
{
  initTutorialResources();
  QFile f(QStringLiteral(":/tutorials/") + file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void registerScheme()
{
  QWebEngineUrlScheme scheme(Scheme);
  // Host syntax makes the engine parse "tutorials" as the host, which isHelpUrl() compares.
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Reached only from the program itself, never from a page on the web.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
  QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl startUrl(const QString &unreachable)
{
  QUrl url;
  url.setScheme(QString::fromLatin1(Scheme));
  url.setHost(QString::fromLatin1(Host));
  url.setPath(QLatin1Char('/') + QString::fromLatin1(Pages[0].file));
  if (!unreachable.isEmpty()) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("unreachable"), unreachable);
    url.setQuery(query);
  }
  return url;
}

bool isHelpUrl(const QUrl &url)
{
  return url.scheme() == QLatin1String(Scheme) && url.host() == QLatin1String(Host);
}

std::optional<Page> page(const QUrl &url)
{
  if (!isHelpUrl(url))
    return std::nullopt;
  // Drops the leading slash: "/text-tools.html" becomes "text-tools.html", the form the table
  // holds.
  const QString file = url.path().mid(1);
  if (file == QLatin1String("help.css"))
    return Page{QByteArrayLiteral("text/css"), resource(file)};
  // Only exact table names go on to resource(); other paths end as nullopt and the handler fails
  // the request.
  const auto known = std::find_if(std::begin(Pages), std::end(Pages),
                                  [&file](const Entry &entry) { return file == QLatin1String(entry.file); });
  if (known == std::end(Pages))
    return std::nullopt;
  QString html = QString::fromUtf8(resource(file));
  QString top = navigation(file);
  const QString unreachable = QUrlQuery(url).queryItemValue(QStringLiteral("unreachable"), QUrl::FullyDecoded);
  if (!unreachable.isEmpty()) {
    // The address comes from the URL, so it is escaped before it enters the markup: "<" becomes
    // "&lt;". This also keeps it from forming the shortcuts marker replaced below.
    const QString address = unreachable.toHtmlEscaped();
    top += QStringLiteral("<p class=\"note\">The tutorials page <code>%1</code> cannot be reached; "
                          "these pages come with the program.</p>")
             .arg(address);
  }
  html.replace(QStringLiteral("<!--nav-->"), top);
  html.replace(QStringLiteral("<!--shortcuts-->"), ShortcutList::htmlRows(ShortcutList::rows()));
  return Page{QByteArrayLiteral("text/html"), html.toUtf8()};
}

} // namespace HelpPages

void CHelpSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
  const std::optional<HelpPages::Page> found = HelpPages::page(job->requestUrl());
  if (!found) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The reply is read after this function returns, so the buffer belongs to the job and lives as
  // long as it does.
  auto *buffer = new QBuffer(job);
  buffer->setData(found->content);
  job->reply(found->mimeType, buffer);
}
