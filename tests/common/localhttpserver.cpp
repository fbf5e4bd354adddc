/*
 * Answers HTTP requests on loopback with canned responses, driven by the event loop of its thread.
 * Bytes gather per connection until the blank line that ends the head; the request is then logged,
 * announced and answered by its path, one request to a connection. The port is known only once
 * listen() has succeeded, so baseUrl() comes after it.
 */
#include "common/localhttpserver.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace ZarnikTest {

namespace {

QByteArray reason(int status)
{
  switch (status) {
  case 200: return "OK";
  case 301: return "Moved Permanently";
  case 302: return "Found";
  case 404: return "Not Found";
  case 500: return "Internal Server Error";
  default: return "Status";
  }
}

} // namespace

LocalHttpServer::LocalHttpServer(QObject *parent)
  : QObject(parent), m_server(new QTcpServer(this))
{
  connect(m_server, &QTcpServer::newConnection, this, [this] {
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
      socket->setParent(this);
      connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

LocalHttpServer::~LocalHttpServer() = default;

bool LocalHttpServer::listen()
{
  // Port 0 lets the system pick a free one, so tests running side by side do not collide.
  return m_server->listen(QHostAddress::LocalHost, 0);
}

int LocalHttpServer::port() const
{
  return m_server->serverPort();
}

QString LocalHttpServer::baseUrl() const
{
  return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void LocalHttpServer::setResponse(const QByteArray &path, const Response &response)
{
  m_responses.insert(path, response);
}

LocalHttpServer::Response LocalHttpServer::page(const QByteArray &html, QList<QPair<QByteArray, QByteArray>> headers)
{
  Response response;
  response.body = html;
  response.contentType = "text/html; charset=utf-8";
  response.headers = std::move(headers);
  return response;
}

int LocalHttpServer::requestCount(const QByteArray &path) const
{
  int count = 0;
  for (const Request &request : m_requests)
    count += request.path == path ? 1 : 0;
  return count;
}

void LocalHttpServer::onReadyRead(QTcpSocket *socket)
{
  // A head may arrive in pieces; the part read so far stays on the socket and is freed with it.
  QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
  socket->setProperty("buffer", buffer);
  const qsizetype end = buffer.indexOf("\r\n\r\n");
  // Later bytes, such as a body, find the same blank line again; the flag keeps them from counting
  // as another request.
  if (end < 0 || socket->property("answered").toBool())
    return;
  socket->setProperty("answered", true);

  Request request;
  request.head = buffer.left(end);
  const QList<QByteArray> line = request.head.left(request.head.indexOf("\r\n")).split(' ');
  request.method = line.value(0);
  request.path = line.value(1);
  const qsizetype query = request.path.indexOf('?');
  // "GET /a?x=1 HTTP/1.1" is logged and looked up as "/a".
  if (query >= 0)
    request.path.truncate(query);
  // Logged before the lookup, so requestCount() includes requests that get a 404 or no answer.
  m_requests.append(request);
  emit requestReceived(request.path);

  Response response;
  if (m_responses.contains(request.path)) {
    response = m_responses.value(request.path);
  } else {
    response.status = 404;
    response.contentType = "text/html";
    response.body = "<html><head><title>404 Not Found</title></head><body>Not Found</body></html>";
  }
  // The socket stays open, so the client sees a pending request until it gives up.
  if (!response.answer)
    return;
  QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
  reply += "Content-Type: " + response.contentType + "\r\n";
  reply += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
  for (const auto &header : std::as_const(response.headers))
    reply += header.first + ": " + header.second + "\r\n";
  reply += "Connection: close\r\n\r\n";
  // HEAD still gets the length of the body it is not sent.
  if (request.method != "HEAD")
    reply += response.body;
  socket->write(reply);
  // Closes only after the pending bytes are written; disconnected then deletes the socket.
  socket->disconnectFromHost();
}

} // namespace ZarnikTest
