// ctest-labels: web
// The editor view against the real editor page: command states, toggles,
// catalogue scripts, the language notifications and the hooks of other parts.
#include "common/testenv.h"

#include "core/commandids.h"
#include "core/commandregistry.h"
#include "core/appsettings.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "ui/messagebox.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kLoadTimeout = 30000;

// What the test's documents are handed, as the application hands its own.
CZarnikEditDoc::Services &viewServices()
{
  // One object for the whole run. Each document gets its address, so a hook that a test assigns
  // after building a Doc, such as savePrompt, must still reach that document.
  static CZarnikEditDoc::Services services;
  return services;
}

struct Doc
{
  // The view is built from the document, so doc has to be declared before view: members initialise
  // in declaration order.
  std::unique_ptr<CZarnikEditDoc> doc{new CZarnikEditDoc(&viewServices())};
  std::unique_ptr<CZarnikEditView> view{new CZarnikEditView(doc.get())};

  explicit Doc(const QString &path)
  {
    // The file is opened here, but the page finishes loading later. A test can therefore still
    // connect signals between building a Doc and calling waitLoaded.
    view->resize(800, 600);
    doc->OnOpenDocument(path);
    view->show();
  }
  // The view goes first, while the document it was built on still exists, whatever order the
  // members are declared in.
  ~Doc() { view.reset(); }
  CCodeEditor *editor() const { return view->GetEditor(); }
  bool waitLoaded()
  {
    // Tests wrap this in QVERIFY, so a page that does not load in time ends the test before any
    // script or edit is sent to it.
    return ZarnikTest::waitFor([this] { return editor()->isLoaded(); }, kLoadTimeout);
  }
  QVariant eval(const QString &script) { return ZarnikTest::evalIn(editor(), script); }
};

} // namespace

// Each test opens its own Doc on a file in one shared temporary folder. The service hooks and the
// stored application settings also outlive a single test, so a test sets the values it depends on
// before it opens a document and leaves plain ones behind. Page edits take effect later than the
// call that asks for them, which is why page text is polled while C++ state is mostly checked at
// once.
class TestZarnikEditView : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void commandTable_statesAndRouting();
  void wordWrap_checkedUntilFirstUse();
  void showAllCharacters_togglesStoredSettingAndPage();
  void showIndentGuide_togglesStoredSetting();
  void insertNumbersOnLines_data();
  void insertNumbersOnLines();
  void insertTextOnLines_padsShortLines();
  void beautify_data();
  void beautify();
  void languageSettled_notifiesPaneThenRuntimeConfig();
  void contextCommand_reachesView();
  void applySettings_pushesStoredOptions();
  void printText_writesPdf();

private:
  QString writeFile(const QString &name, const QByteArray &bytes);
  QTemporaryDir m_dir;
};

void TestZarnikEditView::initTestCase()
{
  QVERIFY(m_dir.isValid());
  // Answers application messages from code, so that a run does not wait for someone to click.
  SetAppMessageResponder([](const QString &) { return 1; });
}

QString TestZarnikEditView::writeFile(const QString &name, const QByteArray &bytes)
{
  return ZarnikTest::writeFile(m_dir, name, bytes);
}

