#pragma once
// How the lines of a source file end: LF (Unix), CR LF (Windows) or CR (old
// Macintosh). The editor holds every line break as LF; a file is read with
// its breaks counted and turned into LF, and written with LF turned back
// into the file's own style, so that saving does not rewrite every line.
//
// Pure functions; any thread.

#include <QString>
#include <QStringView>

enum class LineEnd { Lf, CrLf, Cr };

struct LineEndCount
{
  qsizetype lf = 0;
  qsizetype crlf = 0;
  qsizetype cr = 0;

  // The style most lines end in; LF for a text without a break; on a tie
  // CR LF before LF before CR.
  LineEnd main() const;
  // More than one style is used.
  bool mixed() const;
};

// Counts the line breaks of `text`: a CR followed by LF is one CR LF.
LineEndCount CountLineEnds(QStringView text);

// `text` with every line break (CR LF, CR or LF) written as `end`.
QString WithLineEnds(QString text, LineEnd end);

// The characters of `end`: "\n", "\r\n", "\r".
QString LineEndChars(LineEnd end);
// The name shown for `end`: "LF", "CRLF", "CR".
QString LineEndName(LineEnd end);
// The styles `count` holds, most used first: "12 CRLF, 3 LF".
QString DescribeLineEnds(const LineEndCount &count);
