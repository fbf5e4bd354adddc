// Language table: order, mode ids, lookups, the Ace mode files they name, and
// the Open dialog filter built from the same names.
#include "common/testenv.h"
#include "core/languagetable.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// The documented naming rule, written independently of the table code.
QString ruleModeId(const QString &name)
{
  // Blanks are the only characters replaced, so punctuation survives: "Apache Conf" gives
  // "apache_conf", while "HTML (Ruby)" gives "html_(ruby)", which is why the latter has to be
  // listed as an exception.
  return name.toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
}

// Ordinal UTF-16 comparison, spelled out so the check does not lean on the
// same operator the table uses to sort.
bool utf16Less(const QString &a, const QString &b)
{
  // The ranges hold raw code units, so capitals sort before small letters and a prefix sorts
  // before the longer name. "ASL" comes before "ActionScript" because 'S' (0x53) is less than 'c'
  // (0x63).
  return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(),
                                      b.utf16() + b.size());
}

// Keeps the table's order, which the ordering test checks by index. The filter test turns the same
// list into a set.
QStringList tableNames()
{
  QStringList names;
  for (const LanguageEntry &e : LanguageTable::entries())
    names.append(e.name);
  return names;
}

} // namespace

// Qt Test calls the private slots in declaration order and runs a slot once per row when a slot of
// the same name plus "_data" exists. A renamed test slot must therefore keep its data slot's name
// in step.
class TestLanguageTable : public QObject
{
  Q_OBJECT

private slots:
  void table_has154EntriesInOrdinalOrder();
  void modeId_data();
  void modeId();
  void modeIdRule_hasExactlyTwelveExceptions();
  void findName_data();
  void findName();
  void modeIds_areUnique();
  void everyModeId_hasAceModeFile();

  void openFilterText_hasFixedShape();
  void openFilter_namesAreDisplayNamesExceptDjango();
  void parseFilterText_data();
  void parseFilterText();
  void nameFilters_data();
  void nameFilters();
  void nameFilters_areParsableByQtDialogs();
};

void TestLanguageTable::table_has154EntriesInOrdinalOrder()
{
  const QStringList names = tableNames();
  // The size is checked first because the slice taken from index 151 further down relies on it:
  // with 154 names it holds exactly the entries 151, 152 and 153.
  QCOMPARE(names.size(), 154);
  QCOMPARE(names.mid(0, 5), (QStringList{QStringLiteral("ABAP"), QStringLiteral("ABC"),
                                         QStringLiteral("ADA"), QStringLiteral("ASL"),
                                         QStringLiteral("ActionScript")}));
  QCOMPARE(names.mid(151),
           (QStringList{QStringLiteral("haXe"), QStringLiteral("pgSQL"), QStringLiteral("snippets")}));
  // The comparison is strict, so two equal neighbours fail as well. Together with the ordering
  // this proves that no display name occurs twice, which the set built in the Open filter test
  // depends on.
  for (int i = 1; i < names.size(); ++i)
    QVERIFY2(utf16Less(names.at(i - 1), names.at(i)),
             qPrintable(names.at(i - 1) + QLatin1String(" before ") + names.at(i)));
}

// An empty modeId column means that the name must not be found. The exception rows repeat the list
// in modeIdRule_hasExactlyTwelveExceptions, so a change to one of those ids or names has to be
// made in both places.
void TestLanguageTable::modeId_data()
{
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("modeId");

  // The twelve names whose id does not follow the rule.
  QTest::newRow("AutoHotkey") << "AutoHotkey / AutoIt" << "autohotkey";
  QTest::newRow("C and C++") << "C and C++" << "c_cpp";
  QTest::newRow("C#") << "C#" << "csharp";
  QTest::newRow("CoffeeScript") << "CoffeeScript" << "coffee";
  // The rule would give "csound", but the table holds another id. "Csound Document" below does
  // follow the rule, so an exception covers one exact name and not every name that starts with it.
  QTest::newRow("Csound") << "Csound" << "csound_orchestra";
  QTest::newRow("FreeMarker") << "FreeMarker" << "ftl";
  QTest::newRow("Go") << "Go" << "golang";
  QTest::newRow("HTML (Elixir)") << "HTML (Elixir)" << "html_elixir";
  QTest::newRow("HTML (Ruby)") << "HTML (Ruby)" << "html_ruby";
  QTest::newRow("Objective-C") << "Objective-C" << "objectivec";
  QTest::newRow("PHP (Blade Template)") << "PHP (Blade Template)" << "php_laravel_blade";
  // The rule would turn the blank into an underscore and give "perl_6".
  QTest::newRow("Perl 6") << "Perl 6" << "perl6";

  // The rule: lower case, blanks become '_'.
  QTest::newRow("rule, blank") << "Apache Conf" << "apache_conf";
  QTest::newRow("rule, digits") << "Assembly x86" << "assembly_x86";
  QTest::newRow("rule, mixed case") << "haXe" << "haxe";
  QTest::newRow("rule, near an exception") << "Csound Document" << "csound_document";
  QTest::newRow("rule, new document") << "Text" << "text";

  // Names are matched exactly.
  QTest::newRow("unknown") << "Klingon" << "";
  QTest::newRow("empty") << "" << "";
  QTest::newRow("wrong case") << "c and c++" << "";
  QTest::newRow("trailing blank") << "Text " << "";
}

