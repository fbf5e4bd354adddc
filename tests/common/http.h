#pragma once
// HTTP helpers for tests of the preview server on loopback.

#include <QByteArray>
#include <QUrl>

class QNetworkAccessManager;

namespace ZarnikTest {

struct HttpReply
{
  int status = 0; // 0: no answer
  QByteArray body;
};

// GET through Qt's network stack, waiting (events processed) up to 20 s.
HttpReply fetch(QNetworkAccessManager &network, const QUrl &url);

// Sends `request` as it is over a plain blocking socket to 127.0.0.1:`port`
// and returns everything the server wrote until it closed (at most 20 s).
// The calling thread processes no events meanwhile.
QByteArray rawRequest(int port, const QByteArray &request);
// A GET of `path` through rawRequest, HTTP/1.0 with the loopback Host and port.
QByteArray blockingGet(int port, const QByteArray &path);

// True when nothing listens on 127.0.0.1:`port`.
bool portIsFree(int port);

} // namespace ZarnikTest
