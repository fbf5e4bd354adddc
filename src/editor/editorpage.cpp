/*
 * Limits what a loaded page can do by itself: main-frame navigation needs a permission granted
 * beforehand, and new windows come from the factory alone.
 */
#include "editor/editorpage.h"

#include <QLoggingCategory>

// Debug output stays off until a logging rule enables it, as the category starts at warning.
Q_LOGGING_CATEGORY(lcEditorPage, "zarnik.editor.page", QtWarningMsg)

CEditorPage::CEditorPage(QObject *parent)
  : QWebEnginePage(parent)
{
}

bool CEditorPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
  Q_UNUSED(type);
  if (!isMainFrame)
    return true;
  if (m_allowNavigation) {
    // Used up here, so each further main-frame load needs allowNextNavigation() again.
    m_allowNavigation = false;
    return true;
  }
  qCDebug(lcEditorPage) << "navigation refused:" << url;
  return false;
}

QWebEnginePage *CEditorPage::createWindow(WebWindowType type)
{
  Q_UNUSED(type);
  return m_windowFactory ? m_windowFactory() : nullptr;
}

void CEditorPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                           int lineNumber, const QString &sourceID)
{
  // The page shows no script errors to the user; they are kept for debugging.
  qCDebug(lcEditorPage) << level << sourceID << lineNumber << message;
}
