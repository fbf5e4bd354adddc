#pragma once
// CMessageWnd: the console tab of the output pane. A read-only text log in
// which the process runner, the preview server and the recorder write
// coloured text (through AppendConsoleText). While a program runs, typed
// characters make an input line shown at the end of the log, after whatever
// output arrives meanwhile: Backspace, Delete, Left, Right, Home and End edit
// it, Enter hands it to the program with its line feed, Ctrl+D hands over
// what was typed and ends the program's input. The program's runner echoes
// each line it takes into the log.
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
  void setInputOpen(bool open) override;

  // Inserts every queued text now (normally done on the next event-loop pass).
  void flushPendingText();
  bool hasPendingText() const { return !m_pending.isEmpty(); }
  // The whole console text as received, queued texts included; the input
  // line being typed is not part of it.
  QString consoleText();
  // The input line being typed, and the place of its caret in it.
  QString inputLine() const { return m_input; }
  int inputCaret() const { return m_inputCaret; }
  bool isInputOpen() const { return m_inputOpen; }

  // Text colour of a console colour code; unknown codes are black.
  static QColor colourForCode(int code);

  // Where typed input goes: RunnerMessage::Line with a line (without its
  // end) or RunnerMessage::EndOfInput with what was typed before Ctrl+D.
  // The application sets it to PostToRunner. Without a handler nothing
  // typed is taken.
  using RunnerInput = std::function<bool(int message, const QString &text)>;
  void setRunnerInput(RunnerInput input);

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
  bool editInput(QKeyEvent *event);
  void sendInput(int message);
  // The input line leaves the end of the document (before output is
  // inserted there) and comes back after it.
  void hideInput(QTextCursor &cursor);
  void showInput();

  QVector<Run> m_pending;
  qsizetype m_pendingHead = 0; // characters of m_pending.first() already inserted
  QTimer m_flushTimer;
  bool m_lastEndedWithCr = false;
  int m_lineLength = 0; // characters in the document's last display line
  bool m_inputOpen = false;
  RunnerInput m_runnerInput;
  QString m_input;
  int m_inputCaret = 0;  // in m_input, in UTF-16 code units
  int m_inputStart = -1; // document position of the shown input line; -1: not shown
  QTextCharFormat m_formats[5];
};
