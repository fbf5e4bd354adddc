#include "editor/editorcallchannel.h"

#include <algorithm>

#include <QTimer>

namespace {

int g_timeouts[] = {2000, 3000, 30000, 0}; // Query, Command, Transfer, Job (none)
int g_holdTimeout = 60000;

// A call whose text is at least this long is the last one sent in a turn of
// the event loop: turning it into the page's message takes the thread about
// 50 ms a megabyte, and the window must keep answering meanwhile.
constexpr qsizetype kYieldChars = 256 * 1024;

bool isBulky(const QVariantList &args)
{
  qsizetype chars = 0;
  for (const QVariant &arg : args)
    if (arg.typeId() == QMetaType::QString)
      chars += arg.toString().size();
  return chars >= kYieldChars;
}

} // namespace

CEditorCallChannel::CEditorCallChannel(Sender send, PageLife *life, QObject *parent)
  : QObject(parent), m_send(std::move(send)), m_life(life), m_timer(new QTimer(this))
{
  m_timer->setSingleShot(true);
  connect(m_timer, &QTimer::timeout, this, &CEditorCallChannel::onTimer);
  connect(m_life, &PageLife::changed, this, &CEditorCallChannel::onStateChanged);
  m_clock.start();
}

CEditorCallChannel::~CEditorCallChannel()
{
  // Every waiter learns that nothing comes, those failed at once included:
  // their callbacks were due on a turn of the loop this channel will not see.
  QList<Call> all = m_failing + m_sent + m_queue;
  m_failing.clear();
  m_sent.clear();
  m_queue.clear();
  for (Call &call : all)
    finish(std::move(call), Result{Failure::Destroyed, {}});
}

void CEditorCallChannel::setTimeout(Kind kind, int ms)
{
  if (kind != Kind::Job)
    g_timeouts[int(kind)] = ms;
}

int CEditorCallChannel::timeout(Kind kind)
{
  return g_timeouts[int(kind)];
}

void CEditorCallChannel::setHoldTimeout(int ms)
{
  g_holdTimeout = ms;
}

int CEditorCallChannel::holdTimeout()
{
  return g_holdTimeout;
}

int CEditorCallChannel::post(const QString &name, const QVariantList &args, Kind kind, QObject *context,
                             Callback callback)
{
  Call call;
  call.name = name;
  call.args = args;
  call.kind = kind;
  call.hasContext = context != nullptr;
  call.context = context;
  call.callback = std::move(callback);
  return enqueue(std::move(call));
}

int CEditorCallChannel::postSetup(const QString &name, const QVariantList &args, Kind kind, QObject *context,
                                  Callback callback)
{
  Call call;
  call.name = name;
  call.args = args;
  call.kind = kind;
  call.setup = true;
  call.hasContext = context != nullptr;
  call.context = context;
  call.callback = std::move(callback);
  return enqueue(std::move(call));
}

int CEditorCallChannel::enqueue(Call call)
{
  if (!call.setup) {
    PageState state = m_life->state();
    if (state == PageState::NoPage || state == PageState::PutAway) {
      emit pageNeeded();
      state = m_life->state();
    }
    Failure refusal = Failure::None;
    switch (state) {
    case PageState::NoPage: refusal = Failure::NotLoaded; break; // no page is coming
    case PageState::Failed: refusal = Failure::NotLoaded; break;
    case PageState::Gone: refusal = Failure::PageLost; break;
    case PageState::Closed: refusal = Failure::Destroyed; break;
    case PageState::Unresponsive:
      if (call.kind != Kind::Job)
        refusal = Failure::Unresponsive;
      break;
    default: break;
    }
    if (refusal != Failure::None) {
      failLater(std::move(call), refusal);
      return 0;
    }
  }
  call.id = m_nextId++;
  call.holdDeadline = m_clock.elapsed() + g_holdTimeout;
  const int id = call.id;
  m_queue.append(std::move(call));
  pump();
  return id;
}

void CEditorCallChannel::pump()
{
  if (m_yielding) {
    armTimer();
    return;
  }
  const PageState state = m_life->state();
  const bool setupGoes = PageFacts::bridgeUp(state);
  const bool ordinaryGoes = PageFacts::showsDocument(state);
  for (qsizetype i = 0; i < m_queue.size();) {
    const Call &next = m_queue.at(i);
    if (!(next.setup ? setupGoes : ordinaryGoes)) {
      ++i;
      continue;
    }
    Call call = m_queue.takeAt(i);
    const int id = call.id;
    const QString name = call.name;
    QVariantList args = call.args;
    for (QVariant &arg : args) {
      if (arg.metaType() == QMetaType::fromType<TextSlice>()) {
        const auto slice = arg.value<TextSlice>();
        arg = slice.whole.mid(slice.at, slice.length);
      }
    }
    m_sent.append(std::move(call));
    ++m_sentCount;
    m_send(id, name, args);
    if (isBulky(args)) {
      m_yielding = true;
      QTimer::singleShot(0, this, [this] {
        m_yielding = false;
        pump();
      });
      break;
    }
  }
  armTimer();
}