void TestZarnikEditView::commandTable_statesAndRouting()
{
  Doc d(writeFile(QStringLiteral("table.txt"), "x"));
  QVERIFY(d.waitLoaded());

  // Every command of the table is handled; others are not.
  QVERIFY(!CZarnikEditView::handlesCommand(CommandId::Save));
  // False tells the caller that the view did not take the command.
  QVERIFY(!d.view->OnCommand(CommandId::Open));
  for (int id : CZarnikEditView::commandIds())
    QVERIFY2(CZarnikEditView::handlesCommand(id), qPrintable(QString::number(id)));

  // Always enabled, and Find Previous does nothing.
  QVERIFY(d.view->commandEnabled(CommandId::FindPrevious));
  QVERIFY(d.view->commandEnabled(CommandId::Find));
  QVERIFY(d.view->commandEnabled(CommandId::ColorEditBox));
  QVERIFY(d.view->OnCommand(CommandId::FindPrevious));
  // Redo does follow the history: nothing has been undone yet. It becomes enabled at the end of
  // this test, after an undo.
  QVERIFY(!d.view->commandEnabled(CommandId::Redo));

  // Registered: the view's commands act on the active view, with its states,
  // and are disabled without one; other parts' commands are not the view's.
  CommandRegistry registry;
  CZarnikEditView *active = nullptr;
  // The lambda holds active by reference, so the assignment further down changes what the registry
  // sees without installing the commands again.
  CZarnikEditView::installCommands(registry, [&active] { return active; });
  // Save is served here although handlesCommand rejects it, so installCommands registers more than
  // the view's own table. The int casts give the braced list a single element type.
  for (int id : {int(CommandId::WordWrap), int(CommandId::Find), int(CommandId::Save), int(CommandId::SaveAs)}) {
    QVERIFY2(registry.isServed(id), qPrintable(QString::number(id)));
    QVERIFY(!registry.isEnabled(id));
  }
  QVERIFY(!registry.isServed(CommandId::Run));
  // The view does accept ApplySettings through OnCommand, as a later test shows, but it is not
  // offered through the registry.
  QVERIFY(!registry.isServed(CommandId::ApplySettings));
  active = d.view.get();
  QVERIFY(registry.isEnabled(CommandId::FindPrevious));
  QVERIFY(registry.isChecked(CommandId::WordWrap));
  QVERIFY(registry.run(CommandId::WordWrap));
  QVERIFY(!d.view->wordWrap());
  QVERIFY(registry.run(CommandId::WordWrap));
  QVERIFY(d.view->wordWrap());

  // Undo follows the page's undo history and drives the modified flag.
  QVERIFY(!d.view->commandEnabled(CommandId::Undo));
  // The page reports its undo state back after the edit, hence the wait. Once Undo is enabled the
  // modified flag must already be set, as it is read without waiting.
  d.editor()->AppendText(QStringLiteral("y"));
  QTRY_VERIFY_WITH_TIMEOUT(d.view->commandEnabled(CommandId::Undo), 10000);
  QVERIFY(d.doc->isModified());
  QVERIFY(d.view->OnCommand(CommandId::Undo));
  QTRY_VERIFY_WITH_TIMEOUT(!d.view->commandEnabled(CommandId::Undo), 10000);
  QVERIFY(!d.doc->isModified());
  QCOMPARE(ZarnikTest::pageText(d.editor()), QStringLiteral("x"));
  QVERIFY(d.view->commandEnabled(CommandId::Redo));
}

void TestZarnikEditView::wordWrap_checkedUntilFirstUse()
{
  Doc d(writeFile(QStringLiteral("wrap.txt"), "a long line"));
  QVERIFY(d.waitLoaded());
  QVERIFY(d.view->commandChecked(CommandId::WordWrap));
  // The wrap state exists twice, in the view and in the page. Each step checks both, because a
  // toggle that changed only one would leave the menu and the text disagreeing.
  QCOMPARE(d.eval(QStringLiteral("editor.session.getUseWrapMode()")), QVariant(true));
  QVERIFY(d.view->OnCommand(CommandId::WordWrap));
  QVERIFY(!d.view->commandChecked(CommandId::WordWrap));
  QCOMPARE(d.eval(QStringLiteral("editor.session.getUseWrapMode()")), QVariant(false));
  QVERIFY(d.view->OnCommand(CommandId::WordWrap));
  QVERIFY(d.view->commandChecked(CommandId::WordWrap));
  QCOMPARE(d.eval(QStringLiteral("editor.session.getUseWrapMode()")), QVariant(true));
}

void TestZarnikEditView::showAllCharacters_togglesStoredSettingAndPage()
{
  AppSettings settings;
  // Stored before the document opens, so the test starts from a known value whatever ran earlier.
  settings.setShowInvisibles(0);
  Doc d(writeFile(QStringLiteral("chars.txt"), "a b"));
  QVERIFY(d.waitLoaded());
  QVERIFY(!d.view->commandChecked(CommandId::ShowAllCharacters));

  QVERIFY(d.view->OnCommand(CommandId::ShowAllCharacters));
  // The view writes the setting itself, and this separate AppSettings object must see the new
  // value at once.
  QCOMPARE(settings.showInvisibles(), 1);
  QVERIFY(d.view->commandChecked(CommandId::ShowAllCharacters));
  QCOMPARE(d.eval(QStringLiteral("editor.getOption('showInvisibles')")), QVariant(true));

  QVERIFY(d.view->OnCommand(CommandId::ShowAllCharacters));
  QCOMPARE(settings.showInvisibles(), 0);
  QVERIFY(!d.view->commandChecked(CommandId::ShowAllCharacters));
  QCOMPARE(d.eval(QStringLiteral("editor.getOption('showInvisibles')")), QVariant(false));
}

