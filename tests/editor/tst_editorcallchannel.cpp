// The ordered call queue of an editor page against a stub page: order, setup
// calls first, time-outs and unresponsiveness, jobs on a busy page, pages
// lost and restored or put away and brought back, receivers gone, the
// channel destroyed.
#include "common/testenv.h"

#include "editor/editorcallchannel.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

namespace {

using Kind = CEditorCallChannel::Kind;
using Failure = CEditorCallChannel::Failure;
using Result = CEditorCallChannel::Result;

// A page that records what reaches it; the test answers for it.
struct StubPage
{
  struct Sent
  {
    int id;
    QString name;
    QVariantList args;
  };
  QList<Sent> sent;
  QStringList names() const
  {
    QStringList out;
    for (const Sent &s : sent)
      out.append(s.name);
    return out;
  }
};

struct Recorder
{
  QStringList events;
  CEditorCallChannel::Callback note(const QString &name)
  {
    return [this, name](const Result &r) {
      static const char *const failures[] = {"ok", "script error", "timed out", "unresponsive",
                                             "not loaded", "page lost", "destroyed"};
      events.append(name + QLatin1Char(' ') + QString::fromLatin1(failures[int(r.failure)])
                    + (r.ok() && r.value.isValid() ? QLatin1Char('=') + r.value.toString() : QString()));
    };
  }
};

} // namespace

class TestEditorCallChannel : public QObject
{
  Q_OBJECT

private slots:
  void init()
  {
    CEditorCallChannel::setTimeout(Kind::Query, 100);
    CEditorCallChannel::setTimeout(Kind::Command, 200);
    CEditorCallChannel::setTimeout(Kind::Transfer, 2000);
    CEditorCallChannel::setHoldTimeout(60000);
    m_page = std::make_unique<StubPage>();
    m_life = std::make_unique<PageLife>();
    m_channel = std::make_unique<CEditorCallChannel>(
      [this](int id, const QString &name, const QVariantList &args) { m_page->sent.append({id, name, args}); },
      m_life.get());
  }
  void cleanup()
  {
    m_channel.reset();
    m_life.reset();
    CEditorCallChannel::setTimeout(Kind::Query, 2000);
    CEditorCallChannel::setTimeout(Kind::Command, 3000);
    CEditorCallChannel::setTimeout(Kind::Transfer, 30000);
  }

  // Without a page, a call asks for one; none coming, it fails, never
  // inside post(). Setup calls wait for the page's bridge.
  void noPage_callAsksForIt_failsWithoutOne()
  {
    Recorder r;
    int asked = 0;
    connect(m_channel.get(), &CEditorCallChannel::pageNeeded, this, [&] { ++asked; });
    m_channel->post(QStringLiteral("a"), {}, Kind::Command, nullptr, r.note(QStringLiteral("a")));
    QCOMPARE(asked, 1);
    QCOMPARE(r.events, QStringList());
    QTRY_COMPARE(r.events, QStringList{QStringLiteral("a not loaded")});
    move(PageState::Loading);
    m_channel->postSetup(QStringLiteral("boot"), {}, Kind::Query);
    QCOMPARE(m_page->names(), QStringList());
    move(PageState::Starting);
    QCOMPARE(m_page->names(), QStringList{QStringLiteral("boot")});
  }

