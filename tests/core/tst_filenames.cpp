// The file browser's name rules: wildcard matching, filter lists and the
// case-insensitive, stable order of listed names.

#include "common/testenv.h"
#include "core/sortstringarray.h"
#include "core/wildcardmatch.h"

#include <QElapsedTimer>
#include <QTest>

// Checks which names a filter lets through and how names are ordered. SplitFilterPatterns turns
// the typed filter into a list of patterns, WildcardMatch holds one pattern against one whole
// name, and MatchesAnyPattern joins the two by asking whether at least one pattern fits. Matching
// heeds case while ordering does not: CompareNoCase treats names that differ only in case as
// equal, and CSortStringArray must leave such names in the order they came.
class TestFileNames : public QObject
{
  Q_OBJECT

private slots:
  void wildcardMatch_data();
  void wildcardMatch();
  void wildcardMatch_manyStarsStayLinear();
  void splitFilterPatterns_data();
  void splitFilterPatterns();
  void matchesAnyPattern();
  void compareNoCase_data();
  void compareNoCase();
  void sort_data();
  void sort();
};

void TestFileNames::wildcardMatch_data()
{
  QTest::addColumn<QString>("pattern");
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("matches");

  QTest::newRow("star dot star, dotted") << "*.*" << "a.txt" << true;
  // The dot is an ordinary character, so "*.*" demands one in the name. It does not mean "all
  // files".
  QTest::newRow("star dot star, no dot") << "*.*" << "Makefile" << false;
  QTest::newRow("star dot star, dot only at start") << "*.*" << ".bashrc" << true;
  QTest::newRow("star dot star, dot at end") << "*.*" << "name." << true;
  QTest::newRow("star, no dot") << "*" << "Makefile" << true;
  QTest::newRow("star, empty name") << "*" << "" << true;
  QTest::newRow("stars only, empty name") << "***" << "" << true;
  QTest::newRow("empty pattern, empty name") << "" << "" << true;
  QTest::newRow("empty pattern, name") << "" << "a" << false;
  QTest::newRow("pattern, empty name") << "a" << "" << false;
  // The star takes "xx" and the question mark "y". In the next row the star takes nothing, and in
  // the one after it the question mark uses up the "c", which leaves none for the end of the
  // pattern.
  QTest::newRow("a*b?c, axxbyc") << "a*b?c" << "axxbyc" << true;
  QTest::newRow("a*b?c, abyc") << "a*b?c" << "abyc" << true;
  QTest::newRow("a*b?c, abc") << "a*b?c" << "abc" << false;
  QTest::newRow("case matters") << "*.cpp" << "MAIN.CPP" << false;
  QTest::newRow("exact suffix") << "*.cpp" << "main.cpp" << true;
  // A pattern has to cover the whole name. Finding ".cpp" somewhere inside is not enough.
  QTest::newRow("suffix must end the name") << "*.cpp" << "main.cpp.bak" << false;
  QTest::newRow("question needs a character") << "a?" << "a" << false;
  QTest::newRow("question takes one") << "a?" << "ab" << true;
  QTest::newRow("question takes only one") << "a?" << "abc" << false;
  QTest::newRow("literal must be whole") << "abc" << "abcd" << false;
  QTest::newRow("star needs later literal") << "*x" << "abc" << false;
  // The first tries fail: from position 0 and from position 1, "aa" is followed by another "a".
  // Only when the star has taken two characters does "aab" fit, so the matcher must not settle on
  // the first partial fit.
  QTest::newRow("star then repeated suffix") << "*aab" << "aaaab" << true;
  QTest::newRow("trailing stars") << "a**" << "a" << true;
  QTest::newRow("star in middle, none absorbed") << "a*b" << "ab" << true;
  QTest::newRow("two stars, later match") << "*a*b" << "xaxxb" << true;
  // The "a" is found only at the end, and no "b" is left after it.
  QTest::newRow("two stars, order matters") << "*a*b" << "bxa" << false;
  QTest::newRow("dots are literal") << "a.c" << "abc" << false;
  // Half a surrogate pair is only itself, not any other half.
  QTest::newRow("lone surrogates differ") << QString(QChar(0xdd61)) << QString(QChar(0xdd65)) << false;
  QTest::newRow("lone surrogate matches itself") << QString(QChar(0xdd61)) << QString(QChar(0xdd61)) << true;
  // U+FFFD is what a text conversion puts in place of a broken half. Comparing after such a
  // conversion would make these two equal.
  QTest::newRow("lone surrogate is not U+FFFD") << QStringLiteral("\ufffd") << QString(QChar(0xd800)) << false;
  QTest::newRow("brackets are literal") << "[ab].txt" << "a.txt" << false;
  QTest::newRow("brackets match themselves") << "[ab].txt" << "[ab].txt" << true;
  QTest::newRow("non-ASCII literal") << QStringLiteral("caf\u00e9.*") << QStringLiteral("caf\u00e9.txt") << true;
  // The character takes two UTF-16 units, and one question mark has to cover both, or ".txt" would
  // no longer line up.
  QTest::newRow("question on a character beyond the basic plane")
    << "?.txt" << QStringLiteral("\U0001F600.txt") << true;
  QTest::newRow("replacement character matches itself")
    << QStringLiteral("a\ufffd*") << QStringLiteral("a\ufffdb") << true;
}

