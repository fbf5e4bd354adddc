#include "run/outputlinemarker.h"

namespace {

bool isBreak(QChar c)
{
  return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

} // namespace

COutputLineMarker::COutputLineMarker(bool consoleAtLineStart) : m_consoleMidLine(!consoleAtLineStart)
{
}

QString COutputLineMarker::mark(Stream stream, const QString &piece)
{
  QString out;
  out.reserve(piece.size() + 8);
  const int s = stream;

  // Opens the stream's line for more text: a new marked line, or the
  // continuation of its own line after another writer's text.
  const auto openLine = [&] {
    if (!m_midLine[s]) {
      if (m_consoleMidLine)
        out += QLatin1Char('\n');
      out += QStringLiteral("> ");
      m_midLine[s] = true;
    } else if (m_lastWriter != s && m_consoleMidLine) {
      out += QLatin1Char('\n');
    }
    m_lastWriter = s;
    m_consoleMidLine = true;
  };

  qsizetype at = 0;
  // The "\n" of a "\r\n" split between two pieces belongs to the break already shown.
  if (m_endedWithCr[s] && piece.startsWith(QLatin1Char('\n')))
    at = 1;
  if (!piece.isEmpty())
    m_endedWithCr[s] = false;

  while (at < piece.size()) {
    qsizetype end = at;
    while (end < piece.size() && !isBreak(piece.at(end)))
      ++end;
    if (end > at) {
      openLine();
      out += QStringView(piece).mid(at, end - at);
    }
    if (end == piece.size())
      break;
    // A line break: an empty line still shows its marker.
    if (end == at)
      openLine();
    out += QLatin1Char('\n');
    m_midLine[s] = false;
    m_consoleMidLine = false;
    if (piece.at(end) == QLatin1Char('\r')) {
      if (end + 1 < piece.size() && piece.at(end + 1) == QLatin1Char('\n'))
        ++end;
      else if (end + 1 == piece.size())
        m_endedWithCr[s] = true;
    }
    at = end + 1;
  }
  return out;
}

void COutputLineMarker::passThrough(const QString &text)
{
  if (text.isEmpty())
    return;
  m_lastWriter = Other;
  bool typedBreak = false;
  for (const QChar c : text) {
    if (isBreak(c))
      typedBreak = true;
  }
  if (typedBreak) {
    m_midLine[StandardOutput] = m_midLine[StandardError] = false;
    m_endedWithCr[StandardOutput] = m_endedWithCr[StandardError] = false;
  }
  m_consoleMidLine = !isBreak(text.back());
}
