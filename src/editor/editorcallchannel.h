#pragma once
// CEditorCallChannel: every call the host makes to one editor page, in one
// ordered queue. Knows nothing of the web engine: calls leave through a send
// function and answers come back through answer(), so it can be driven by a
// stub page in tests. What may be sent follows the page's state (PageLife),
// which the owner changes; the channel itself changes only its
// responsiveness (Shown <-> Unresponsive).
//
// Order. Calls are sent in the order they were made. Setup calls (the load,
// restore and return sequences) go out once the page's bridge is up;
// ordinary calls once it shows its document. Calls made before that wait
// for it (at most holdTimeout(), then Failure::NotLoaded): a page loading,
// restored or coming back. A call made while there is no page, or while it
// is put away, first asks for it (pageNeeded); without a page coming it
// fails at once. A page that failed, is gone or closed fails every call.
//
// Time-outs. Every call has a time-out chosen by its kind: short for state
// queries, longer for commands, long for whole-text transfers. The page runs
// calls in order, so a call's clock starts when the calls before it have
// been answered. A call that misses its time-out fails together with every
// call sent after it, and the page turns Unresponsive: further calls fail at
// once (Failure::Unresponsive) until it is heard from again (any answer,
// even a late one, or pageHeard()). A job call (Kind::Job: a save, a search,
// a transform the user waits on) has no time-out of its own: it waits while
// the page shows signs of life, is queued on an unresponsive page too, and
// its caller decides when silence has gone on too long (msSinceHeard()).
//
// Callbacks run on the user-interface thread from the top of an answer, a
// timer or a change of state, never inside post(). Each is tied to a context
// object: when the context is gone the callback is skipped. A callback
// without a context always runs. Destroying the channel runs every callback
// still pending with Failure::Destroyed, those of calls failed at once
// included.
//
// Owned by its CCodeEditor; user-interface thread only.

#include "editor/pagelife.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class QTimer;

class CEditorCallChannel : public QObject
{
  Q_OBJECT

public:
  enum class Kind { Query, Command, Transfer, Job };
  enum class Failure { None, ScriptError, TimedOut, Unresponsive, NotLoaded, PageLost, Destroyed };

  struct Result
  {
    Failure failure = Failure::None;
    QVariant value; // the function's return value (string, bool, int, double, list, map) when it ran
    bool ok() const { return failure == Failure::None; }
  };
  using Callback = std::function<void(const Result &)>;
  // An argument that is a part of a long text, cut from the shared whole only
  // when its call goes out: queueing the pieces of a text copies nothing.
  struct TextSlice
  {
    QString whole;
    qsizetype at = 0;
    qsizetype length = 0;
  };
  using Sender = std::function<void(int id, const QString &name, const QVariantList &args)>;

  // `life` is the page's state, owned by the caller and outliving the channel.
  CEditorCallChannel(Sender send, PageLife *life, QObject *parent = nullptr);
  ~CEditorCallChannel() override;

  // Queues a call of the page function `name`. Returns its id (0 when it
  // failed at once; the callback then still runs, later).
  int post(const QString &name, const QVariantList &args, Kind kind, QObject *context = nullptr,
           Callback callback = {});
  // A setup call: sent as soon as the page's bridge is up, before ordinary calls.
  int postSetup(const QString &name, const QVariantList &args, Kind kind, QObject *context = nullptr,
                Callback callback = {});

  // The page's answer to call `id`. `value` is already converted.
  void answer(int id, bool ok, const QVariant &value);
  // The page sent something on its own: it is alive.
  void pageHeard();

  // Drops the callbacks of every pending call tied to `context` (an owner
  // about to go, whose callbacks must not run while it is half destroyed).
  void forgetContext(QObject *context);

  bool isResponsive() const { return m_life->state() != PageState::Unresponsive; }
  // Calls queued or sent and not yet answered.
  int pendingCount() const { return int(m_queue.size() + m_sent.size()); }
  // Calls sent to the page since the channel was made (for benchmarks).
  qint64 sentCount() const { return m_sentCount; }
  // Milliseconds since the page last sent anything (an answer, its changes);
  // since the channel was made when it never has.
  qint64 msSinceHeard() const { return m_clock.elapsed() - m_lastHeard; }

  // Deadlines per kind, in milliseconds (tests shorten them). A job has none.
  static void setTimeout(Kind kind, int ms);
  static int timeout(Kind kind);
  static void setHoldTimeout(int ms);
  static int holdTimeout();

signals:
  // A call was made while there is no page or it is put away: the owner
  // may make the page now (or bring it back), else the call fails.
  void pageNeeded();

private:
  struct Call
  {
    int id = 0;
    QString name;
    QVariantList args;
    Kind kind = Kind::Command;
    bool setup = false;
    bool hasContext = false;
    QPointer<QObject> context;
    Callback callback;
    qint64 deadline = 0;     // on m_clock, once it is the oldest call sent
    qint64 holdDeadline = 0; // on m_clock, while it waits to be sent
    Failure failure = Failure::None; // for a call failed at once
  };

  int enqueue(Call call);
  void pump();
  void finish(Call call, Result result);
  void failLater(Call call, Failure failure);
  void drainFailing();
  void failCalls(QList<Call> calls, Failure failure);
  void onStateChanged(PageState from, PageState to);
  void armTimer();
  void onTimer();

  Sender m_send;
  PageLife *m_life;
  QList<Call> m_queue;   // waiting to be sent, in order
  QList<Call> m_sent;    // sent, waiting for an answer, in order
  QList<Call> m_failing; // failed at once, their callbacks due on the next turn
  QTimer *m_timer = nullptr;
  QElapsedTimer m_clock;
  qint64 m_lastHeard = 0;
  int m_nextId = 1;
  qint64 m_sentCount = 0;
  bool m_yielding = false; // a bulky call went out this turn; the rest wait for the next
  bool m_drainScheduled = false;
};

Q_DECLARE_METATYPE(CEditorCallChannel::TextSlice)