void TestFileNames::wildcardMatch()
{
  QFETCH(QString, pattern);
  QFETCH(QString, name);
  QFETCH(bool, matches);
  QCOMPARE(WildcardMatch(pattern, name), matches);
}

// Positions are kept as a set: a pattern of many stars against a long name
// would otherwise multiply them beyond any memory.
void TestFileNames::wildcardMatch_manyStarsStayLinear()
{
  // With no "b" in the name, the 31 stars can share out the 250 letters in a vast number of ways
  // that all fail. A matcher that tried them one by one would not finish.
  const QString pattern = QStringLiteral("*a").repeated(30) + QStringLiteral("*b");
  const QString name = QString(250, QLatin1Char('a'));
  QElapsedTimer timer;
  timer.start();
  QVERIFY(!WildcardMatch(pattern, name));
  // The added "b" lets the last part fit, so the quick answer above does not come from giving up
  // on long patterns.
  QVERIFY(WildcardMatch(pattern, QString(name + QLatin1Char('b'))));
  // The limit covers both matches and is loose on purpose of slow machines: it tells steady growth
  // from explosive growth and does not measure speed.
  QVERIFY2(timer.elapsed() < 2000, "the match must not blow up");
}

void TestFileNames::splitFilterPatterns_data()
{
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QStringList>("patterns");
  QTest::newRow("default") << "*.*" << QStringList{"*.*"};
  QTest::newRow("two with blank") << "*.cpp, *.h" << QStringList{"*.cpp", "*.h"};
  // The commas give "  *.cpp ", "" and " *.h  ". Trimming comes next, and entries left empty are
  // dropped.
  QTest::newRow("blanks and an empty entry") << "  *.cpp ,, *.h  " << QStringList{"*.cpp", "*.h"};
  QTest::newRow("tab around") << "\t*.js\t" << QStringList{"*.js"};
  QTest::newRow("blank entry") << "*.a, ,*.b" << QStringList{"*.a", "*.b"};
  // No patterns come out, and MatchesAnyPattern answers false for an empty list, so an empty
  // filter on its own lets no name through.
  QTest::newRow("empty") << "" << QStringList{};
  QTest::newRow("only commas") << ",,," << QStringList{};
  QTest::newRow("only blanks and commas") << " , , " << QStringList{};
  QTest::newRow("blank inside kept") << "my file.*" << QStringList{"my file.*"};
}

void TestFileNames::splitFilterPatterns()
{
  QFETCH(QString, filter);
  QFETCH(QStringList, patterns);
  QCOMPARE(SplitFilterPatterns(filter), patterns);
}