  // Calls made while a page comes wait for it, also across a page lost
  // meanwhile; the first call of a page on demand asks for it once.
  void pageComing_callsWaitForIt()
  {
    Recorder r;
    int asked = 0;
    connect(m_channel.get(), &CEditorCallChannel::pageNeeded, this, [&] {
      ++asked;
      move(PageState::Loading);
    });
    m_channel->post(QStringLiteral("one"), {}, Kind::Command, nullptr, r.note(QStringLiteral("one")));
    m_channel->post(QStringLiteral("two"), {}, Kind::Command, nullptr, r.note(QStringLiteral("two")));
    QCOMPARE(asked, 1);
    move(PageState::Starting);
    m_channel->postSetup(QStringLiteral("lost with it"), {}, Kind::Query, nullptr, r.note(QStringLiteral("setup")));
    move(PageState::Loading); // its process died while it loaded
    QCOMPARE(r.events, QStringList{QStringLiteral("setup page lost")});
    move(PageState::Starting);
    m_channel->postSetup(QStringLiteral("boot"), {}, Kind::Query);
    move(PageState::Shown);
    QCOMPARE(m_page->names(), (QStringList{QStringLiteral("lost with it"), QStringLiteral("boot"), QStringLiteral("one"),
                                           QStringLiteral("two")}));
    for (const auto &s : m_page->sent)
      m_channel->answer(s.id, true, s.name);
    QCOMPARE(r.events, (QStringList{QStringLiteral("setup page lost"), QStringLiteral("one ok=one"),
                                    QStringLiteral("two ok=two")}));
    QCOMPARE(asked, 1);
  }

  // A page busy setting itself up is no unresponsive page: setup calls
  // wait as long as a transfer, ordinary ones fail at their own deadline.
  void setupCalls_getTheLongDeadline()
  {
    CEditorCallChannel::setTimeout(Kind::Transfer, 30000);
    Recorder r;
    move(PageState::Loading);
    move(PageState::Starting);
    m_channel->postSetup(QStringLiteral("mode"), {}, Kind::Query, nullptr, r.note(QStringLiteral("mode")));
    QTest::qWait(400); // four query deadlines
    QCOMPARE(r.events, QStringList());
    m_channel->answer(m_page->sent.first().id, true, QStringLiteral("text"));
    QCOMPARE(r.events, QStringList{QStringLiteral("mode ok=text")});

    move(PageState::Shown);
    m_channel->post(QStringLiteral("ask"), {}, Kind::Query, nullptr, r.note(QStringLiteral("ask")));
    QTRY_COMPARE(r.events.size(), 2);
    QCOMPARE(r.events.last(), QStringLiteral("ask timed out"));
    QCOMPARE(m_life->state(), PageState::Unresponsive);
  }

  // A bulky call is the last one sent in its turn of the event loop, so the
  // window answers between the pieces of a long text; the order holds, and
  // a slice of a text is cut only as it goes.
  void bulkyCalls_oneATurn_inOrder_slicesCutAsSent()
  {
    shown();
    const QString whole = QString(300 * 1024, QLatin1Char('x')) + QString(300 * 1024, QLatin1Char('y'));
    const qsizetype half = whole.size() / 2;
    m_channel->post(QStringLiteral("p0"), {QVariant::fromValue(CEditorCallChannel::TextSlice{whole, 0, half})},
                    Kind::Transfer);
    m_channel->post(QStringLiteral("p1"), {1, QVariant::fromValue(CEditorCallChannel::TextSlice{whole, half, half})},
                    Kind::Transfer);
    m_channel->post(QStringLiteral("small"), {QStringLiteral("z")}, Kind::Command);
    QCOMPARE(m_page->names(), QStringList{QStringLiteral("p0")});
    QTRY_COMPARE(m_page->names(), (QStringList{QStringLiteral("p0"), QStringLiteral("p1"), QStringLiteral("small")}));
    QCOMPARE(m_page->sent.at(0).args, QVariantList{whole.left(half)});
    QCOMPARE(m_page->sent.at(1).args, (QVariantList{1, whole.mid(half)}));
  }

