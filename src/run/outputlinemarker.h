#pragma once
// COutputLineMarker: turns what a running program writes into console text in
// which every output line starts on a line of its own with "> ".
//
// Output arrives in pieces cut wherever the pipe was read: a piece may end in
// the middle of a line, and the rest of that line joins it when it comes.
// Standard output and standard error keep their own line state, so one
// stream's partial line is continued, not marked again, when the other
// stream wrote in between (the continuation then starts a console line of
// its own, without the marker). Text that is not program output (typed
// characters echoed, the runner's own messages) is passed through and only
// tracked: a typed line break starts a fresh line for both streams, as a
// terminal's cursor would.
//
// "\n", "\r\n" and a lone "\r" all end a line, also when "\r\n" is split
// between two pieces. Nothing is held back: a prompt without a line break is
// shown at once.
//
// A value type; the runner keeps one per run on its own thread.

#include <QString>

class COutputLineMarker
{
public:
  enum Stream { StandardOutput = 0, StandardError = 1 };

  // `consoleAtLineStart`: whether the console's text ends with a line break
  // (the runner shows the command line without one before the output).
  explicit COutputLineMarker(bool consoleAtLineStart = false);

  // The console text for a piece of `stream`'s output (empty for an empty piece).
  QString mark(Stream stream, const QString &piece);
  // Records text written to the console that is not program output.
  void passThrough(const QString &text);

private:
  enum Writer { None = -1, Other = 2 };
  bool m_midLine[2] = {false, false}; // the stream's last line is not finished
  bool m_endedWithCr[2] = {false, false};
  bool m_consoleMidLine;
  bool m_consoleEndedWithCr = false;
  int m_lastWriter = None;
};
