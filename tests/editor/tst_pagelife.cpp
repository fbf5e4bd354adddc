// ctest-labels: core
// The page's life: every change the chart has is made, every other one is
// refused and leaves the state as it was; the facts drawn from a state.
#include "common/testenv.h"

#include "editor/pagelife.h"

#include <QSet>
#include <QSignalSpy>

namespace {

using S = PageState;

// The spelling comes from pageStateName, and the chart's strings must match it exactly: a
// misspelled entry is never found, so its change would be expected to be refused.
QString name(S s)
{
  return QString::fromLatin1(pageStateName(s));
}

// The chart, written out again by hand: "from>to".
const QSet<QString> &allowedChanges()
{
  // Built once, on the first call, then shared by every row's lookup.
  static const QSet<QString> allowed = [] {
    QSet<QString> set{
      "NoPage>Loading",      "Loading>Starting",  "Loading>Loading",      "Loading>Failed",
      "Starting>Shown",      "Starting>Unresponsive", "Starting>Loading", "Starting>Failed",
      "Shown>Unresponsive",  "Unresponsive>Shown",  "Shown>Lost",         "Unresponsive>Lost",
      "Lost>Restoring",      "Lost>Lost",           "Lost>Gone",          "Restoring>Shown",
      "Restoring>Unresponsive", "Restoring>Lost",   "Restoring>Gone",     "Shown>PutAway",
      "PutAway>Waking",      "Waking>Returning",    "Waking>Waking",      "Waking>Gone",
      "Returning>Shown",     "Returning>Unresponsive", "Returning>Waking", "Returning>Gone",
    };
    // Closing is allowed from each state but Closed itself, so nothing leads out of Closed, not
    // even Closed>Closed. For Failed and Gone this is the only way out.
    for (int from = 0; from < kPageStateCount; ++from)
      if (S(from) != S::Closed)
        set.insert(name(S(from)) + QStringLiteral(">Closed"));
    return set;
  }();
  return allowed;
}

} // namespace

class TestPageLife : public QObject
{
  Q_OBJECT

private slots:
  void everyChange_allowedExactlyAsCharted_data()
  {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("allowed");
    // Every ordered pair gets a row, a state with itself included: Loading>Loading is expected to
    // pass, Shown>Shown to be refused. The casts need the states numbered from 0 without gaps.
    for (int from = 0; from < kPageStateCount; ++from)
      for (int to = 0; to < kPageStateCount; ++to) {
        const QString change = name(S(from)) + QLatin1Char('>') + name(S(to));
        QTest::newRow(qPrintable(change)) << from << to << allowedChanges().contains(change);
      }
  }
  void everyChange_allowedExactlyAsCharted()
  {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, allowed);
    // The life starts right in the state under test, with no path walked to it, and the spy comes
    // after, so it counts only what moveTo emits.
    PageLife life{S(from)};
    QSignalSpy changed(&life, &PageLife::changed);
    // This has to stand before moveTo. It also demands the warning: Qt Test fails a row whose
    // expected message never comes.
    if (!allowed)
      QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused")));
    QCOMPARE(pageTransitionAllowed(S(from), S(to)), allowed);
    QCOMPARE(life.moveTo(S(to), "test"), allowed);
    QCOMPARE(life.state(), allowed ? S(to) : S(from));
    // An allowed change to the same state, such as Lost>Lost, still signals once.
    QCOMPARE(changed.count(), allowed ? 1 : 0);
  }

  // Every state can be reached from a new editor, and every state but the
  // last can end in Closed.
  void everyState_reachableFromNoPage()
  {
    QSet<int> reached{int(S::NoPage)};
    QList<int> frontier{int(S::NoPage)};
    while (!frontier.isEmpty()) {
      const int from = frontier.takeFirst();
      // A breadth-first walk. A state is marked as it is queued, so each is expanded once and
      // loops such as Shown>Unresponsive>Shown come to an end.
      for (int to = 0; to < kPageStateCount; ++to)
        if (pageTransitionAllowed(S(from), S(to)) && !reached.contains(to)) {
          reached.insert(to);
          frontier.append(to);
        }
    }
    QCOMPARE(reached.size(), kPageStateCount);
  }

  void facts_followTheState_data()
  {
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("shows");
    QTest::addColumn<bool>("bridgeUp");
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("away");
    const auto row = [](S s, bool shows, bool bridge, bool known, bool away) {
      QTest::newRow(pageStateName(s)) << int(s) << shows << bridge << known << away;
    };
    // Loading and Starting, Lost and Restoring, Waking and Returning: the second of each pair
    // differs from the first only in having the bridge up.
    row(S::NoPage, false, false, true, false);
    row(S::Loading, false, false, true, false);
    row(S::Starting, false, true, true, false);
    row(S::Shown, true, true, true, false);
    row(S::Unresponsive, true, true, false, false);
    row(S::Lost, false, false, false, false);
    row(S::Restoring, false, true, false, false);
    row(S::PutAway, false, false, true, true);
    row(S::Waking, false, false, true, true);
    row(S::Returning, false, true, true, true);
    row(S::Failed, false, false, true, false);
    row(S::Gone, false, false, false, false);
  }
  void facts_followTheState()
  {
    QFETCH(int, state);
    QFETCH(bool, shows);
    QFETCH(bool, bridgeUp);
    QFETCH(bool, known);
    QFETCH(bool, away);
    QCOMPARE(PageFacts::showsDocument(S(state)), shows);
    QCOMPARE(PageFacts::bridgeUp(S(state)), bridgeUp);
    QCOMPARE(PageFacts::stateKnown(S(state)), known);
    QCOMPARE(PageFacts::away(S(state)), away);
  }
};

ZARNIK_TEST_MAIN(TestPageLife)
#include "tst_pagelife.moc"
