#pragma once
// CMessageWnd: the console tab of the output pane. A read-only text log in
// which the process runner, the preview server and the recorder write
// coloured text (through AppendConsoleText), and whose typed characters go to
// the running process's standard input instead of into the text.
//
// Owned by COutputWnd; user-interface thread only. It registers itself as the
// application's console on construction and unregisters on destruction.
//
// Appends are coalesced: texts are queued and inserted in one batch on the
// next pass of the event loop (in slices, so a flood of output never blocks
// input), which keeps a busy process from stalling the window. The text and
// colours shown are exactly those received; flushPendingText() inserts the
// queue at once for callers that need the text now.

#include "run/console.h"

#include <QColor>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTimer>
#include <QVector>

#include <functional>

class CMessageWnd : public QPlainTextEdit, public ConsoleSink
{
  Q_OBJECT

public:
  static constexpr int ControlId = 448;

  explicit CMessageWnd(QWidget *parent = nullptr);
  ~CMessageWnd() override;

  // ConsoleSink. Line breaks may be "\r", "\n" or "\r\n", also when a
  // "\r\n" pair is split between two texts.
  void appendConsoleText(const QString &text, int colour) override;
  void clearConsole() override;

  // Inserts every queued text now (normally done on the next event-loop pass).
  void flushPendingText();
  bool hasPendingText() const { return !m_pending.isEmpty(); }
  // The whole console text, queued texts included.
  QString consoleText();

  // Text colour of a console colour code; unknown codes are black.
  static QColor colourForCode(int code);

  // Where typed characters go: the character code and the repeat count. The
  // application sets it to PostToRunner, which drops keys when no process
  // runs. Without a handler typed keys are dropped.
  using RunnerInput = std::function<void(uint charCode, int repeatCount)>;
  static void setRunnerInput(RunnerInput input);

  // Upper bound of characters inserted per event-loop pass.
  static constexpr int FlushSliceChars = 1 << 20;

signals:
  // A batch of text was inserted; the pane shows and pins itself.
  void textShown();
  // Right-click: the pane shows its own menu at this screen point.
  void contextMenuRequested(const QPoint &globalPos);

protected:
  bool event(QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;

private:
  struct Run
  {
    QString text;
    int colour;
  };
  void scheduleFlush();
  void insertSlice();
  const QTextCharFormat &formatFor(int colour);

  QVector<Run> m_pending;
  qsizetype m_pendingHead = 0; // characters of m_pending.first() already inserted
  QTimer m_flushTimer;
  bool m_lastEndedWithCr = false;
  QTextCharFormat m_formats[5];
};
