// Preloaded into the real program by tst_app_quit: acts as the user would.
// Starts the preview server (the "Start" command of the Server menu), asks
// for an endless PHP page, and once the script runs chooses Exit
// (Ctrl+Shift+Q). Everything goes through the program's own actions.
//
// Environment: ZARNIK_QUIT_DRIVER_DIR, the folder of the page; the driver
// writes "quitting" there just before it chooses Exit (or, with
// ZARNIK_QUIT_DRIVER_END=kill, leaves the end to the test).

#include "core/commandids.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWidget>

namespace {

QAction *findAction(int id)
{
  for (QWidget *top : QApplication::topLevelWidgets()) {
    for (QAction *action : top->findChildren<QAction *>()) {
      if (action->data().toInt() == id)
        return action;
    }
  }
  return nullptr;
}

void startDriver()
{
  const QString dir = qEnvironmentVariable("ZARNIK_QUIT_DRIVER_DIR");
  const quint16 port = quint16(qEnvironmentVariableIntValue("ZARNIK_QUIT_DRIVER_PORT"));
  if (dir.isEmpty() || port == 0)
    return;
  auto *timer = new QTimer(qApp);
  auto *socket = new QTcpSocket(qApp);
  timer->setInterval(200);
  QObject::connect(timer, &QTimer::timeout, qApp, [=] {
    if (socket->state() == QAbstractSocket::UnconnectedState && !QFile::exists(dir + QStringLiteral("/started"))) {
      // The page may still be loading, which the save before the start needs.
      if (QAction *start = findAction(CommandId::ServerStart))
        start->trigger();
      socket->connectToHost(QStringLiteral("127.0.0.1"), port);
      return;
    }
    if (socket->state() == QAbstractSocket::ConnectedState && !socket->property("asked").toBool()) {
      socket->write("GET /forever.php HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n");
      socket->setProperty("asked", true);
      return;
    }
    if (QFile::exists(dir + QStringLiteral("/started"))) {
      timer->stop();
      QFile marker(dir + QStringLiteral("/quitting"));
      if (marker.open(QIODevice::WriteOnly))
        marker.close();
      // "kill": the test ends the program itself.
      if (qEnvironmentVariable("ZARNIK_QUIT_DRIVER_END") == QLatin1String("kill"))
        return;
      if (QAction *exit = findAction(CommandId::AppExit))
        exit->trigger();
    }
  });
  timer->start();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)
