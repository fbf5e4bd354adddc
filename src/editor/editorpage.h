#pragma once
// CEditorPage: the web page of one editor. It loads the editor page once and
// refuses every later navigation (a dropped file or a link must not replace
// the document), opens windows only through the application's factory, and
// keeps script errors quiet. Owned by its CCodeEditor; UI thread.

#include <QWebEnginePage>

#include <functional>

class CEditorPage : public QWebEnginePage
{
  Q_OBJECT

public:
  using WindowFactory = std::function<QWebEnginePage *()>;

  explicit CEditorPage(QObject *parent);

  // Lets the next main-frame navigation through (the first load, a recovery).
  void allowNextNavigation() { m_allowNavigation = true; }
  void setWindowFactory(WindowFactory factory) { m_windowFactory = std::move(factory); }

protected:
  bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage *createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                int lineNumber, const QString &sourceID) override;

private:
  bool m_allowNavigation = false;
  WindowFactory m_windowFactory;
};
