#pragma once
// CSingleInstance: keeps one running copy of the program per user.
//
// The first instance listens on a local socket named from "ZarnikUniqueMutex"
// and the user's id, placed in the user's runtime folder and reachable by the
// same user only. A later instance connects to it, hands over everything its
// command line asks to open, in order (or only asks to be brought to the
// front), waits for the acknowledgement and ends without creating a window.
//
// Owned by the application object; user-interface thread only. Requests that
// arrive before the main window exists are kept until takePending().

#include "core/commandline.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

class CSingleInstance : public QObject
{
  Q_OBJECT

public:
  explicit CSingleInstance(QObject *parent = nullptr);
  ~CSingleInstance() override;

  // The full socket name for this user ("ZarnikUniqueMutex-<uid>", in the
  // runtime folder when there is one).
  static QString serverName();

  enum class Role { First, Second };
  // Becomes the first instance when it can take the instance lock (a lock or
  // socket left behind by a crashed instance is taken over), else
  // Role::Second. When no lock can be made at all, the program runs as a
  // first instance without the check.
  Role claim();

  // Second instance: hands `requests` (none: only activate) to the first
  // instance, trying to reach it up to 10 times 100 ms apart, and waits up
  // to `timeoutMs` for it to acknowledge. True when the first instance took
  // them.
  bool handOver(const QList<OpenRequest> &requests, int timeoutMs = 10000);

  // First instance: while no receiver is ready, requests are queued; once
  // setReady(true) they are emitted as they arrive.
  void setReady(bool ready);
  // The hand-overs queued while not ready, in arrival order (an empty list
  // is an activation).
  QList<QList<OpenRequest>> takePending();

  bool isListening() const;
  // The lock file and socket file this first instance holds (empty for a
  // second instance), for removal when the process cannot end normally.
  QStringList ownedFiles() const;

signals:
  // A second instance asked to open `requests`, in order (none: only activate).
  void requestReceived(const QList<OpenRequest> &requests);

private:
  void onNewConnection();
  void onReadyRead(QLocalSocket *socket);

  std::unique_ptr<QLockFile> m_lock;
  QLocalServer *m_server = nullptr;
  bool m_ready = false;
  QList<QList<OpenRequest>> m_pending;
};
