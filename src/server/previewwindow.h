#pragma once
// CPreviewWindow: the browser window that an editor page opens with
// window.open() (Test on Browser keeps it as the page's `logWindow`).
// A top-level window with one web view, titled with its page's title, with
// Back (Alt+Left), Forward (Alt+Right) and Reload (F5, Ctrl+R) keys.
//
// Owns itself: it is deleted when closed, and every one still open is
// deleted when the application is about to quit (its page must go before
// the web engine profile does). It never keeps the application running.
// User-interface thread only.

#include <QWidget>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

class CPreviewWindow : public QWidget
{
  Q_OBJECT

public:
  // The page uses `profile`, which must be the opener's (the web engine only
  // adopts a new window from a page of the same profile).
  explicit CPreviewWindow(QWebEngineProfile *profile);
  ~CPreviewWindow() override;

  QWebEnginePage *page() const;
  QWebEngineView *view() const { return m_view; }

  // Creates and shows a preview window for a page of `profile`; returns its
  // page. The editor pages' window factory: each window.open() of an editor
  // page shows a new preview window.
  static QWebEnginePage *openWindow(QWebEngineProfile *profile);

  // The preview windows open now, oldest first.
  static QList<CPreviewWindow *> openWindows();

  // Reloads the page and scrolls it back to where it was.
  void reloadKeepingScroll();

private:
  QWebEngineView *m_view = nullptr;
  QMetaObject::Connection m_restoreScroll;
  bool m_closing = false;
};