  // Calls made while the page sets itself up wait behind the setup, in order.
  void setupFirst_thenCommandsInOrder()
  {
    Recorder r;
    move(PageState::Loading);
    move(PageState::Starting);
    m_channel->postSetup(QStringLiteral("boot"), {}, Kind::Query);
    m_channel->post(QStringLiteral("one"), {}, Kind::Command);
    m_channel->postSetup(QStringLiteral("text"), {}, Kind::Transfer);
    m_channel->post(QStringLiteral("two"), {}, Kind::Command, nullptr, r.note(QStringLiteral("two")));
    QCOMPARE(m_page->names(), (QStringList{QStringLiteral("boot"), QStringLiteral("text")}));
    move(PageState::Shown);
    QCOMPARE(m_page->names(), (QStringList{QStringLiteral("boot"), QStringLiteral("text"), QStringLiteral("one"),
                                           QStringLiteral("two")}));
    for (const auto &s : m_page->sent)
      m_channel->answer(s.id, true, s.name);
    QCOMPARE(r.events, QStringList{QStringLiteral("two ok=two")});
    QCOMPARE(m_channel->pendingCount(), 0);
  }

  // Only the call at the front is timed: a long queue of quick calls behind
  // a slow transfer does not time out while the transfer runs.
  void timeout_startsWhenCallReachesFront()
  {
    shown();
    Recorder r;
    m_channel->post(QStringLiteral("big"), {}, Kind::Transfer, nullptr, r.note(QStringLiteral("big")));
    m_channel->post(QStringLiteral("q"), {}, Kind::Query, nullptr, r.note(QStringLiteral("q")));
    QTest::qWait(300); // longer than the query's own time-out, shorter than the transfer's
    QCOMPARE(r.events, QStringList());
    m_channel->answer(m_page->sent.at(0).id, true, QStringLiteral("done"));
    QCOMPARE(r.events, QStringList{QStringLiteral("big ok=done")});
    m_channel->answer(m_page->sent.at(1).id, true, 1);
    QCOMPARE(r.events.last(), QStringLiteral("q ok=1"));
    QVERIFY(m_channel->isResponsive());
  }

  void timeout_failsQueueBehindIt_unresponsiveUntilHeard()
  {
    shown();
    Recorder r;
    QSignalSpy changes(m_life.get(), &PageLife::changed);
    m_channel->post(QStringLiteral("hang"), {}, Kind::Command, nullptr, r.note(QStringLiteral("hang")));
    m_channel->post(QStringLiteral("after"), {}, Kind::Query, nullptr, r.note(QStringLiteral("after")));
    QElapsedTimer timer;
    timer.start();
    QTRY_COMPARE(r.events, (QStringList{QStringLiteral("hang timed out"), QStringLiteral("after timed out")}));
    QVERIFY(timer.elapsed() >= 150 && timer.elapsed() < 2000);
    QVERIFY(!m_channel->isResponsive());
    QCOMPARE(m_life->state(), PageState::Unresponsive);
    QCOMPARE(changes.count(), 1);

    // Nothing is sent while it does not answer.
    m_channel->post(QStringLiteral("refused"), {}, Kind::Query, nullptr, r.note(QStringLiteral("refused")));
    QTRY_COMPARE(r.events.last(), QStringLiteral("refused unresponsive"));
    QCOMPARE(m_page->sent.size(), 2);

    // A late answer is dropped but shows the page is back.
    m_channel->answer(m_page->sent.at(0).id, true, QStringLiteral("late"));
    QCOMPARE(m_life->state(), PageState::Shown);
    QCOMPARE(changes.count(), 2);
    QCOMPARE(r.events.size(), 3);
    m_channel->post(QStringLiteral("again"), {}, Kind::Query, nullptr, r.note(QStringLiteral("again")));
    m_channel->answer(m_page->sent.last().id, true, 2);
    QCOMPARE(r.events.last(), QStringLiteral("again ok=2"));
  }

