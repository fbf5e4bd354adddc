// The keyboard shortcuts the help pages list, from the command table.
#include "common/testenv.h"
#include "core/commandids.h"
#include "core/commandtable.h"
#include "core/shortcutlist.h"

#include <QTest>

class TestShortcutList : public QObject
{
  Q_OBJECT

private slots:
  void commandName_data();
  void commandName();
  void keysText_data();
  void keysText();
  void rows_everyCommandWithKeysOnce();
  void htmlRows_escaped();
};

// The name is the part of the menu text before the tab, with the mnemonic mark taken out.
void TestShortcutList::commandName_data()
{
  QTest::addColumn<QString>("menuText");
  QTest::addColumn<QString>("name");
  QTest::newRow("mnemonic and keys") << "Save &As...\tCtrl+Alt+S" << "Save As...";
  QTest::newRow("mnemonic first") << "&New\tCtrl+N" << "New";
  QTest::newRow("no mnemonic") << "Next Document\tCtrl+PgDn" << "Next Document";
  // A doubled ampersand stands for one real ampersand, so it must not be dropped like a mnemonic
  // mark.
  QTest::newRow("literal ampersand") << "Find && Replace" << "Find & Replace";
  // An ampersand at the very end has no letter to mark. It is dropped, and nothing may be read
  // beyond it.
  QTest::newRow("trailing ampersand") << "Odd&" << "Odd";
  QTest::newRow("plain") << "Run" << "Run";
}

void TestShortcutList::commandName()
{
  QFETCH(QString, menuText);
  QTEST(ShortcutList::commandName(menuText), "name");
}

void TestShortcutList::keysText_data()
{
  QTest::addColumn<QStringList>("keys");
  QTest::addColumn<QString>("text");
  QTest::newRow("one") << QStringList{"Ctrl+Shift+R"} << "Ctrl+Shift+R";
  // Only the first key sequence is shown; the others are alternatives for the same command.
  QTest::newRow("first of several") << QStringList{"Ctrl+Shift+/", "Ctrl+Shift+?"} << "Ctrl+Shift+/";
  // Qt calls the key Backtab when Shift is held with Tab, but readers of the help know it as
  // Shift+Tab.
  QTest::newRow("backtab") << QStringList{"Shift+Backtab", "Shift+Tab"} << "Shift+Tab";
  QTest::newRow("page down") << QStringList{"Ctrl+Shift+PgDown"} << "Ctrl+Shift+PgDn";
  QTest::newRow("none") << QStringList{} << "";
}

void TestShortcutList::keysText()
{
  QFETCH(QStringList, keys);
  QTEST(ShortcutList::keysText(keys), "text");
}

void TestShortcutList::rows_everyCommandWithKeysOnce()
{
  const QList<ShortcutList::Row> rows = ShortcutList::rows();
  // Counted straight from the command table, so a command that rows() leaves out or lists twice
  // changes the comparison.
  int withKeys = 0;
  for (const CommandTable::Entry &entry : CommandTable::entries())
    withKeys += entry.keys.isEmpty() ? 0 : 1;
  QCOMPARE(rows.size(), withKeys);
  QStringList keys;
  for (const ShortcutList::Row &row : rows) {
    // The tab and the mnemonic marks of the menu text must be gone from the listed names.
    QVERIFY2(!row.command.contains(QLatin1Char('&')) && !row.command.contains(QLatin1Char('\t')), qPrintable(row.command));
    keys.append(row.keys);
  }
  // Two commands never show the same keys.
  QCOMPARE(QStringList(keys).removeDuplicates(), 0);
  // A few that must be there, as people read them.
  const auto has = [&rows](const char *command, const char *keys) {
    for (const ShortcutList::Row &row : rows)
      if (row.command == QLatin1String(command) && row.keys == QLatin1String(keys))
        return true;
    return false;
  };
  QVERIFY(has("Save As...", "Ctrl+Alt+S"));
  QVERIFY(has("Run", "Ctrl+Shift+R"));
  QVERIFY(has("Next Document", "Ctrl+PgDn"));
  // Shows the renaming of Backtab on a real command, not only on the made-up lists of
  // keysText_data().
  QVERIFY(has("Outdent", "Shift+Tab"));
}

void TestShortcutList::htmlRows_escaped()
{
  // The row is made up to put markup characters into both columns. "Ctrl+<" must come out as two
  // kbd elements with the plus sign between them and the second key escaped.
  const QString html = ShortcutList::htmlRows({{QStringLiteral("A <b> & C"), QStringLiteral("Ctrl+<")}});
  QCOMPARE(html, QStringLiteral("<tr><td>A &lt;b&gt; &amp; C</td><td><kbd>Ctrl</kbd>+<kbd>&lt;</kbd></td></tr>\n"));
}

ZARNIK_TEST_MAIN(TestShortcutList)
#include "tst_shortcutlist.moc"
