#include "core/console.h"

#include "core/appevents.h"

#include <QCoreApplication>

// The registry of the one console of the output pane. User-interface thread
// only, so a plain pointer suffices; the console unregisters itself when it
// is destroyed (see CMessageWnd).
namespace {
ConsoleSink *g_consoleSink = nullptr;
}

void RegisterConsoleSink(ConsoleSink *sink)
{
  g_consoleSink = sink;
}

ConsoleSink *RegisteredConsoleSink()
{
  return g_consoleSink;
}

void AppendConsoleText(const QString &text, int colour)
{
  if (g_consoleSink)
    g_consoleSink->appendConsoleText(text, colour);
}

void ClearConsole()
{
  if (g_consoleSink)
    g_consoleSink->clearConsole();
}

void FocusConsole()
{
  if (g_consoleSink)
    g_consoleSink->focusConsole();
}

void SetConsoleInputOpen(bool open)
{
  if (g_consoleSink)
    g_consoleSink->setInputOpen(open);
}

void PostConsoleText(const QString &text, int colour)
{
  if (QCoreApplication *app = QCoreApplication::instance())
    QCoreApplication::postEvent(app, new AppTextEvent(MSG_SHELL_OUTPUT, text, colour));
}
