#pragma once
// CEditorCallChannel: every call the host makes to one editor page, in one
// ordered queue. Knows nothing of the web engine: calls leave through a send
// function and answers come back through answer(), so it can be driven by a
// stub page in tests.
//
// Order. Calls are sent in the order they were made. Setup calls (the load
// and recovery sequences) go out as soon as the page is ready; ordinary calls
// wait until the page shows its document (setLoaded(true)). Before the page
// has shown its document once, ordinary calls fail at once, as commands to a
// page that has not loaded do nothing; once it has, calls made while it is
// restored wait for the restored page. A page made on demand (setPageWanted)
// is waited for the same way from the moment it is asked for, and so is a
// page put away (setPageAway), which the owner brings back when a call comes.
//
// Time-outs. Every call has a time-out chosen by its kind: short for state
// queries, longer for commands, long for whole-text transfers and
// replace-all. The page runs calls in order, so a call's clock starts when
// the calls before it have been answered. A call that misses its time-out
// fails together with every call sent after it, and the page counts as
// unresponsive: further calls fail at once (Failure::Unresponsive) until the
// page is heard from again (any answer, even a late one, or pageHeard()).
// A call waiting for a page that is being restored gives up after
// holdTimeout() with Failure::NotLoaded.
//
// Callbacks run on the user-interface thread from the top of an answer or a
// timer, never inside post(). Each is tied to a context object: when the
// context is gone the callback is skipped. A callback without a context
// always runs. Destroying the channel fails every call still pending
// (Failure::Destroyed), running their callbacks.
//
// Owned by its CCodeEditor; user-interface thread only.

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
  enum class Kind { Query, Command, Transfer };
  enum class Failure { None, ScriptError, TimedOut, Unresponsive, NotLoaded, PageLost, Destroyed };

  struct Result
  {
    Failure failure = Failure::None;
    QVariant value; // the function's return value (string, bool, int, double) when it ran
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

  explicit CEditorCallChannel(Sender send, QObject *parent = nullptr);
  ~CEditorCallChannel() override;

  // Queues a call of the page function `name`. Returns its id (0 when it
  // failed at once; the callback then still runs, later).
  int post(const QString &name, const QVariantList &args, Kind kind, QObject *context = nullptr,
           Callback callback = {});
  // A setup call: sent as soon as the page is ready, before ordinary calls.
  int postSetup(const QString &name, const QVariantList &args, Kind kind, QObject *context = nullptr,
                Callback callback = {});

  // The page's answer to call `id`. `value` is already converted.
  void answer(int id, bool ok, const QVariant &value);
  // The page sent something on its own: it is alive.
  void pageHeard();

  // The page can take calls (its script bridge is up).
  void setPageReady(bool ready);
  // The page shows its document: ordinary calls may go.
  void setLoaded(bool loaded);
  // A page is on its way for this channel: calls made before it is ready
  // wait for it instead of failing.
  void setPageWanted();
  bool isPageWanted() const { return m_pageWanted; }
  // The page was put away with nothing pending: it is neither ready nor
  // loaded, and the next ordinary call asks for it again (pageNeeded) and
  // waits for it. A ready page ends this.
  void setPageAway();
  // Drops the callbacks of every pending call tied to `context` (an owner
  // about to go, whose callbacks must not run while it is half destroyed).
  void forgetContext(QObject *context);
  // The page is gone (render process died, navigation, teardown): every
  // pending call fails with `reason`; the page is neither ready nor loaded.
  void rejectAll(Failure reason);

  bool isResponsive() const { return m_responsive; }
  bool isLoaded() const { return m_loaded; }
  // Calls queued or sent and not yet answered.
  int pendingCount() const { return int(m_queue.size() + m_sent.size()); }
  // Calls sent to the page since the channel was made (for benchmarks).
  qint64 sentCount() const { return m_sentCount; }

  // Deadlines per kind, in milliseconds (tests shorten them).
  static void setTimeout(Kind kind, int ms);
  static int timeout(Kind kind);
  static void setHoldTimeout(int ms);
  static int holdTimeout();

signals:
  void responsivenessChanged(bool responsive);
  // A call was made while no page is ready, loaded once or wanted, or while
  // the page is put away: the owner may make the page now (setPageWanted, or
  // bring the page back), or the call fails (not a page put away's).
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
  };

  int enqueue(Call call);
  void pump();
  void finish(Call call, Result result);
  void failLater(Call call, Failure failure);
  void armTimer();
  void onTimer();
  void setResponsive(bool responsive);

  Sender m_send;
  QList<Call> m_queue; // waiting to be sent, in order
  QList<Call> m_sent;  // sent, waiting for an answer, in order
  QTimer *m_timer = nullptr;
  QElapsedTimer m_clock;
  int m_nextId = 1;
  qint64 m_sentCount = 0;
  bool m_pageReady = false;
  bool m_yielding = false; // a bulky call went out this turn; the rest wait for the next
  bool m_loaded = false;
  bool m_everLoaded = false;
  bool m_pageWanted = false;
  bool m_pageAway = false;
  bool m_responsive = true;
};

Q_DECLARE_METATYPE(CEditorCallChannel::TextSlice)