void CEditorCallChannel::finish(Call call, Result result)
{
  if (!call.callback)
    return;
  if (call.hasContext && !call.context)
    return; // its receiver is gone
  call.callback(result);
}

void CEditorCallChannel::failLater(Call call, Failure failure)
{
  if (!call.callback)
    return;
  // Never inside the caller's post(): its state may not be ready for it.
  call.failure = failure;
  m_failing.append(std::move(call));
  if (!m_drainScheduled) {
    m_drainScheduled = true;
    QTimer::singleShot(0, this, &CEditorCallChannel::drainFailing);
  }
}

void CEditorCallChannel::drainFailing()
{
  m_drainScheduled = false;
  QList<Call> due;
  due.swap(m_failing);
  for (Call &call : due) {
    const Failure failure = call.failure;
    finish(std::move(call), Result{failure, {}});
  }
}

void CEditorCallChannel::failCalls(QList<Call> calls, Failure failure)
{
  for (Call &call : calls)
    finish(std::move(call), Result{failure, {}});
}

void CEditorCallChannel::answer(int id, bool ok, const QVariant &value)
{
  pageHeard();
  for (qsizetype i = 0; i < m_sent.size(); ++i) {
    if (m_sent.at(i).id != id)
      continue;
    Call call = m_sent.takeAt(i);
    if (i == 0 && !m_sent.isEmpty())
      m_sent.first().deadline = 0; // the next one's turn starts now
    armTimer();
    finish(std::move(call), ok ? Result{Failure::None, value} : Result{Failure::ScriptError, {}});
    return;
  }
  // A late answer to a call that timed out: only its sign of life counts.
}

void CEditorCallChannel::pageHeard()
{
  m_lastHeard = m_clock.elapsed();
  if (m_life->state() == PageState::Unresponsive)
    m_life->moveTo(PageState::Shown, "heard from");
}

void CEditorCallChannel::forgetContext(QObject *context)
{
  for (QList<Call> *list : {&m_failing, &m_sent, &m_queue}) {
    for (Call &call : *list) {
      if (call.hasContext && call.context == context)
        call.callback = {};
    }
  }
}

void CEditorCallChannel::onStateChanged(PageState, PageState to)
{
  if (PageFacts::bridgeUp(to)) {
    pump();
    return;
  }
  // The page went, or never came. What was sent fails, and so do the setup
  // calls of the sequence that ran: the next page gets a sequence of its
  // own. Ordinary calls not sent yet wait for the next page, unless none is
  // coming.
  Failure failure = Failure::PageLost;
  bool final = false;
  switch (to) {
  case PageState::Failed: failure = Failure::NotLoaded; final = true; break;
  case PageState::Gone: final = true; break;
  case PageState::Closed: failure = Failure::Destroyed; final = true; break;
  default: break;
  }
  QList<Call> failed;
  failed.swap(m_sent);
  for (qsizetype i = 0; i < m_queue.size();) {
    if (final || m_queue.at(i).setup)
      failed.append(m_queue.takeAt(i));
    else
      ++i;
  }
  armTimer();
  failCalls(std::move(failed), failure);
}

// The page runs calls one after another, so only the oldest unanswered call
// is timed: its clock starts when it reaches the front. A job is not timed.
void CEditorCallChannel::armTimer()
{
  qint64 next = -1;
  if (!m_sent.isEmpty()) {
    Call &front = m_sent.first();
    if (front.kind != Kind::Job) {
      if (front.deadline == 0) {
        // A page setting itself up (the editor made, modes and theme loading)
        // is busy by design, the more so on a loaded machine: its setup calls
        // get the long deadline, so that a slow start never leaves a dead editor.
        const int allowed =
          front.setup ? std::max(timeout(front.kind), timeout(Kind::Transfer)) : timeout(front.kind);
        front.deadline = m_clock.elapsed() + allowed;
      }
      next = front.deadline;
    }
  }
  for (const Call &call : std::as_const(m_queue))
    if (next < 0 || call.holdDeadline < next)
      next = call.holdDeadline;
  if (next < 0)
    m_timer->stop();
  else
    m_timer->start(int(std::max<qint64>(0, next - m_clock.elapsed())));
}

void CEditorCallChannel::onTimer()
{
  const qint64 now = m_clock.elapsed();
  QList<Call> timedOut;
  if (!m_sent.isEmpty() && m_sent.first().kind != Kind::Job && m_sent.first().deadline <= now) {
    // Everything sent after it waits behind the same busy page; jobs wait on.
    for (qsizetype i = 0; i < m_sent.size();) {
      if (m_sent.at(i).kind == Kind::Job)
        ++i;
      else
        timedOut.append(m_sent.takeAt(i));
    }
  }
  QList<Call> gaveUp;
  for (qsizetype i = 0; i < m_queue.size();) {
    if (m_queue.at(i).holdDeadline <= now)
      gaveUp.append(m_queue.takeAt(i));
    else
      ++i;
  }
  if (!timedOut.isEmpty() && m_life->state() == PageState::Shown)
    m_life->moveTo(PageState::Unresponsive, "a call missed its time-out");
  armTimer();
  failCalls(std::move(timedOut), Failure::TimedOut);
  failCalls(std::move(gaveUp), Failure::NotLoaded);
}
