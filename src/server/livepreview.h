#pragma once
// CLivePreview: reloads the preview windows when a document under the
// preview server's root is saved ("Live Preview" setting, on by default).
//
// A window is reloaded only while it shows a page of the running server
// (127.0.0.1 or localhost at the server's port); it keeps its scroll
// position. Saves close together (a file saved many times a second) give
// one reload, and so do saves that follow one another (Save All): the
// reload waits while a save is still under way. Reloads come at most every
// MinIntervalMs.
//
// One instance, made on first use as a child of the application object:
// it follows the process's one server (CServerManager) and its preview
// windows, which are the process's too.
// User-interface thread only.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class CLivePreview : public QObject
{
  Q_OBJECT

public:
  static constexpr int MinIntervalMs = 300;
  // Time saves have to come together before the reload.
  static constexpr int GatherMs = 50;

  static CLivePreview *instance();

  // A document was saved at `path`.
  void documentSaved(const QString &path);
  // A reload is planned (a save was taken and its reload has not run yet).
  bool reloadPending() const { return m_timer.isActive(); }
  // Whether a save of a document is still under way (none when not set).
  void setSavesUnderWay(std::function<bool()> underWay) { m_savesUnderWay = std::move(underWay); }

signals:
  // The preview windows were told to reload (how many).
  void reloaded(int windows);

private:
  explicit CLivePreview(QObject *parent);
  void reloadNow();

  QTimer m_timer;
  QElapsedTimer m_sinceLast;
  std::function<bool()> m_savesUnderWay;
};
