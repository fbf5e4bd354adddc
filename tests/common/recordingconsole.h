#pragma once
// A console that records what reaches it, for tests of everything that writes
// to the output pane. Registers itself while it lives.

#include "core/console.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ZarnikTest {

class RecordingConsole : public ConsoleSink
{
public:
  struct Chunk
  {
    QString text;
    int colour;
  };

  RecordingConsole() { RegisterConsoleSink(this); }
  ~RecordingConsole() override
  {
    if (RegisteredConsoleSink() == this)
      RegisterConsoleSink(nullptr);
  }

  QList<Chunk> chunks;
  int clears = 0;

  void appendConsoleText(const QString &text, int colour) override { chunks.append({text, colour}); }
  void clearConsole() override
  {
    chunks.clear();
    ++clears;
  }
  void reset()
  {
    chunks.clear();
    clears = 0;
  }

  // Every chunk's text, in order.
  QStringList texts() const
  {
    QStringList out;
    for (const Chunk &chunk : chunks)
      out.append(chunk.text);
    return out;
  }
  // Everything appended, joined; or only what came in `colour`.
  QString text() const { return texts().join(QString()); }
  QString text(int colour) const
  {
    QString all;
    for (const Chunk &chunk : chunks)
      if (chunk.colour == colour)
        all += chunk.text;
    return all;
  }
  // The first chunk in `colour` containing `piece`, or -1.
  int indexOf(const QString &piece, int colour) const
  {
    for (int i = 0; i < chunks.size(); ++i)
      if (chunks.at(i).colour == colour && chunks.at(i).text.contains(piece))
        return i;
    return -1;
  }
};

} // namespace ZarnikTest
