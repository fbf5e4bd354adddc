#include "editor/editorcallchannel.h"

#include <algorithm>

#include <QTimer>

namespace {

int g_timeouts[] = {2000, 3000, 30000}; // Query, Command, Transfer
int g_holdTimeout = 60000;

} // namespace

CEditorCallChannel::CEditorCallChannel(Sender send, QObject *parent)
  : QObject(parent), m_send(std::move(send)), m_timer(new QTimer(this))
{
  m_timer->setSingleShot(true);
  connect(m_timer, &QTimer::timeout, this, &CEditorCallChannel::onTimer);
  m_clock.start();
}

CEditorCallChannel::~CEditorCallChannel()
{
  // Waiters (a synchronous call among them) must learn that nothing comes.
  QList<Call> all = m_sent + m_queue;
  m_sent.clear();
  m_queue.clear();
  for (Call &call : all)
    finish(std::move(call), Result{Failure::Destroyed, {}});
}

void CEditorCallChannel::setTimeout(Kind kind, int ms)
{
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
    if (!m_responsive) {
      failLater(std::move(call), Failure::Unresponsive);
      return 0;
    }
    // Before the page has shown its document once and while it is not even
    // ready or asked for, a command has nothing to act on.
    if (m_pageAway || (!m_everLoaded && !m_pageReady && !m_pageWanted))
      emit pageNeeded();
    if (!m_everLoaded && !m_pageReady && !m_pageWanted) {
      failLater(std::move(call), Failure::NotLoaded);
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

namespace {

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

void CEditorCallChannel::pump()
{
  if (m_yielding) {
    armTimer();
    return;
  }
  for (qsizetype i = 0; i < m_queue.size();) {
    const Call &next = m_queue.at(i);
    const bool sendable = m_pageReady && (next.setup || m_loaded);
    if (!sendable) {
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
  auto shared = std::make_shared<Call>(std::move(call));
  QTimer::singleShot(0, this, [this, shared, failure] { finish(std::move(*shared), Result{failure, {}}); });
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
  setResponsive(true);
}

void CEditorCallChannel::forgetContext(QObject *context)
{
  for (QList<Call> *list : {&m_sent, &m_queue}) {
    for (Call &call : *list) {
      if (call.hasContext && call.context == context)
        call.callback = {};
    }
  }
}

void CEditorCallChannel::setPageReady(bool ready)
{
  m_pageReady = ready;
  if (ready) {
    m_pageAway = false;
    setResponsive(true); // a fresh page
  }
  pump();
}

void CEditorCallChannel::setLoaded(bool loaded)
{
  m_loaded = loaded;
  if (loaded)
    m_everLoaded = true;
  pump();
}

void CEditorCallChannel::setPageAway()
{
  m_pageAway = true;
  m_pageReady = false;
  m_loaded = false;
}

void CEditorCallChannel::setPageWanted()
{
  m_pageWanted = true;
}

void CEditorCallChannel::rejectAll(Failure reason)
{
  m_pageReady = false;
  m_loaded = false;
  QList<Call> sent;
  sent.swap(m_sent);
  // Calls not sent yet wait for the restored page, unless it never showed
  // its document and was not asked for (nothing will restore it) or the
  // reason is final.
  QList<Call> queued;
  const bool keepCommands = (m_everLoaded || m_pageWanted) && reason != Failure::Destroyed;
  for (qsizetype i = 0; i < m_queue.size();) {
    // Setup calls belong to the sequence that was running; the next page
    // gets a sequence of its own.
    if (keepCommands && !m_queue.at(i).setup)
      ++i;
    else
      queued.append(m_queue.takeAt(i));
  }
  armTimer();
  for (Call &call : sent)
    finish(std::move(call), Result{reason, {}});
  for (Call &call : queued)
    finish(std::move(call), Result{reason, {}});
}

// The page runs calls one after another, so only the oldest unanswered call
// is timed: its clock starts when it reaches the front.
void CEditorCallChannel::armTimer()
{
  qint64 next = -1;
  if (!m_sent.isEmpty()) {
    Call &front = m_sent.first();
    if (front.deadline == 0) {
      // A page setting itself up (the editor made, modes and theme loading)
      // is busy by design, the more so on a loaded machine: its setup calls
      // get the long deadline, so that a slow start never leaves a dead editor.
      const int allowed = front.setup ? std::max(timeout(front.kind), timeout(Kind::Transfer)) : timeout(front.kind);
      front.deadline = m_clock.elapsed() + allowed;
    }
    next = front.deadline;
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
  if (!m_sent.isEmpty() && m_sent.first().deadline <= now) {
    // Everything sent after it waits behind the same busy page.
    timedOut.swap(m_sent);
    setResponsive(false);
  }
  QList<Call> gaveUp;
  for (qsizetype i = 0; i < m_queue.size();) {
    if (m_queue.at(i).holdDeadline <= now)
      gaveUp.append(m_queue.takeAt(i));
    else
      ++i;
  }
  armTimer();
  for (Call &call : timedOut)
    finish(std::move(call), Result{Failure::TimedOut, {}});
  for (Call &call : gaveUp)
    finish(std::move(call), Result{Failure::NotLoaded, {}});
}

void CEditorCallChannel::setResponsive(bool responsive)
{
  if (responsive == m_responsive)
    return;
  m_responsive = responsive;
  emit responsivenessChanged(responsive);
}
