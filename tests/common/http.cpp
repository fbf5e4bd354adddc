/*
 * Gives tests two ways to query a loopback server. fetch() runs the event loop while it waits, so
 * the server may live in the calling thread; rawRequest() blocks in system calls, so its server
 * must run elsewhere.
 */
#include "common/http.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpServer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace ZarnikTest {

HttpReply fetch(QNetworkAccessManager &network, const QUrl &url)
{
  QNetworkReply *reply = network.get(QNetworkRequest(url));
  QSignalSpy finished(reply, &QNetworkReply::finished);
  // A reply that has already finished emits no second signal, and the wait would then last its
  // full 20 s.
  if (!reply->isFinished())
    finished.wait(20000);
  HttpReply result;
  // Without an answer the attribute is an invalid QVariant, which toInt() turns into 0.
  result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  result.body = reply->readAll();
  reply->deleteLater();
  return result;
}

QByteArray rawRequest(int port, const QByteArray &request)
{
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0)
    return {};
  timeval timeout{20, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(quint16(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  QByteArray response;
  if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
    if (::write(fd, request.constData(), size_t(request.size())) == request.size()) {
      char buffer[4096];
      ssize_t n;
      // 0 is the server's close, -1 an error or time-out; both keep what has arrived.
      while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        response.append(buffer, int(n));
    }
  }
  ::close(fd);
  return response;
}

QByteArray blockingGet(int port, const QByteArray &path)
{
  return rawRequest(port, "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n");
}

bool portIsFree(int port)
{
  // Its destructor releases the port again on return.
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost, quint16(port));
}

} // namespace ZarnikTest