void TestLanguageTable::modeId()
{
  QFETCH(QString, name);
  QFETCH(QString, modeId);
  QCOMPARE(LanguageTable::ModeId(name), modeId);
  // The way back is tried only for known names. value_or turns a missing result into an empty
  // string, so a failed reverse lookup shows up as a mismatch instead of reading an empty
  // optional.
  if (!modeId.isEmpty())
    QCOMPARE(LanguageTable::FindName(modeId).value_or(QString()), name);
}

void TestLanguageTable::modeIdRule_hasExactlyTwelveExceptions()
{
  QStringList exceptions;
  // Names are collected in table order, so the expected list must be in ordinal order too: "C and
  // C++" stands before "C#" because a blank (0x20) is less than '#' (0x23). A new entry that
  // departs from the rule fails here until it is listed.
  for (const LanguageEntry &e : LanguageTable::entries())
    if (e.modeId != ruleModeId(e.name))
      exceptions.append(e.name);
  QCOMPARE(exceptions,
           (QStringList{"AutoHotkey / AutoIt", "C and C++", "C#", "CoffeeScript", "Csound",
                        "FreeMarker", "Go", "HTML (Elixir)", "HTML (Ruby)", "Objective-C",
                        "PHP (Blade Template)", "Perl 6"}));
}

// The name column is compared only in rows where found is true; in the others its empty string is
// just a filler.
void TestLanguageTable::findName_data()
{
  QTest::addColumn<QString>("modeId");
  QTest::addColumn<bool>("found");
  QTest::addColumn<QString>("name");

  QTest::newRow("c_cpp") << "c_cpp" << true << "C and C++";
  QTest::newRow("capitalised id") << "C_cpp" << false << "";
  QTest::newRow("text") << "text" << true << "Text";
  QTest::newRow("last entry") << "snippets" << true << "snippets";
  QTest::newRow("display name is not an id") << "C#" << false << "";
  // "csound" is what the naming rule makes of "Csound", but the stored id is "csound_orchestra".
  // The row shows that the lookup goes by stored ids and does not apply the rule to names.
  QTest::newRow("rule id of an exception") << "csound" << false << "";
  QTest::newRow("full mode path") << "ace/mode/text" << false << "";
  QTest::newRow("empty") << "" << false << "";
}

void TestLanguageTable::findName()
{
  QFETCH(QString, modeId);
  QFETCH(bool, found);
  QFETCH(QString, name);
  const std::optional<QString> result = LanguageTable::FindName(modeId);
  // A failed QCOMPARE returns from the function, so the optional is dereferenced below only when
  // it holds a value.
  QCOMPARE(result.has_value(), found);
  if (found)
    QCOMPARE(*result, name);
}

void TestLanguageTable::modeIds_areUnique()
{
  QSet<QString> seen;
  for (const LanguageEntry &e : LanguageTable::entries()) {
    // ModeId answers an unknown name with an empty string, so an entry with an empty id could not
    // be told from a missing one.
    QVERIFY2(!e.modeId.isEmpty(), qPrintable(e.name));
    // FindName gives one name per id. If two entries shared an id, the round trip in modeId()
    // could not succeed for both of them.
    QVERIFY2(!seen.contains(e.modeId), qPrintable(e.modeId));
    seen.insert(e.modeId);
  }
}

