#pragma once
// HelpPages: the tutorials that come with the program, shown by the
// tutorials window when no tutorials page is set or the set one cannot be
// reached: getting started, running a file with input, the preview server
// and live reload, find and replace, text tools, and the keyboard shortcuts,
// whose table is made from the command table. They live in the program's
// resources and are served under "zarnik-help://tutorials/<page>"; each page
// gets the row of links to the others.
//
// registerScheme() must run before the first web engine object is made (the
// application does it as it starts). User-interface thread only.

#include <QByteArray>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <optional>

namespace HelpPages {

constexpr const char *Scheme = "zarnik-help";

void registerScheme();

// The first page. `unreachable`, when given, is the tutorials address that
// could not be reached; the page then says so.
QUrl startUrl(const QString &unreachable = QString());
bool isHelpUrl(const QUrl &url);

struct Page
{
  QByteArray mimeType;
  QByteArray content;
};
// The page (or style sheet) `url` names, or nothing for an unknown one.
std::optional<Page> page(const QUrl &url);

} // namespace HelpPages

// Answers the web engine's requests for "zarnik-help:" addresses from
// HelpPages::page. Installed on the tutorials window's own profile.
class CHelpSchemeHandler : public QWebEngineUrlSchemeHandler
{
  Q_OBJECT

public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob *job) override;
};