  // A job the user waits on has no deadline: it outlasts a busy page, goes
  // to an unresponsive one, and survives a command timing out before it.
  void jobs_waitOnBusyPage_evenUnresponsive()
  {
    shown();
    Recorder r;
    m_channel->post(QStringLiteral("stuck"), {}, Kind::Command, nullptr, r.note(QStringLiteral("stuck")));
    m_channel->post(QStringLiteral("save"), {}, Kind::Job, nullptr, r.note(QStringLiteral("save")));
    QTRY_COMPARE(r.events, QStringList{QStringLiteral("stuck timed out")});
    QCOMPARE(m_life->state(), PageState::Unresponsive);
    m_channel->post(QStringLiteral("find"), {}, Kind::Job, nullptr, r.note(QStringLiteral("find")));
    QTest::qWait(500); // more than every deadline but the transfer's
    QCOMPARE(r.events, QStringList{QStringLiteral("stuck timed out")});
    QCOMPARE(m_page->names(), (QStringList{QStringLiteral("stuck"), QStringLiteral("save"), QStringLiteral("find")}));
    QVERIFY(m_channel->msSinceHeard() >= 500);
    m_channel->answer(m_page->sent.at(1).id, true, QStringLiteral("text"));
    QVERIFY(m_channel->msSinceHeard() < 100);
    m_channel->answer(m_page->sent.at(2).id, true, 3);
    QCOMPARE(r.events, (QStringList{QStringLiteral("stuck timed out"), QStringLiteral("save ok=text"),
                                    QStringLiteral("find ok=3")}));
    QCOMPARE(m_life->state(), PageState::Shown);
  }

  // The page lost after it had shown its document: what was sent fails,
  // commands not sent yet (or made meanwhile) go to the restored page.
  void pageLost_sentFail_heldCommandsGoToRestoredPage()
  {
    shown();
    Recorder r;
    m_channel->post(QStringLiteral("sent"), {}, Kind::Command, nullptr, r.note(QStringLiteral("sent")));
    move(PageState::Lost);
    QCOMPARE(r.events, QStringList{QStringLiteral("sent page lost")});
    m_channel->post(QStringLiteral("meanwhile"), {}, Kind::Command, nullptr, r.note(QStringLiteral("meanwhile")));
    move(PageState::Restoring);
    m_channel->postSetup(QStringLiteral("restore"), {}, Kind::Transfer);
    move(PageState::Shown);
    QCOMPARE(m_page->names(), (QStringList{QStringLiteral("sent"), QStringLiteral("restore"),
                                           QStringLiteral("meanwhile")}));
    m_channel->answer(m_page->sent.last().id, true, QStringLiteral("x"));
    QCOMPARE(r.events.last(), QStringLiteral("meanwhile ok=x"));
  }

  // A page put away: each call asks for it back until it is on its way,
  // and all of them wait for it; setup calls alone do not ask.
  void pageAway_callsAskForIt_andWait()
  {
    shown();
    move(PageState::PutAway);
    int asked = 0;
    connect(m_channel.get(), &CEditorCallChannel::pageNeeded, this, [&] { ++asked; });
    Recorder r;
    m_channel->post(QStringLiteral("one"), {}, Kind::Command, nullptr, r.note(QStringLiteral("one")));
    m_channel->post(QStringLiteral("two"), {}, Kind::Query, nullptr, r.note(QStringLiteral("two")));
    QCOMPARE(asked, 2);
    move(PageState::Waking);
    m_channel->post(QStringLiteral("three"), {}, Kind::Query, nullptr, r.note(QStringLiteral("three")));
    QCOMPARE(asked, 2);
    move(PageState::Returning);
    m_channel->postSetup(QStringLiteral("restore"), {}, Kind::Transfer);
    QCOMPARE(asked, 2);
    move(PageState::Shown);
    QCOMPARE(m_page->names(), (QStringList{QStringLiteral("restore"), QStringLiteral("one"), QStringLiteral("two"),
                                           QStringLiteral("three")}));
    for (const auto &s : m_page->sent)
      m_channel->answer(s.id, true, s.name);
    QCOMPARE(r.events, (QStringList{QStringLiteral("one ok=one"), QStringLiteral("two ok=two"),
                                    QStringLiteral("three ok=three")}));
  }