// Each id must name a file of the form mode-<id>.js, so "c_cpp" needs mode-c_cpp.js. The ids
// therefore cannot be changed without regard to the Ace files.
void TestLanguageTable::everyModeId_hasAceModeFile()
{
  // The build places the page and Ace in <build>/scripts; tests run from <build>/tests.
  const QDir ace(QCoreApplication::applicationDirPath() + QStringLiteral("/../scripts/ace"));
  // A skip ends the test without a failure, so a build without the page assets can still run the
  // rest of the suite.
  if (!QFileInfo(ace.absolutePath()).isDir())
    QSKIP("scripts/ace is not beside the build (build zarnik_page_assets first)");
  // All missing ids are gathered before the check, so one run reports the complete list.
  QStringList missing;
  for (const LanguageEntry &e : LanguageTable::entries())
    if (!QFileInfo::exists(ace.filePath(QLatin1String("mode-") + e.modeId + QLatin1String(".js"))))
      missing.append(e.modeId);
  QVERIFY2(missing.isEmpty(), qPrintable(QLatin1String("no Ace mode for: ") + missing.join(u' ')));
}

void TestLanguageTable::openFilterText_hasFixedShape()
{
  const QString &text = LanguageTable::OpenFilterText();
  // The total length pins the whole text: an edit in the middle that the start and end checks
  // cannot see still fails here unless it keeps the length.
  QCOMPARE(text.size(), 5826);
  QVERIFY(text.startsWith(QLatin1String("All Files (*.*)|*.*|ABAP (*.abap) | *.abap|")));
  QVERIFY(text.endsWith(QLatin1String("YAML (*.yaml;*.yml) | *.yaml;*.yml||")));
  // Exactly one empty field pair closes the list: 1 + 153 entries, two fields each.
  QCOMPARE(text.count(QLatin1Char('|')), 2 * 154 + 1);
}

void TestLanguageTable::openFilter_namesAreDisplayNamesExceptDjango()
{
  const QVector<FileTypeFilter> filters = LanguageTable::ParseFilterText(LanguageTable::OpenFilterText());
  QCOMPARE(filters.size(), 154);
  QCOMPARE(filters.first().name, QStringLiteral("All Files"));
  QCOMPARE(filters.first().patterns, QStringLiteral("*.*"));

  const QStringList names = tableNames();
  QSet<QString> unfiltered(names.begin(), names.end());
  // Index 0 is "All Files", which is not a language and has no table entry, so the walk starts at
  // 1.
  for (int i = 1; i < filters.size(); ++i) {
    const QString &name = filters.at(i).name;
    QVERIFY2(names.contains(name), qPrintable(name));
    // QSet::remove returns true only if the name was still in the set, so a second listing of the
    // same language fails.
    QVERIFY2(unfiltered.remove(name), qPrintable(QLatin1String("listed twice: ") + name));
  }
  // Of 154 language names, 153 have been struck off by the loop, which leaves exactly one.
  QCOMPARE(unfiltered, QSet<QString>{QStringLiteral("Django")});

  // Its own order: ActionScript before ADA, haXe among the h's.
  QCOMPARE(filters.at(3).name, QStringLiteral("ActionScript"));
  // In the table these two stand the other way round, with ADA at index 2 and ActionScript at 4. A
  // filter index must therefore not be used as a table index.
  QCOMPARE(filters.at(4).name, QStringLiteral("ADA"));
  QCOMPARE(filters.at(55).name, QStringLiteral("haXe"));
}

void TestLanguageTable::parseFilterText_data()
{
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QStringList>("names");
  // names and patterns run in parallel: element i of both describes the same filter.
  QTest::addColumn<QStringList>("patterns");

  QTest::newRow("empty") << "" << QStringList() << QStringList();
  // Blanks around the bar are dropped, and so is the pattern list in parentheses at the end of the
  // display text: "A (*.a) " becomes "A".
  QTest::newRow("closed list") << "A (*.a) | *.a|B (*.b;*.c) | *.b;*.c||"
                               << QStringList{"A", "B"} << QStringList{"*.a", "*.b;*.c"};
  // The empty field after "*.a" ends the list, so the well-formed B entry behind it is not read.
  QTest::newRow("stops at the closing pair") << "A (*.a)|*.a||B (*.b)|*.b|"
                                             << QStringList{"A"} << QStringList{"*.a"};
  QTest::newRow("no closing pair") << "A (*.a)|*.a|" << QStringList{"A"} << QStringList{"*.a"};
  // "B" has no second field, so it is dropped while the complete entry before it is kept.
  QTest::newRow("display without patterns field") << "A (*.a)|*.a|B" << QStringList{"A"}
                                                  << QStringList{"*.a"};
  // Only the last group in parentheses is cut off, so a name that itself ends in one stays whole.
  QTest::newRow("parentheses in the name") << "HTML (Ruby) (*.erb) | *.erb||"
                                           << QStringList{"HTML (Ruby)"} << QStringList{"*.erb"};
  QTest::newRow("display without pattern list") << "Scripts|*.sh;*.py||"
                                                 << QStringList{"Scripts"} << QStringList{"*.sh;*.py"};
}

