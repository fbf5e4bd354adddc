#include "editor/savejob.h"

#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"

#include <QTimer>

#include <algorithm>

namespace {

// A page at work on a long line can be silent for several seconds.
int s_silenceLimitMs = 10000;
// The status says the page is busy once it has been silent this long.
constexpr int kBusyShownMs = 1000;
constexpr int kTickMs = 250;

QString seconds(qint64 ms)
{
  const qint64 s = std::max<qint64>(1, (ms + 500) / 1000);
  return s == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(s);
}

} // namespace

CSaveJob::CSaveJob(CZarnikEditDoc *document, const QString &path, const SourceEncoding &encoding, bool ownFile)
  : m_document(document), m_editor(document ? document->editor() : nullptr), m_path(path), m_encoding(encoding),
    m_ownFile(ownFile), m_tick(new QTimer(this))
{
  m_tick->setInterval(kTickMs);
  connect(m_tick, &QTimer::timeout, this, &CSaveJob::onTick);
}

CSaveJob::~CSaveJob() = default;

void CSaveJob::setSilenceLimit(int ms)
{
  s_silenceLimitMs = ms;
}

int CSaveJob::silenceLimit()
{
  return s_silenceLimitMs;
}

void CSaveJob::start()
{
  if (!m_editor) {
    finish(Status::Cancelled, QString()); // the document is going
    return;
  }
  m_limitMs = s_silenceLimitMs;
  m_waitingSince.start();
  m_tick->start();
  m_editor->requestText(this, [this](const std::optional<CCodeEditor::TextSnapshot> &text,
                                     CEditorCallChannel::Failure why) { onText(text, why); });
}

QString CSaveJob::statusText() const
{
  return m_busyShown ? QStringLiteral("Saving\u2026 (the editor is busy)") : QStringLiteral("Saving\u2026");
}

qint64 CSaveJob::silenceMs() const
{
  if (!m_editor)
    return 0;
  return std::min(m_editor->msSinceHeard(), m_waitingSince.elapsed());
}

void CSaveJob::onTick()
{
  if (m_done || m_asking || !m_editor)
    return;
  const qint64 silence = silenceMs();
  const bool busy = silence >= kBusyShownMs;
  if (busy != m_busyShown) {
    m_busyShown = busy;
    emit statusChanged();
  }
  if (m_editor->pageState() == PageState::Gone)
    ask(true);
  else if (silence >= m_limitMs)
    ask(false);
}

void CSaveJob::askIfSilent()
{
  if (!m_done && !m_asking && silenceMs() >= kBusyShownMs)
    ask(false);
}

void CSaveJob::onText(const std::optional<CCodeEditor::TextSnapshot> &text, CEditorCallChannel::Failure why)
{
  if (m_done)
    return;
  if (m_asking) {
    // The user decides first; this is what waiting would give.
    m_arrived = text;
    m_arrivedFailure = why;
    return;
  }
  if (text) {
    write(*text);
    return;
  }
  using Failure = CEditorCallChannel::Failure;
  switch (why) {
  case Failure::Destroyed:
    finish(Status::Cancelled, QString()); // the document is going
    return;
  case Failure::PageLost:
    ask(true);
    return;
  case Failure::NotLoaded:
    finish(Status::Failed, QStringLiteral("The editor did not show the document; nothing was written."));
    return;
  default:
    finish(Status::Failed, QStringLiteral("The editor did not give its text."));
    return;
  }
}

// The page is silent (or gone): wait, the host's copy, or cancel. The copy
// is the text as it was when the page was last heard from.
void CSaveJob::ask(bool pageGone)
{
  if (!m_document || !m_editor) {
    finish(Status::Cancelled, QString());
    return;
  }
  const std::optional<CCodeEditor::TextSnapshot> copy = m_editor->hostCopy();
  const QString age = seconds(m_editor->msSinceHeard());
  const QString name = m_document->pathName().isEmpty() ? m_document->title() : m_document->pathName();
  QString text = pageGone ? QStringLiteral("The editor of %1 was lost.").arg(name)
                          : QStringLiteral("The editor of %1 has not answered for %2.").arg(name, age);
  if (copy)
    text += pageGone ? QStringLiteral("\nSave the text as it was %1 ago, or cancel the save?").arg(age)
                     : QStringLiteral("\nWait for it, save the text as it was %1 ago, or cancel the save?").arg(age);
  else
    text += QStringLiteral("\nThe program's own copy of the text is not up to date, so it cannot be saved without "
                           "the editor.\n")
            + (pageGone ? QStringLiteral("The save is cancelled.") : QStringLiteral("Wait for it, or cancel the save?"));
  if (pageGone && !copy) {
    finish(Status::Failed, text);
    return;
  }
  m_asking = true;
  QPointer<CSaveJob> self(this);
  const CZarnikEditDoc::BusyAnswer answer = m_document->askBusyPage(text, copy.has_value(), !pageGone);
  if (!self)
    return;
  m_asking = false;
  if (m_done)
    return;
  // An answer that was not offered counts as cancel.
  const bool offered = answer == CZarnikEditDoc::BusySaveCopy ? copy.has_value()
                                                                : answer == CZarnikEditDoc::BusyWait && !pageGone;
  if (!offered) {
    finish(Status::Cancelled, QString());
    return;
  }
  // The page's own text came while the user was asked: it is the newest.
  if (m_arrived) {
    write(*m_arrived);
    return;
  }
  if (answer == CZarnikEditDoc::BusySaveCopy && copy) {
    write(*copy);
    return;
  }
  if (m_arrivedFailure) {
    const CEditorCallChannel::Failure failure = *m_arrivedFailure;
    m_arrivedFailure.reset();
    onText(std::nullopt, failure);
    return;
  }
  // Asked again after twice the while, and so on: a page at work is
  // given the time it takes, a dead one is told soon.
  m_limitMs *= 2;
  m_waitingSince.restart();
}

void CSaveJob::write(const CCodeEditor::TextSnapshot &text)
{
  if (!m_document) {
    finish(Status::Cancelled, QString());
    return;
  }
  m_tick->stop();
  QString why;
  const Status status = m_document->writeDocument(m_path, m_encoding, m_ownFile, text.text(), &why);
  // The file holds the text of that undo position now; a copy elsewhere,
  // or the host's copy (whose position the page did not say), marks nothing.
  if (status == Status::Saved && m_ownFile && text.revision >= 0 && m_editor)
    m_editor->MarkClean(text.revision);
  finish(status, why, status == Status::Saved ? text.revision : -1);
}

void CSaveJob::finish(Status status, const QString &why, int revision)
{
  if (m_done)
    return;
  m_done = true;
  m_tick->stop();
  emit finished(status, why, revision);
}
