// The ordered call queue of an editor page against a stub page: order, setup
// calls first, time-outs and unresponsiveness, pages lost and restored or
// put away and brought back, receivers gone, the channel destroyed.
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
    m_channel = std::make_unique<CEditorCallChannel>(
      [this](int id, const QString &name, const QVariantList &args) { m_page->sent.append({id, name, args}); });
  }
  void cleanup()
  {
    m_channel.reset();
    CEditorCallChannel::setTimeout(Kind::Query, 2000);
    CEditorCallChannel::setTimeout(Kind::Command, 3000);
    CEditorCallChannel::setTimeout(Kind::Transfer, 30000);
  }

  void beforeFirstLoad_commandsFailAtOnce_setupWaitsForPage()
  {
    Recorder r;
    m_channel->post(QStringLiteral("a"), {}, Kind::Command, nullptr, r.note(QStringLiteral("a")));
    QCOMPARE(r.events, QStringList()); // never inside post()
    QTRY_COMPARE(r.events, QStringList{QStringLiteral("a not loaded")});
    m_channel->postSetup(QStringLiteral("boot"), {}, Kind::Query);
    QCOMPARE(m_page->names(), QStringList());
    m_channel->setPageReady(true);
    QCOMPARE(m_page->names(), QStringList{QStringLiteral("boot")});
  }

  // A page made on demand: the first call asks for it; calls made until it
  // has shown its document wait for it, also across a page lost meanwhile.
  void pageOnDemand_firstCallAsksForIt_callsWaitForIt()
  {
    Recorder r;
    int asked = 0;
    connect(m_channel.get(), &CEditorCallChannel::pageNeeded, this, [&] {
      ++asked;
      m_channel->setPageWanted();
    });
    m_channel->post(QStringLiteral("one"), {}, Kind::Command, nullptr, r.note(QStringLiteral("one")));
    m_channel->post(QStringLiteral("two"), {}, Kind::Command, nullptr, r.note(QStringLiteral("two")));
    QCOMPARE(asked, 1);
    QVERIFY(m_channel->isPageWanted());
    m_channel->setPageReady(true);
    m_channel->rejectAll(Failure::PageLost); // its process died while it loaded
    QTest::qWait(50);
    QCOMPARE(r.events, QStringList());
    m_channel->setPageReady(true);
    m_channel->postSetup(QStringLiteral("boot"), {}, Kind::Query);
    m_channel->setLoaded(true);
    QCOMPARE(m_page->names(), (QStringList{QStringLiteral("boot"), QStringLiteral("one"), QStringLiteral("two")}));
    for (const auto &s : m_page->sent)
      m_channel->answer(s.id, true, s.name);
    QCOMPARE(r.events, (QStringList{QStringLiteral("one ok=one"), QStringLiteral("two ok=two")}));
    QCOMPARE(asked, 1);
  }

  // A page busy setting itself up is no unresponsive page: setup calls
  // wait as long as a transfer, ordinary ones fail at their own deadline.
  void setupCalls_getTheLongDeadline()
  {
    CEditorCallChannel::setTimeout(Kind::Transfer, 30000);
    Recorder r;
    m_channel->setPageReady(true);
    m_channel->postSetup(QStringLiteral("mode"), {}, Kind::Query, nullptr, r.note(QStringLiteral("mode")));
    QTest::qWait(400); // four query deadlines
    QCOMPARE(r.events, QStringList());
    QVERIFY(m_channel->isResponsive());
    m_channel->answer(m_page->sent.first().id, true, QStringLiteral("text"));
    QCOMPARE(r.events, QStringList{QStringLiteral("mode ok=text")});

    m_channel->setLoaded(true);
    m_channel->post(QStringLiteral("ask"), {}, Kind::Query, nullptr, r.note(QStringLiteral("ask")));
    QTRY_COMPARE(r.events.size(), 2);
    QCOMPARE(r.events.last(), QStringLiteral("ask timed out"));
    QVERIFY(!m_channel->isResponsive());
  }

  // A bulky call is the last one sent in its turn of the event loop, so the
  // window answers between the pieces of a long text; the order holds, and
  // a slice of a text is cut only as it goes.
  void bulkyCalls_oneATurn_inOrder_slicesCutAsSent()
  {
    m_channel->setPageReady(true);
    m_channel->setLoaded(true);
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
    m_channel->setPageReady(true);
    m_channel->postSetup(QStringLiteral("boot"), {}, Kind::Query);
    m_channel->post(QStringLiteral("one"), {}, Kind::Command);
    m_channel->postSetup(QStringLiteral("text"), {}, Kind::Transfer);
    m_channel->post(QStringLiteral("two"), {}, Kind::Command, nullptr, r.note(QStringLiteral("two")));
    QCOMPARE(m_page->names(), (QStringList{QStringLiteral("boot"), QStringLiteral("text")}));
    m_channel->setLoaded(true);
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
    loaded();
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
    loaded();
    Recorder r;
    QSignalSpy responsive(m_channel.get(), &CEditorCallChannel::responsivenessChanged);
    m_channel->post(QStringLiteral("hang"), {}, Kind::Command, nullptr, r.note(QStringLiteral("hang")));
    m_channel->post(QStringLiteral("after"), {}, Kind::Query, nullptr, r.note(QStringLiteral("after")));
    QElapsedTimer timer;
    timer.start();
    QTRY_COMPARE(r.events, (QStringList{QStringLiteral("hang timed out"), QStringLiteral("after timed out")}));
    QVERIFY(timer.elapsed() >= 150 && timer.elapsed() < 2000);
    QVERIFY(!m_channel->isResponsive());
    QCOMPARE(responsive.count(), 1);

    // Nothing is sent while it does not answer.
    m_channel->post(QStringLiteral("refused"), {}, Kind::Query, nullptr, r.note(QStringLiteral("refused")));
    QTRY_COMPARE(r.events.last(), QStringLiteral("refused unresponsive"));
    QCOMPARE(m_page->sent.size(), 2);

    // A late answer is dropped but shows the page is back.
    m_channel->answer(m_page->sent.at(0).id, true, QStringLiteral("late"));
    QVERIFY(m_channel->isResponsive());
    QCOMPARE(responsive.count(), 2);
    QCOMPARE(r.events.size(), 3);
    m_channel->post(QStringLiteral("again"), {}, Kind::Query, nullptr, r.note(QStringLiteral("again")));
    m_channel->answer(m_page->sent.last().id, true, 2);
    QCOMPARE(r.events.last(), QStringLiteral("again ok=2"));
  }

  // The page lost after it had shown its document: what was sent fails,
  // commands not sent yet (or made meanwhile) go to the restored page.
  void pageLost_sentFail_heldCommandsGoToRestoredPage()
  {
    loaded();
    Recorder r;
    m_channel->post(QStringLiteral("sent"), {}, Kind::Command, nullptr, r.note(QStringLiteral("sent")));
    m_channel->rejectAll(Failure::PageLost);
    QCOMPARE(r.events, QStringList{QStringLiteral("sent page lost")});
    m_channel->post(QStringLiteral("meanwhile"), {}, Kind::Command, nullptr, r.note(QStringLiteral("meanwhile")));
    m_channel->setPageReady(true);
    m_channel->postSetup(QStringLiteral("restore"), {}, Kind::Transfer);
    m_channel->setLoaded(true);
    QCOMPARE(m_page->names(), (QStringList{QStringLiteral("sent"), QStringLiteral("restore"),
                                           QStringLiteral("meanwhile")}));
    m_channel->answer(m_page->sent.last().id, true, QStringLiteral("x"));
    QCOMPARE(r.events.last(), QStringLiteral("meanwhile ok=x"));
  }

  // A page put away: each call asks for it back until it is ready, and all
  // of them wait for it; setup calls alone do not ask.
  void pageAway_callsAskForIt_andWait()
  {
    loaded();
    m_channel->setPageAway();
    int asked = 0;
    connect(m_channel.get(), &CEditorCallChannel::pageNeeded, this, [&] { ++asked; });
    Recorder r;
    m_channel->post(QStringLiteral("one"), {}, Kind::Command, nullptr, r.note(QStringLiteral("one")));
    m_channel->post(QStringLiteral("two"), {}, Kind::Query, nullptr, r.note(QStringLiteral("two")));
    QCOMPARE(asked, 2);
    m_channel->setPageReady(true);
    m_channel->postSetup(QStringLiteral("restore"), {}, Kind::Transfer);
    QCOMPARE(asked, 2);
    m_channel->setLoaded(true);
    QCOMPARE(m_page->names(),
             (QStringList{QStringLiteral("restore"), QStringLiteral("one"), QStringLiteral("two")}));
    for (const auto &s : m_page->sent)
      m_channel->answer(s.id, true, s.name);
    QCOMPARE(r.events, (QStringList{QStringLiteral("one ok=one"), QStringLiteral("two ok=two")}));
    m_channel->post(QStringLiteral("after"), {}, Kind::Command, nullptr, r.note(QStringLiteral("after")));
    QCOMPARE(asked, 2);
    m_channel->answer(m_page->sent.last().id, true, QStringLiteral("after"));
    QCOMPARE(r.events.last(), QStringLiteral("after ok=after"));
  }

  void pageNeverRestored_heldCallsGiveUp()
  {
    loaded();
    CEditorCallChannel::setHoldTimeout(150);
    m_channel->rejectAll(Failure::PageLost);
    Recorder r;
    m_channel->post(QStringLiteral("held"), {}, Kind::Command, nullptr, r.note(QStringLiteral("held")));
    QTRY_COMPARE(r.events, QStringList{QStringLiteral("held not loaded")});
  }

  void goneReceiver_isNotCalled_destroyedChannelTellsWaiters()
  {
    loaded();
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

  void scriptError_isAFailureNotAValue()
  {
    loaded();
    Recorder r;
    m_channel->post(QStringLiteral("throws"), {}, Kind::Query, nullptr, r.note(QStringLiteral("throws")));
    m_channel->answer(m_page->sent.at(0).id, false, 0);
    QCOMPARE(r.events, QStringList{QStringLiteral("throws script error")});
  }

private:
  void loaded()
  {
    m_channel->setPageReady(true);
    m_channel->setLoaded(true);
  }

  std::unique_ptr<StubPage> m_page;
  std::unique_ptr<CEditorCallChannel> m_channel;
};

ZARNIK_TEST_MAIN(TestEditorCallChannel)
#include "tst_editorcallchannel.moc"