void TestLanguageTable::parseFilterText()
{
  QFETCH(QString, filter);
  QFETCH(QStringList, names);
  QFETCH(QStringList, patterns);
  QStringList gotNames, gotPatterns;
  for (const FileTypeFilter &f : LanguageTable::ParseFilterText(filter)) {
    gotNames.append(f.name);
    gotPatterns.append(f.patterns);
  }
  QCOMPARE(gotNames, names);
  QCOMPARE(gotPatterns, patterns);
}

void TestLanguageTable::nameFilters_data()
{
  QTest::addColumn<int>("index");
  QTest::addColumn<QString>("nameFilter");

  // The parsed pattern for this entry is "*.*", but the Qt form is "*", since a Qt wildcard of
  // "*.*" asks for a dot in the file name.
  QTest::newRow("all files, first") << 0 << "All Files (*)";
  QTest::newRow("ABAP") << 1 << "ABAP (*.abap)";
  // The semicolons of the filter text become blanks here, which is how Qt separates patterns.
  QTest::newRow("several patterns") << 13 << "C and C++ (*.cpp *.c *.cc *.cxx *.h *.hh *.hpp *.ino)";
  QTest::newRow("name with parentheses") << 58 << "HTML (Elixir) (*.eex *.html.eex)";
  QTest::newRow("caret patterns kept") << 83
                                       << "Makefile (*.^Makefile *.^GNUmakefile *.^makefile "
                                          "*.^OCamlMakefile *.make)";
  QTest::newRow("blanks around patterns") << 136 << "Terraform (*.tf *.tfvars *. terragrunt)";
  QTest::newRow("last") << 153 << "YAML (*.yaml *.yml)";
}

void TestLanguageTable::nameFilters()
{
  QFETCH(int, index);
  QFETCH(QString, nameFilter);
  const QStringList &filters = LanguageTable::OpenNameFilters();
  // Guards the at() below, which needs an index inside the list; the highest one used is 153.
  QCOMPARE(filters.size(), 154);
  QCOMPARE(filters.at(index), nameFilter);
}

void TestLanguageTable::nameFilters_areParsableByQtDialogs()
{
  // The pattern Qt's file dialogs use to split "name (patterns)"; an entry it
  // does not match would be taken as one literal pattern and hide every file.
  static const QRegularExpression qtFilter(QStringLiteral(
    "^(.*)\\(([a-zA-Z0-9_.,*? +;#\\-\\[\\]@\\{\\}/!<>\\$%&=^~:\\|]*)\\)$"));
  const QVector<FileTypeFilter> parsed = LanguageTable::ParseFilterText(LanguageTable::OpenFilterText());
  const QStringList &filters = LanguageTable::OpenNameFilters();
  // Both lists must have the same length and order, because the loop reads them with one index.
  QCOMPARE(filters.size(), parsed.size());
  for (int i = 0; i < filters.size(); ++i) {
    // Parentheses are not allowed inside the second group, so the greedy first group ends before
    // the last "(": "HTML (Ruby) (*.erb)" splits into "HTML (Ruby) " and "*.erb". The blank left
    // on the name is why it is trimmed before comparing.
    const QRegularExpressionMatch m = qtFilter.match(filters.at(i));
    QVERIFY2(m.hasMatch(), qPrintable(filters.at(i)));
    QCOMPARE(m.captured(1).trimmed(), parsed.at(i).name);
    // The expression accepts ';' too, so a match alone would not reveal patterns that were left
    // joined by semicolons.
    QVERIFY2(!m.captured(2).contains(u';'), qPrintable(filters.at(i)));
  }
}

// The test class is declared in a .cpp file, so its moc output has to be included after it, as
// done below, for the meta-object code to be built.
ZARNIK_TEST_MAIN(TestLanguageTable)
#include "tst_languagetable.moc"
