#pragma once
// CTutorialBrowser: the "Zarnik - Tutorials" window, a small top-level web
// browser for the online tutorials with a toolbar of Back, Forward, Start
// Page and Refresh and its own history of the last ten pages (see
// CTutorialHistory). It shows a placeholder page ("Connecting to " and the
// tutorials address as a link) until the first page has loaded. The
// tutorials address is the setting "Tutorials Page"; with none set only the
// placeholder is shown. Pages load in a profile of their own, kept in
// memory, so remote pages share nothing with the editor's pages.
//
// Made by Help on first use and kept by the application until it ends:
// closing the window only hides it. Not owned by the main window (no
// parent), and it does not keep the program running once the main window
// has closed. User-interface thread only.

#include "online/tutorialhistory.h"

#include <QHash>
#include <QWidget>

class QAction;
class QToolBar;
class QWebEngineProfile;
class QWebEngineView;

class CTutorialBrowser : public QWidget
{
  Q_OBJECT

public:
  static constexpr const char *Caption = "Zarnik - Tutorials";

  explicit CTutorialBrowser(QWidget *parent = nullptr);
  ~CTutorialBrowser() override;

  // Help: a minimised window is restored, a maximised one stays maximised,
  // any other is shown normally; then it is raised and activated.
  void showTutorials();

  // The tutorials address from the settings (read anew at each use).
  static QString tutorialsAddress();
  // The page shown until the first page has loaded.
  static QString placeholderHtml(const QString &address);

  // The toolbar's commands (33329, 33330, 33333, 33332).
  void OnBack();
  void OnForward();
  // Loads the tutorials address bypassing the cache, or the program's own
  // first page when none is set.
  void OnStartPage();
  void OnRefresh();

  const CTutorialHistory &history() const { return m_history; }
  QWebEngineView *view() const { return m_view; }
  QToolBar *toolBar() const { return m_toolBar; }
  QAction *toolAction(int id) const { return m_actions.value(id); }

signals:
  // A page finished loading and the history and buttons were updated.
  void navigateComplete(const QString &url);

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void createToolBar();
  void navigate(const QString &url, bool bypassCache);
  void onLoadFinished(bool ok);
  void updateButtons();

  QWebEngineProfile *m_profile = nullptr;
  QWebEngineView *m_view = nullptr;
  QToolBar *m_toolBar = nullptr;
  QHash<int, QAction *> m_actions;
  CTutorialHistory m_history;
  bool m_placeholderPending = false;
  // The tutorials address is loading: when it fails, the program's own
  // pages are shown in its place.
  bool m_startPageLoading = false;
};