void TestZarnikEditView::showIndentGuide_togglesStoredSetting()
{
  AppSettings settings;
  settings.setShowIndents(1);
  Doc d(writeFile(QStringLiteral("indent.txt"), "  a"));
  QVERIFY(d.waitLoaded());
  QVERIFY(d.view->commandChecked(CommandId::ShowIndentGuide));
  QVERIFY(d.view->OnCommand(CommandId::ShowIndentGuide));
  QCOMPARE(settings.showIndents(), 0);
  QVERIFY(!d.view->commandChecked(CommandId::ShowIndentGuide));
  QCOMPARE(d.eval(QStringLiteral("editor.getOption('displayIndentGuides')")), QVariant(false));
  // A stray stored value counts as checked; the toggle turns it on properly.
  settings.setShowIndents(2);
  QVERIFY(d.view->commandChecked(CommandId::ShowIndentGuide));
  QVERIFY(d.view->OnCommand(CommandId::ShowIndentGuide));
  // The stored 2 counts as checked, yet the toggle goes from 2 to 1. A toggle that simply inverted
  // the checked state would store 0 here and turn the guides off.
  QCOMPARE(settings.showIndents(), 1);
  QCOMPARE(d.eval(QStringLiteral("editor.getOption('displayIndentGuides')")), QVariant(true));
}

void TestZarnikEditView::insertNumbersOnLines_data()
{
  QTest::addColumn<int>("start");
  QTest::addColumn<int>("step");
  QTest::addColumn<int>("width");
  QTest::addColumn<QString>("expected");
  QTest::newRow("8 1 2") << 8 << 1 << 2 << QStringLiteral("08a\n09b\n10c\n11d");
  QTest::newRow("width 0 means 2") << 8 << 1 << 0 << QStringLiteral("08a\n09b\n10c\n11d");
  // Values run 1, 6, 11, 16, and each is padded with zeros to three digits.
  QTest::newRow("step 5 width 3") << 1 << 5 << 3 << QStringLiteral("001a\n006b\n011c\n016d");
}

void TestZarnikEditView::insertNumbersOnLines()
{
  QFETCH(int, start);
  QFETCH(int, step);
  QFETCH(int, width);
  QFETCH(QString, expected);
  Doc d(writeFile(QStringLiteral("numbers.txt"), "a\nb\nc\nd"));
  QVERIFY(d.waitLoaded());
  // Numbering starts at the cursor's line and runs to the last one. Column 0 puts the numbers in
  // front of the text.
  d.editor()->GoToLine(1, 0);
  d.editor()->InsertNumbersOnLines(start, step, width);
  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(d.editor()), expected, 10000);
}

void TestZarnikEditView::insertTextOnLines_padsShortLines()
{
  Doc d(writeFile(QStringLiteral("lines.txt"), "abcd\nx\nefgh"));
  QVERIFY(d.waitLoaded());
  // Lines count from 1 and columns from 0, so the bar goes after "abc". The line "x" is one
  // character long and gets two spaces to reach column 3.
  d.editor()->GoToLine(1, 3);
  d.editor()->InsertTextOnLines(QStringLiteral("|"), true);
  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(d.editor()), QStringLiteral("abc|d\nx  |\nefg|h"), 10000);
  d.editor()->GoToLine(2, 0);
  d.editor()->InsertTextOnLines(QStringLiteral(";"), false);
  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(d.editor()), QStringLiteral("abc|d\nx  |;\nefg|h;"), 10000);
}

void TestZarnikEditView::beautify_data()
{
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QString>("language");
  QTest::addColumn<QString>("expected"); // empty: unchanged
  QTest::newRow("HTML") << "page.html" << QByteArray("<div><p>x</p></div>") << "HTML"
                        << "<div>\n    <p>x</p>\n</div>";
  QTest::newRow("PHP uses HTML") << "page.php" << QByteArray("  <div><p>x</p></div>") << "PHP"
                                 << "<div>\n    <p>x</p>\n</div>";
  QTest::newRow("JavaScript") << "app.js" << QByteArray("function f(){return 1;}")
                              << "JavaScript" << "function f() {\n    return 1;\n}";
  QTest::newRow("CSS") << "style.css" << QByteArray("a{color:red}") << "CSS"
                       << "a {\n    color: red\n}";
  // Same source as the CSS row, so only the detected language can explain the different result.
  QTest::newRow("SCSS unchanged") << "style.scss" << QByteArray("a{color:red}") << "SCSS"
                                  << QString();
  QTest::newRow("Text unchanged") << "notes.txt" << QByteArray("a{color:red}") << "Text"
                                  << QString();
}

void TestZarnikEditView::beautify()
{
  QFETCH(QString, name);
  QFETCH(QByteArray, content);
  QFETCH(QString, language);
  QFETCH(QString, expected);
  Doc d(writeFile(name, content));
  QVERIFY(d.waitLoaded());
  // The file name decides the language, and the language decides which formatter runs, so it is
  // checked before the command.
  QCOMPARE(d.editor()->GetLanguageName(), language);
  QVERIFY(d.view->OnCommand(CommandId::Beautify));
  if (expected.isEmpty()) {
    // A marker posted after the command proves the command has run.
    d.editor()->AppendText(QStringLiteral("#"));
    // Comparing with the bare content would pass at once, before the command had a chance to
    // change anything.
    QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(d.editor()), QString::fromUtf8(content) + QLatin1Char('#'),
                              10000);
  } else {
    QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(d.editor()), expected, 10000);
  }
}

