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
// next pass of the event loop (in time-bounded slices, so a flood of output
// never blocks input), which keeps a busy process from stalling the window.
// flushPendingText() inserts the queue at once for callers that need it now.
//
// A line longer than DisplayLineChars is shown continued on further display
// lines (laying out a single line of megabytes would freeze the window);
// those breaks are display only: copying and consoleText() give the text and
// line breaks exactly as received.

#include "core/console.h"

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
  void focusConsole() override;

  // Inserts every queued text now (normally done on the next event-loop pass).
  void flushPendingText();
  bool hasPendingText() const { return !m_pending.isEmpty(); }
  // The whole console text as received, queued texts included.
  QString consoleText();

  // Text colour of a console colour code; unknown codes are black.
  static QColor colourForCode(int code);

  // Where typed characters go: one UTF-16 code unit and the repeat count.
  // The application sets it to PostToRunner, which drops keys when no
  // process runs. Without a handler typed keys are dropped.
  using RunnerInput = std::function<void(uint charCode, int repeatCount)>;
  static void setRunnerInput(RunnerInput input);

  // Characters per insertion step, and the time one event-loop pass may
  // spend inserting before input and painting get their turn.
  static constexpr int FlushStepChars = 1 << 16;
  static constexpr int FlushPassMs = 25;
  // Longest display line; longer lines continue on the next display line.
  static constexpr int DisplayLineChars = 4096;

signals:
  // A batch of text was inserted; the pane shows and pins itself.
  void textShown();
  // Right-click: the pane shows its own menu at this screen point.
  void contextMenuRequested(const QPoint &globalPos);

protected:
  QMimeData *createMimeDataFromSelection() const override;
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
  void insertStep(QTextCursor &cursor, const QString &text, int colour);
  QString textBetween(int start, int end) const;
  const QTextCharFormat &formatFor(int colour);

  QVector<Run> m_pending;
  qsizetype m_pendingHead = 0; // characters of m_pending.first() already inserted
  QTimer m_flushTimer;
  bool m_lastEndedWithCr = false;
  int m_lineLength = 0; // characters in the document's last display line
  QTextCharFormat m_formats[5];
};
