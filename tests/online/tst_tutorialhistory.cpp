// The tutorials window's history on its own: newest first, the position of
// the page shown, Back and Forward at the ends, an equal page not added
// twice (title and address, case-sensitive), at most ten entries.
#include "common/testenv.h"
#include "online/tutorialhistory.h"

namespace {

// Reduces the entries to their addresses in stored order, newest first, so that a test can compare
// the whole list at once.
QStringList urls(const CTutorialHistory &history)
{
  QStringList list;
  for (const CHistoryObj &entry : history.entries())
    list.append(entry.url);
  return list;
}

} // namespace

// A test builds its own history and shares nothing with the others, so there is no init() or
// cleanup(). The addresses are plain text here and nothing is loaded.
class TestTutorialHistory : public QObject
{
  Q_OBJECT

private slots:
  void empty_hasNowhereToGo();
  void backAndForward_walkTheEntries();
  void equalPage_addsNothingAndKeepsPosition_data();
  void equalPage_addsNothingAndKeepsPosition();
  void newPageAfterBack_becomesNewestAndCurrent();
  void eleventhPage_dropsTheOldest();
};

void TestTutorialHistory::empty_hasNowhereToGo()
{
  CTutorialHistory history;
  QVERIFY(!history.canGoBack());
  QVERIFY(!history.canGoForward());
  // An empty optional is the answer when there is no entry to step to.
  QVERIFY(!history.back());
  QVERIFY(!history.forward());
  // Position 0 is also the value without entries, so it does not prove that there is a current
  // page.
  QCOMPARE(history.position(), 0);
}

void TestTutorialHistory::backAndForward_walkTheEntries()
{
  CTutorialHistory history;
  QVERIFY(history.add(QStringLiteral("A"), QStringLiteral("http://h/a")));
  QVERIFY(!history.canGoBack()); // one page: nowhere to go
  QVERIFY(history.add(QStringLiteral("B"), QStringLiteral("http://h/b")));
  QVERIFY(history.add(QStringLiteral("C"), QStringLiteral("http://h/c")));
  QCOMPARE(urls(history), (QStringList{"http://h/c", "http://h/b", "http://h/a"}));
  QCOMPARE(history.entries().first().title, QStringLiteral("C"));
  QCOMPARE(history.position(), 0);
  QVERIFY(history.canGoBack());
  QVERIFY(!history.canGoForward());

  // A step moves the position and returns the address to load: from 0 to 1 for /b, then to 2 for
  // /a.
  QCOMPARE(history.back(), std::optional<QString>(QStringLiteral("http://h/b")));
  QCOMPARE(history.back(), std::optional<QString>(QStringLiteral("http://h/a")));
  QCOMPARE(history.position(), 2);
  QVERIFY(!history.back()); // the oldest: stays
  // A refused step must leave the position alone. Had it gone on to 3, the next forward() would
  // give /a instead of /b.
  QCOMPARE(history.position(), 2);
  QCOMPARE(history.forward(), std::optional<QString>(QStringLiteral("http://h/b")));
  QCOMPARE(history.forward(), std::optional<QString>(QStringLiteral("http://h/c")));
  QVERIFY(!history.forward());
  QCOMPARE(history.position(), 0);
  // The ids count the entries there were when each was made.
  QCOMPARE(history.entries().at(0).id, 4098);
  QCOMPARE(history.entries().at(2).id, 4096);
}

void TestTutorialHistory::equalPage_addsNothingAndKeepsPosition_data()
{
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("url");
  QTest::addColumn<bool>("added");
  // The rows are compared with A, the oldest of three entries, so a check against the newest or
  // current entry alone would miss the duplicate.
  QTest::newRow("same title and address") << "A" << "http://h/a" << false;
  QTest::newRow("other title") << "A2" << "http://h/a" << true;
  QTest::newRow("title in other case") << "a" << "http://h/a" << true;
  QTest::newRow("address in other case") << "A" << "http://h/A" << true;
}

void TestTutorialHistory::equalPage_addsNothingAndKeepsPosition()
{
  QFETCH(QString, title);
  QFETCH(QString, url);
  QFETCH(bool, added);
  CTutorialHistory history;
  history.add(QStringLiteral("A"), QStringLiteral("http://h/a"));
  history.add(QStringLiteral("B"), QStringLiteral("http://h/b"));
  history.add(QStringLiteral("C"), QStringLiteral("http://h/c"));
  // Moves to B at position 1. From position 0 a position that was kept could not be told from one
  // that was reset.
  QVERIFY(history.back());
  QCOMPARE(history.add(title, url), added);
  // A refused page leaves three entries and position 1; an added one makes four and moves the
  // position to 0.
  QCOMPARE(history.entries().size(), added ? 4 : 3);
  QCOMPARE(history.position(), added ? 0 : 1);
}

void TestTutorialHistory::newPageAfterBack_becomesNewestAndCurrent()
{
  CTutorialHistory history;
  history.add(QStringLiteral("A"), QStringLiteral("http://h/a"));
  history.add(QStringLiteral("B"), QStringLiteral("http://h/b"));
  // Now A is current at position 1, with B newer than it.
  QVERIFY(history.back());
  QVERIFY(history.add(QStringLiteral("D"), QStringLiteral("http://h/d")));
  // Nothing is cut after a Back: the new page goes on top of all.
  QCOMPARE(urls(history), (QStringList{"http://h/d", "http://h/b", "http://h/a"}));
  // Adding moves the position from 1 to the new entry, so the pages newer than A are now reached
  // by back().
  QCOMPARE(history.position(), 0);
  QVERIFY(!history.canGoForward());
}

void TestTutorialHistory::eleventhPage_dropsTheOldest()
{
  CTutorialHistory history;
  // add() gives true for the eleventh page as well: a full history makes room and does not refuse.
  for (int i = 1; i <= 11; ++i)
    QVERIFY(history.add(QStringLiteral("P%1").arg(i), QStringLiteral("http://h/%1").arg(i)));
  QCOMPARE(history.entries().size(), CTutorialHistory::MaxEntries);
  QCOMPARE(history.entries().first().url, QStringLiteral("http://h/11"));
  // With ten kept of eleven, only the first page is gone.
  QCOMPARE(history.entries().last().url, QStringLiteral("http://h/2"));
  // Made when nine entries were left after the oldest went.
  QCOMPARE(history.entries().first().id, 4096 + 9);
}

ZARNIK_TEST_MAIN(TestTutorialHistory)
#include "tst_tutorialhistory.moc"
