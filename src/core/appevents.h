#pragma once
// Messages that worker threads post to the application object. Each event
// owns its text, so nothing leaks when no window is left to show it.
// Post with QCoreApplication::postEvent(qApp, new ...): Qt takes ownership of
// the event and deletes it after delivery or when the receiver is gone.

#include <QEvent>
#include <QString>

enum AppEventType : int {
  MSG_PLUGIN_SET_TEXT = 31488,
  MSG_PLUGIN_APPEND_TEXT = 31489,
  MSG_SHELL_OUTPUT = 32994,
  MSG_SHELL_COMPLETED = 32995,
  MSG_FILE_CHANGED = 33304,
};

// A text with an integer: the colour code for MSG_SHELL_OUTPUT, 0 otherwise.
class AppTextEvent : public QEvent
{
public:
  AppTextEvent(AppEventType type, QString text, int code = 0)
    : QEvent(static_cast<QEvent::Type>(type)), m_text(std::move(text)), m_code(code)
  {
  }
  const QString &text() const { return m_text; }
  int code() const { return m_code; }

private:
  QString m_text;
  int m_code;
};

// MSG_SHELL_COMPLETED: the exit code and the runner that finished.
class ShellCompletedEvent : public QEvent
{
public:
  ShellCompletedEvent(int exitCode, quintptr runnerId)
    : QEvent(static_cast<QEvent::Type>(MSG_SHELL_COMPLETED)), m_exitCode(exitCode), m_runnerId(runnerId)
  {
  }
  int exitCode() const { return m_exitCode; }
  quintptr runnerId() const { return m_runnerId; }

private:
  int m_exitCode;
  quintptr m_runnerId;
};