  void pageNeverRestored_heldCallsGiveUp()
  {
    shown();
    CEditorCallChannel::setHoldTimeout(150);
    move(PageState::Lost);
    Recorder r;
    m_channel->post(QStringLiteral("held"), {}, Kind::Command, nullptr, r.note(QStringLiteral("held")));
    QTRY_COMPARE(r.events, QStringList{QStringLiteral("held not loaded")});
  }

  // A page that will not come fails every call, waiting or new.
  void pageFailedOrGone_failsEveryCall_data()
  {
    QTest::addColumn<QList<PageState>>("path");
    QTest::addColumn<QString>("failure");
    QTest::newRow("failed at load") << QList<PageState>{PageState::Loading, PageState::Failed} << "not loaded";
    QTest::newRow("gone after loss") << QList<PageState>{PageState::Loading, PageState::Starting, PageState::Shown,
                                                         PageState::Lost, PageState::Gone}
                                     << "page lost";
  }
  void pageFailedOrGone_failsEveryCall()
  {
    QFETCH(QList<PageState>, path);
    QFETCH(QString, failure);
    Recorder r;
    for (qsizetype i = 0; i + 1 < path.size(); ++i)
      move(path.at(i));
    m_channel->post(QStringLiteral("waiting"), {}, Kind::Command, nullptr, r.note(QStringLiteral("waiting")));
    move(path.last());
    m_channel->post(QStringLiteral("new"), {}, Kind::Job, nullptr, r.note(QStringLiteral("new")));
    QTRY_COMPARE(r.events, (QStringList{QStringLiteral("waiting ") + failure, QStringLiteral("new ") + failure}));
  }

  void goneReceiver_isNotCalled_destroyedChannelTellsWaiters()
  {
    shown();
    Recorder r;
    auto receiver = std::make_unique<QObject>();
    m_channel->post(QStringLiteral("tied"), {}, Kind::Command, receiver.get(), r.note(QStringLiteral("tied")));
    m_channel->post(QStringLiteral("free"), {}, Kind::Command, nullptr, r.note(QStringLiteral("free")));
    receiver.reset();
    m_channel->answer(m_page->sent.at(0).id, true, 1);
    QCOMPARE(r.events, QStringList());
    m_channel.reset();
    QCOMPARE(r.events, QStringList{QStringLiteral("free destroyed")});
  }

  // A call failed at once has its callback due on the next turn of the
  // loop: the channel destroyed before that turn still runs it.
  void failedAtOnce_channelDestroyedFirst_callbackRunsDestroyed()
  {
    shown();
    Recorder r;
    m_channel->post(QStringLiteral("hang"), {}, Kind::Command);
    QTRY_COMPARE(m_life->state(), PageState::Unresponsive);
    m_channel->post(QStringLiteral("refused"), {}, Kind::Query, nullptr, r.note(QStringLiteral("refused")));
    m_channel.reset();
    QCOMPARE(r.events, QStringList{QStringLiteral("refused destroyed")});
  }

  void scriptError_isAFailureNotAValue()
  {
    shown();
    Recorder r;
    m_channel->post(QStringLiteral("throws"), {}, Kind::Query, nullptr, r.note(QStringLiteral("throws")));
    m_channel->answer(m_page->sent.at(0).id, false, 0);
    QCOMPARE(r.events, QStringList{QStringLiteral("throws script error")});
  }

private:
  void move(PageState to) { QVERIFY2(m_life->moveTo(to, "test"), pageStateName(to)); }
  void shown()
  {
    move(PageState::Loading);
    move(PageState::Starting);
    move(PageState::Shown);
  }

  std::unique_ptr<StubPage> m_page;
  std::unique_ptr<PageLife> m_life;
  std::unique_ptr<CEditorCallChannel> m_channel;
};

ZARNIK_TEST_MAIN(TestEditorCallChannel)
#include "tst_editorcallchannel.moc"
