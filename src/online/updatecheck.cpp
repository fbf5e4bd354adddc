/*
 * Fetches the number of the latest version over HTTP and turns whatever comes of it into a single
 * yes or no. announceNewVersion builds the endpoint from the settings, starts a check and shows a
 * message box on a yes. A completed, aborted or timed-out reply comes through onReplyFinished,
 * while an unusable endpoint skips the network; both paths meet in finish, which emits once. The
 * started flag is never cleared, so each check needs an object of its own.
 */
#include "online/updatecheck.h"

#include "core/appsettings.h"

#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QVersionNumber>
#include <QWidget>

CUpdateCheck::CUpdateCheck(QObject *parent)
  : QObject(parent), m_network(new QNetworkAccessManager(this))
{
  m_timeout.setSingleShot(true);
  m_timeout.setInterval(TimeoutMs);
  connect(&m_timeout, &QTimer::timeout, this, [this] {
    if (m_reply)
      m_reply->abort(); // finishes the reply with an error: no new version
  });
}

CUpdateCheck::~CUpdateCheck()
{
  if (m_reply) {
    // abort() emits finished at once; without the disconnect that would run onReplyFinished on an
    // object being destroyed.
    disconnect(m_reply, nullptr, this, nullptr);
    m_reply->abort();
  }
}

QUrl CUpdateCheck::endpointFor(const QString &host)
{
  QString base = host.trimmed();
  // EndpointPath brings its own leading slash, so trailing ones go, however many.
  while (base.endsWith(QLatin1Char('/')))
    base.chop(1);
  if (base.isEmpty())
    return {};
  const QUrl url(base + QString::fromLatin1(EndpointPath), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // A host given without a scheme fails here: in localhost:8123 the part before the colon is taken
  // for the scheme.
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return {};
  return url;
}

bool CUpdateCheck::isNewerVersion(const QByteArray &body)
{
  // At most nine digits a part keeps toInt from overflowing: 999999999 fits a 32-bit int.
  static const QRegularExpression form(QStringLiteral("^([0-9]{1,9})\\.([0-9]{1,9})\\.([0-9]{1,9})$"));
  const QRegularExpressionMatch match = form.match(QString::fromLatin1(body.trimmed()));
  if (!match.hasMatch())
    return false;
  const QVersionNumber answer(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
  // Parts compare as numbers from the left: 1.0.99 is older than 1.1.0, and 1.1.0 itself is not
  // newer.
  return answer > QVersionNumber::fromString(QString::fromLatin1(CurrentVersion));
}

void CUpdateCheck::IsNewVersionAvailable(const QUrl &endpoint)
{
  if (m_started)
    return;
  m_started = true;
  const QString scheme = endpoint.scheme().toLower();
  if (!endpoint.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    // Answering from the event loop lets a caller connect to finished after this call; the pending
    // answer is dropped if this object dies first.
    QTimer::singleShot(0, this, [this] { finish(false); });
    return;
  }
  QNetworkRequest request(endpoint);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  m_reply = m_network->get(request);
  QNetworkReply *reply = m_reply;
  connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
    if (received > MaxAnswerBytes)
      reply->abort(); // too long for a version number; no need to read the rest
  });
  connect(reply, &QNetworkReply::finished, this, &CUpdateCheck::onReplyFinished);
  m_timeout.start();
}

void CUpdateCheck::onReplyFinished()
{
  QNetworkReply *reply = m_reply;
  m_reply = nullptr;
  m_timeout.stop();
  if (!reply)
    return;
  bool newer = false;
  if (reply->error() == QNetworkReply::NoError) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 200 && status < 300) {
      // One byte past the limit is enough to tell: 1024 bytes are still judged, 1025 are refused.
      const QByteArray body = reply->read(MaxAnswerBytes + 1);
      newer = body.size() <= MaxAnswerBytes && isNewerVersion(body);
    }
  }
  reply->deleteLater();
  finish(newer);
}

void CUpdateCheck::finish(bool newVersion)
{
  if (m_done)
    return;
  m_done = true;
  emit finished(newVersion);
}

QString CUpdateCheck::newVersionMessage(const QString &downloadPage)
{
  return QStringLiteral("Zarnik has a new version!\n Please visit ") + downloadPage + QStringLiteral(" to download it.");
}

CUpdateCheck *CUpdateCheck::announceNewVersion(QWidget *window)
{
  AppSettings settings;
  const QString host = settings.updateHost().trimmed();
  const QUrl endpoint = endpointFor(host);
  if (!endpoint.isValid())
    return nullptr;
  auto *check = new CUpdateCheck(window);
  check->setObjectName(QStringLiteral("UpdateCheck"));
  connect(check, &CUpdateCheck::finished, check, [check, window, host](bool newVersion) {
    // Deletion is deferred because the check is still emitting; the box belongs to the window and
    // so outlives the check.
    check->deleteLater();
    if (!newVersion)
      return;
    const QString page = AppSettings().downloadPage().trimmed();
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Zarnik"),
                                newVersionMessage(page.isEmpty() ? host : page), QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("NewVersionMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Modal over the main window without holding up its event loop.
    box->open();
  });
  check->IsNewVersionAvailable(endpoint);
  return check;
}
