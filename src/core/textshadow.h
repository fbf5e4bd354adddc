#pragma once
// TextShadow: a copy of the editor page's text kept by the host from the
// page's change notifications (insert and remove deltas in rows and UTF-16
// columns). Used to restore a page whose render process died, and by the
// crash journal, which never asks the page.
//
// Deltas that cannot be what the page did to the current text (a row or
// column out of range, an end that its lines do not reach, removed lines
// that are not the text there, a line holding a line break, a separator
// other than "\n", "\r\n" or "\r") are not applied and mark the shadow as
// out of step; text() then still returns the best copy, and isInStep()
// tells the caller not to trust it fully.

#include "shadowtext.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

class TextShadow
{
public:
  // Starts over from `text`; `newline` is the page's line separator ("\n",
  // "\r\n" or "\r") used to join the lines again.
  void reset(const QString &text, const QString &newline = QStringLiteral("\n"));
  // Starts over from a text already split (ShadowText::fromText), e.g. on a
  // worker.
  void reset(ShadowText content, const QString &newline = QStringLiteral("\n"));

  // Applies one delta: insert (true) or remove, from (startRow, startColumn)
  // to (endRow, endColumn), with the inserted or removed lines.
  // Returns false (and marks the shadow out of step) when it does not fit.
  bool apply(bool insert, int startRow, int startColumn, int endRow, int endColumn,
             const QStringList &lines);
  // Applies a batch as sent by the page: each delta a list
  // [insert 1/0, startRow, startColumn, endRow, endColumn, [lines...]], or
  // [2, separator] when the page's line separator changed. ([4, transfer],
  // a whole text the host sent, is for the host to apply: see CCodeEditor.)
  bool applyBatch(const QVariantList &deltas);

  QString text() const { return m_content.join(m_newline); }
  // The text as kept (a copy is cheap: it is shared until one side
  // changes), for joining away from this thread.
  const ShadowText &content() const { return m_content; }
  QString newline() const { return m_newline; }
  int lineCount() const { return m_content.lineCount(); }
  bool isInStep() const { return m_inStep; }
  void markOutOfStep() { m_inStep = false; }
  bool isEmpty() const { return m_content.length() == 0; }
  // "lines:length:h1:h2:newline", two 32-bit hashes (FNV-1a and the
  // multiply-by-31 string hash) over the UTF-16 units of the lines, a 10
  // between lines, then the separator's units joined by dots ("13.10"). The
  // page computes the same (zarnikTextDigest): equal digests let a save take
  // the text from here instead of copying it out of the page.
  QString digest() const { return m_content.digest(m_newline); }

private:
  bool removedLinesMatch(int startRow, int startColumn, const QStringList &lines) const;

  ShadowText m_content;
  QString m_newline = QStringLiteral("\n");
  bool m_inStep = true;
};