void TestZarnikEditView::languageSettled_notifiesPaneThenRuntimeConfig()
{
  QStringList calls;
  // Set before the document opens, because the hook is called during loading. It receives a
  // lower-case key such as "php", while the pane gets the display name "PHP".
  viewServices().runtimeConfig = [&calls](CZarnikEditDoc *doc, const QString &key) {
    calls << QStringLiteral("config ") + key;
    if (doc->view())
      doc->view()->runSettings.executable = QStringLiteral("php-cgi");
  };
  Doc d(writeFile(QStringLiteral("index.php"), "<?php echo 1; ?>"));
  connect(d.view.get(), &CZarnikEditView::languageShown, this,
          [&calls](const QString &name) { calls << QStringLiteral("pane ") + name; });
  QVERIFY(d.waitLoaded());
  QCOMPARE(calls, (QStringList{QStringLiteral("pane PHP"), QStringLiteral("config php")}));
  QCOMPARE(d.view->runSettings.executable, QStringLiteral("php-cgi"));

  // A save detects the language again from the new name.
  viewServices().savePrompt = [this](QWidget *, const QString &, const QString &) {
    return m_dir.filePath(QStringLiteral("renamed.py"));
  };
  // Drops the entries from loading, so the next comparison sees only what the save causes.
  calls.clear();
  d.doc->SaveAs();
  QTRY_COMPARE_WITH_TIMEOUT(calls, (QStringList{QStringLiteral("pane Python"), QStringLiteral("config python")}), 10000);
  // The hooks refer to this test's local list and to the test object, while the services live on
  // for the documents of later tests.
  viewServices().savePrompt = {};
  viewServices().runtimeConfig = {};
}

void TestZarnikEditView::contextCommand_reachesView()
{
  Doc d(writeFile(QStringLiteral("context.txt"), "abc"));
  QVERIFY(d.waitLoaded());
  QVERIFY(d.view->commandChecked(CommandId::WordWrap));
  // Emitted by hand in place of a menu choice. The checked state is read straight afterwards, so
  // the view must react before emit returns.
  emit d.editor()->contextCommand(CommandId::WordWrap);
  QVERIFY(!d.view->commandChecked(CommandId::WordWrap));
  QCOMPARE(d.eval(QStringLiteral("editor.session.getUseWrapMode()")), QVariant(false));
}

void TestZarnikEditView::applySettings_pushesStoredOptions()
{
  Doc d(writeFile(QStringLiteral("apply.txt"), "abc"));
  QVERIFY(d.waitLoaded());
  AppSettings settings;
  // Changed after loading, so the new values can reach the page only through ApplySettings.
  settings.setFontSize(21);
  settings.setShowGutter(0);
  // Unlike the indent guide, where a stored 2 counts as checked, this option treats 2 as off.
  settings.setShowLineNumbers(2); // only 1 is on
  QVERIFY(d.view->OnCommand(CommandId::ApplySettings));
  QCOMPARE(d.eval(QStringLiteral("editor.getOption('showGutter')")), QVariant(false));
  QCOMPARE(d.eval(QStringLiteral("editor.getOption('showLineNumbers')")), QVariant(false));
  QCOMPARE(d.eval(QStringLiteral("editor.getOption('fontSize')")), QVariant(QStringLiteral("21px")));
  // Stored settings last beyond this test, so ordinary values are put back.
  settings.setShowGutter(1);
  settings.setShowLineNumbers(1);
  settings.setFontSize(14);
}

void TestZarnikEditView::printText_writesPdf()
{
  Doc d(writeFile(QStringLiteral("print.txt"), "line one\nline two\n"));
  QVERIFY(d.waitLoaded());
  // Margins are in points, 72 to the inch, so 36 is half an inch on each side.
  QCOMPARE(d.view->printMargins(), QMarginsF(36, 36, 36, 36));
  const QString pdf = m_dir.filePath(QStringLiteral("out.pdf"));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  // The file is opened while the printer object still exists, so printText must have finished the
  // output by the time it returns.
  d.view->printText(&printer, ZarnikTest::pageText(d.editor()));
  QFile f(pdf);
  QVERIFY(f.open(QIODevice::ReadOnly));
  QVERIFY(f.readAll().startsWith("%PDF"));
  // Read from the printer after the job, which shows that printText applied the view's margins to
  // it.
  QCOMPARE(printer.pageLayout().margins(QPageLayout::Point), QMarginsF(36, 36, 36, 36));
}

// Supplies the program's entry point. The moc file is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
ZARNIK_TEST_MAIN(TestZarnikEditView)
#include "tst_zarnikeditview.moc"
