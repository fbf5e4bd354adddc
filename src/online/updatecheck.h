#pragma once
// CUpdateCheck: asks the update endpoint ("<Update Host>/downloads/newversion.php")
// for the number of the latest version and tells whether it is newer than
// ours. The request runs in the background with a time-out, so start-up never
// waits for it. Only a successful HTTP answer whose body, white space
// trimmed, is a well-formed version number greater than CurrentVersion counts
// as a new version; every failure (no network, refused, time-out, an error
// status, an answer that is no version) counts as none and stays silent.
//
// Owned by its parent; one request per object; user-interface thread only.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

class CUpdateCheck : public QObject
{
  Q_OBJECT

public:
  static constexpr const char *CurrentVersion = "1.1.0";
  static constexpr const char *EndpointPath = "/downloads/newversion.php";
  // The whole request, connection included, must end within this time.
  static constexpr int TimeoutMs = 5000;
  // A version number is a few bytes; a longer answer is not one.
  static constexpr int MaxAnswerBytes = 1024;

  explicit CUpdateCheck(QObject *parent = nullptr);
  ~CUpdateCheck() override;

  // The endpoint under `host`, a full http or https base address such as
  // "http://127.0.0.1:8123" (a trailing "/" is allowed). Invalid for an
  // empty host or any other scheme.
  static QUrl endpointFor(const QString &host);

  // True when `body`, ASCII white space trimmed, is "<major>.<minor>.<patch>"
  // (decimal digits only, each part at most 9 digits) and greater than
  // CurrentVersion. Anything else, the empty body included, is false.
  static bool isNewerVersion(const QByteArray &body);

  // Starts the request; finished() follows exactly once, later, also for an
  // invalid endpoint. A second call while one runs is ignored.
  void IsNewVersionAvailable(const QUrl &endpoint);
  bool isRunning() const { return m_started && !m_done; }

  // "Zarnik has a new version!\n Please visit <page> to download it."
  static QString newVersionMessage(const QString &downloadPage);

  // The start-up check: with the setting "Update Host" empty (or not an
  // http(s) address) nothing happens and nullptr is returned. Otherwise the
  // check runs in the background and, when it finds a newer version, shows
  // the message once in a message box over `window` (object name
  // "NewVersionMessage"). The download page named is "Download Page", or the
  // update host when that is empty. The check belongs to `window` and
  // deletes itself when done.
  static CUpdateCheck *announceNewVersion(QWidget *window);

signals:
  void finished(bool newVersion);

private:
  void onReplyFinished();
  void finish(bool newVersion);

  QNetworkAccessManager *m_network = nullptr;
  QPointer<QNetworkReply> m_reply;
  QTimer m_timeout;
  bool m_started = false;
  bool m_done = false;
};
