#pragma once
// A tiny HTTP/1.1 server for tests, on 127.0.0.1 and a port of the system's
// choice, run by the test's own event loop. Each path gets a canned answer;
// a path may also be set never to answer (the connection stays open,
// unanswered, until the server goes). Every request is recorded. Answers
// close the connection.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace ZarnikTest {

class LocalHttpServer : public QObject
{
  Q_OBJECT

public:
  struct Response
  {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/plain";
    QList<QPair<QByteArray, QByteArray>> headers;
    bool answer = true; // false: read the request and say nothing
  };
  struct Request
  {
    QByteArray method;
    QByteArray path;
    QByteArray head; // request line and headers as received
  };

  explicit LocalHttpServer(QObject *parent = nullptr);
  ~LocalHttpServer() override;

  // False when no port could be had.
  bool listen();
  int port() const;
  // "http://127.0.0.1:<port>"
  QString baseUrl() const;
  QString url(const QString &path) const { return baseUrl() + path; }

  // The answer for `path` (without query). Unknown paths get 404.
  void setResponse(const QByteArray &path, const Response &response);
  static Response page(const QByteArray &html, QList<QPair<QByteArray, QByteArray>> headers = {});

  const QList<Request> &requests() const { return m_requests; }
  int requestCount(const QByteArray &path) const;

signals:
  void requestReceived(const QByteArray &path);

private:
  void onReadyRead(QTcpSocket *socket);

  QTcpServer *m_server;
  QHash<QByteArray, Response> m_responses;
  QList<Request> m_requests;
};

} // namespace ZarnikTest
