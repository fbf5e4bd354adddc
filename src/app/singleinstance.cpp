#include "app/singleinstance.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace {

// Request: the bytes "ZRQ2" followed by a QDataStream of the request count
// (quint32) and, per request, the path (QString), line and column (qint32).
// Answer: the bytes "OK".
const QByteArray RequestMagic("ZRQ2");
const QByteArray AnswerOk("OK");
constexpr int MaxRequestBytes = 1024 * 1024;
constexpr quint32 MaxRequests = 4096;

QByteArray encodeRequest(const QList<OpenRequest> &requests)
{
  QByteArray data;
  QDataStream out(&data, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_6_0);
  out << quint32(requests.size());
  for (const OpenRequest &request : requests)
    out << request.path << qint32(request.line) << qint32(request.column);
  return RequestMagic + data;
}

} // namespace

CSingleInstance::CSingleInstance(QObject *parent)
  : QObject(parent)
{
}

CSingleInstance::~CSingleInstance()
{
  if (m_server)
    m_server->close(); // removes the socket file
}

QString CSingleInstance::serverName()
{
  const QString name = QStringLiteral("ZarnikUniqueMutex-") + QString::number(getuid());
  // The runtime folder belongs to the user alone; /tmp is the fallback where
  // the user-only permission of the socket itself still applies.
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (!runtime.isEmpty() && QDir(runtime).exists())
    return QDir(runtime).filePath(name);
  return name;
}

CSingleInstance::Role CSingleInstance::claim()
{
  const QString name = serverName();
  // The lock file plays the named mutex: held for the life of the process,
  // taken over automatically when its owner died.
  m_lock = std::make_unique<QLockFile>(name + QStringLiteral(".lock"));
  m_lock->setStaleLockTime(0);
  if (!m_lock->tryLock(0)) {
    if (m_lock->error() == QLockFile::LockFailedError)
      return Role::Second;
    // The lock cannot be made at all: run on without the check.
    m_lock.reset();
    return Role::First;
  }
  // Owner of the name now: a socket file left by a crashed instance goes.
  QLocalServer::removeServer(name);
  m_server = new QLocalServer(this);
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  if (m_server->listen(name))
    connect(m_server, &QLocalServer::newConnection, this, &CSingleInstance::onNewConnection);
  return Role::First;
}

bool CSingleInstance::handOver(const QList<OpenRequest> &requests, int timeoutMs)
{
  const QString name = serverName();
  QLocalSocket socket;
  for (int attempt = 0; attempt < 10; ++attempt) {
    socket.connectToServer(name);
    if (socket.waitForConnected(1000))
      break;
    QThread::msleep(100);
  }
  if (socket.state() != QLocalSocket::ConnectedState)
    return false;
  socket.write(encodeRequest(requests));
  if (!socket.waitForBytesWritten(timeoutMs))
    return false;
  QElapsedTimer timer;
  timer.start();
  QByteArray answer;
  while (answer.size() < AnswerOk.size() && timer.elapsed() < timeoutMs) {
    if (!socket.waitForReadyRead(int(timeoutMs - timer.elapsed())))
      break;
    answer += socket.readAll();
  }
  socket.disconnectFromServer();
  return answer.startsWith(AnswerOk);
}

void CSingleInstance::setReady(bool ready)
{
  m_ready = ready;
}

QList<QList<OpenRequest>> CSingleInstance::takePending()
{
  QList<QList<OpenRequest>> pending;
  pending.swap(m_pending);
  return pending;
}

bool CSingleInstance::isListening() const
{
  return m_server && m_server->isListening();
}

QStringList CSingleInstance::ownedFiles() const
{
  QStringList files;
  if (m_lock && m_lock->isLocked())
    files << serverName() + QStringLiteral(".lock");
  if (m_server && m_server->isListening())
    files << m_server->fullServerName();
  return files;
}

void CSingleInstance::onNewConnection()
{
  while (QLocalSocket *socket = m_server->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    if (socket->bytesAvailable() > 0)
      onReadyRead(socket);
  }
}

void CSingleInstance::onReadyRead(QLocalSocket *socket)
{
  QByteArray buffer = socket->property("zarnikBuffer").toByteArray() + socket->readAll();
  if (buffer.size() > MaxRequestBytes || (buffer.size() >= RequestMagic.size() && !buffer.startsWith(RequestMagic))) {
    socket->abort(); // not one of ours
    return;
  }
  QDataStream in(buffer.mid(RequestMagic.size()));
  in.setVersion(QDataStream::Qt_6_0);
  in.startTransaction();
  quint32 count = 0;
  in >> count;
  if (count > MaxRequests) {
    socket->abort();
    return;
  }
  QList<OpenRequest> requests;
  for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
    OpenRequest request;
    qint32 line = 0;
    qint32 column = 0;
    in >> request.path >> line >> column;
    request.line = qMax(0, int(line));
    request.column = qMax(0, int(column));
    requests.append(request);
  }
  if (!in.commitTransaction()) {
    socket->setProperty("zarnikBuffer", buffer); // wait for the rest
    return;
  }
  socket->setProperty("zarnikBuffer", QVariant());
  socket->write(AnswerOk);
  socket->flush();
  socket->disconnectFromServer();
  if (m_ready)
    emit requestReceived(requests);
  else
    m_pending.append(requests);
}