void TestFileNames::matchesAnyPattern()
{
  const QStringList patterns = SplitFilterPatterns(QStringLiteral("*.cpp, *.h"));
  QVERIFY(MatchesAnyPattern(patterns, u"a.cpp"));
  QVERIFY(MatchesAnyPattern(patterns, u"b.h"));
  QVERIFY(!MatchesAnyPattern(patterns, u"A.CPP"));
  QVERIFY(!MatchesAnyPattern(patterns, u"c.txt"));
  QVERIFY(!MatchesAnyPattern({}, u"a.cpp"));
}

void TestFileNames::compareNoCase_data()
{
  QTest::addColumn<QString>("a");
  QTest::addColumn<QString>("b");
  // Only the sign is fixed; the size of the result may be anything.
  QTest::addColumn<int>("sign");
  QTest::newRow("equal but case") << "Readme" << "README" << 0;
  QTest::newRow("letters") << "apple" << "Banana" << -1;
  QTest::newRow("prefix first") << "abc" << "ABCD" << -1;
  QTest::newRow("longer after") << "abcd" << "abc" << 1;
  // "_" is 0x5F, between "Z" (0x5A) and "a" (0x61). It comes before the letters only if they are
  // folded to lower case; folding to upper case would turn this row round.
  QTest::newRow("underscore before letters") << "_x" << "Ax" << -1;
  QTest::newRow("digits before letters") << "9" << "a" << -1;
  QTest::newRow("non-ASCII folds") << QStringLiteral("\u00c9t\u00e9") << QStringLiteral("\u00e9T\u00c9") << 0;
  QTest::newRow("empty first") << "" << "a" << -1;
}

void TestFileNames::compareNoCase()
{
  QFETCH(QString, a);
  QFETCH(QString, b);
  QFETCH(int, sign);
  const int result = CompareNoCase(a, b);
  QCOMPARE((result > 0) - (result < 0), sign);
  // Swapping the arguments must turn the sign round, since a sort needs a comparison that does not
  // contradict itself.
  QCOMPARE((CompareNoCase(b, a) > 0) - (CompareNoCase(b, a) < 0), -sign);
}

void TestFileNames::sort_data()
{
  QTest::addColumn<QStringList>("names");
  QTest::addColumn<QStringList>("sorted");
  QTest::newRow("b A a keeps A before a") << QStringList{"b", "A", "a"} << QStringList{"A", "a", "b"};
  // Together with the row above this proves stability: "a" and "A" compare equal, and whichever
  // came first stays first.
  QTest::newRow("a A keeps a before A") << QStringList{"b", "a", "A"} << QStringList{"a", "A", "b"};
  QTest::newRow("empty") << QStringList{} << QStringList{};
  QTest::newRow("one") << QStringList{"x"} << QStringList{"x"};
  QTest::newRow("mixed case")
    << QStringList{"src", "Makefile", "README", "build", "_tmp", "CMakeLists.txt"}
    << QStringList{"_tmp", "build", "CMakeLists.txt", "Makefile", "README", "src"};
  // "AA" moves to the front because "aa" is less than "ab". The other three are equal once folded
  // and keep their order.
  QTest::newRow("three that differ in case") << QStringList{"aB", "Ab", "ab", "AA"}
                                             << QStringList{"AA", "aB", "Ab", "ab"};
  // "file10" and "file2" differ first at "1" against "2", so the longer number comes first.
  QTest::newRow("numbers as text") << QStringList{"file10", "file2", "file1"}
                                   << QStringList{"file1", "file10", "file2"};
}

void TestFileNames::sort()
{
  QFETCH(QStringList, names);
  QFETCH(QStringList, sorted);
  CSortStringArray array(names);
  array.Sort();
  QCOMPARE(QStringList(array), sorted);
}

ZARNIK_TEST_MAIN(TestFileNames)
#include "tst_filenames.moc"
