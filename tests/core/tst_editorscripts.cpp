// Exact script texts of the editor page catalogue and their quoting.
#include "common/testenv.h"
#include "core/appsettings.h"
#include "core/editorscripts.h"

#include <QObject>
#include <QTest>

using namespace EditorScripts;

// Pins down, character by character, the JavaScript that the EditorScripts functions build for the
// editor page. Most cases are tables whose data function pairs an input with the full expected
// script, and the test function makes one call and one comparison. Nothing is run in a browser and
// no state passes between tests, so a change in blanks, line breaks or quoting fails here even if
// the script would behave the same. The setting helpers are covered too, with their key order and
// their idea of which stored values mean "on".
class TestEditorScripts : public QObject
{
  Q_OBJECT

private slots:
  void quoteForScript_data();
  void quoteForScript();
  void quoteScriptPath();
  void editScripts_data();
  void editScripts();
  void searchAndClipboard();
  void optionScripts_data();
  void optionScripts();
  void settingsPushOrder();
  void toggledSetting_data();
  void toggledSetting();
  void textOperations();
  void insertNumbersOnLines();
  void goToLine();
  void beautify_data();
  void beautify();
  void browserPreview();
};

void TestEditorScripts::quoteForScript_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("quoted");
  QTest::newRow("empty") << QString() << QString();
  QTest::newRow("plain") << QStringLiteral("abc") << QStringLiteral("abc");
  QTest::newRow("apostrophe") << QStringLiteral("it's") << QStringLiteral("it\\'s");
  QTest::newRow("backslash") << QStringLiteral("a\\b") << QStringLiteral("a\\\\b");
  // The backslash is doubled before the apostrophe gets its escape, so an
  // escaped apostrophe in the input cannot close the literal.
  QTest::newRow("backslash apostrophe") << QStringLiteral("\\'") << QStringLiteral("\\\\\\'");
  // A raw carriage return or line feed would break a single-quoted JavaScript literal, so each
  // becomes a two-character escape: the five characters here turn into eight.
  QTest::newRow("line ends") << QStringLiteral("a\r\nb\n") << QStringLiteral("a\\r\\nb\\n");
  QTest::newRow("unicode kept") << QStringLiteral("\u00e9\u20ac") << QStringLiteral("\u00e9\u20ac");
}

void TestEditorScripts::quoteForScript()
{
  QFETCH(QString, text);
  QFETCH(QString, quoted);
  QCOMPARE(QuoteForScript(text), quoted);
}

void TestEditorScripts::quoteScriptPath()
{
  // Backslashes become slashes and the apostrophe gets a backslash. The slashes must come first,
  // otherwise the escape's own backslash would be turned into a slash and the apostrophe would end
  // the literal.
  QCOMPARE(QuoteScriptPath(QStringLiteral("C:\\dir\\o'neil.txt")),
           QStringLiteral("C:/dir/o\\'neil.txt"));
}

void TestEditorScripts::editScripts_data()
{
  // The enum travels as an int, and editScripts casts it back before the call.
  QTest::addColumn<int>("command");
  QTest::addColumn<QString>("script");
  auto row = [](const char *name, Edit e, const char *s) {
    QTest::newRow(name) << int(e) << QString::fromLatin1(s);
  };
  row("undo", Edit::Undo, "editor.undo()");
  row("redo", Edit::Redo, "editor.redo()");
  // Folding is guarded by a non-empty selection, while the unfold row below uses the same
  // toggleFold call without a guard.
  row("fold selection", Edit::FoldSelection,
      "if(editor.getSelectedText().length > 0){editor.session.toggleFold()}");
  row("unfold selection", Edit::UnfoldSelection, "editor.session.toggleFold()");
  row("fold all", Edit::FoldAll, "editor.session.foldAll()");
  row("unfold all", Edit::UnfoldAll, "editor.session.unfold()");
  row("comments", Edit::ToggleComments, "editor.toggleCommentLines()");
  row("block comments", Edit::ToggleBlockComments, "editor.toggleBlockComment()");
  row("upper", Edit::MakeUpperCase, "editor.toUpperCase()");
  row("lower", Edit::MakeLowerCase, "editor.toLowerCase()");
  row("indent", Edit::Indent, "editor.blockIndent()");
  row("outdent", Edit::Outdent, "editor.blockOutdent()");
  row("inline editor", Edit::OpenInlineEditor,
      "if(inlineEnv.running === false) editor.execCommand('openInlineEditor')");
}

void TestEditorScripts::editScripts()
{
  QFETCH(int, command);
  QFETCH(QString, script);
  QCOMPARE(editScript(Edit(command)), script);
}

void TestEditorScripts::searchAndClipboard()
{
  QCOMPARE(executeEditorCommandName(), QStringLiteral("executeEditorCommand"));
  QCOMPARE(findArgument(), QStringLiteral("find"));
  QCOMPARE(replaceArgument(), QStringLiteral("replace"));
  QCOMPARE(findNextScript(), QStringLiteral("editor.findNext()"));
  // For SelectAll the command and its state name differ only in the case of the first letter, so
  // exact comparison is what tells the two functions apart.
  QCOMPARE(documentCommand(Clipboard::SelectAll), QStringLiteral("selectAll"));
  QCOMPARE(documentCommandState(Clipboard::SelectAll), QStringLiteral("SelectAll"));
  QCOMPARE(documentCommand(Clipboard::Cut), QStringLiteral("Cut"));
  QCOMPARE(documentCommandState(Clipboard::Paste), QStringLiteral("Paste"));
}

void TestEditorScripts::optionScripts_data()
{
  QTest::addColumn<QString>("key");
  QTest::addColumn<bool>("on");
  QTest::addColumn<QString>("script");
  // The row name is the key plus "on" or "off". The blank after the closing semicolon in the
  // scripts belongs to the compared text.
  auto row = [](const char *key, bool on, const char *s) {
    QTest::newRow(QByteArray(key).append(on ? " on" : " off").constData())
      << QString::fromLatin1(key) << on << QString::fromLatin1(s);
  };
  row(AppSettings::KeyRelativeLineNumbers, true, "editor.setOptions({ relativeLineNumbers: true}); ");
  row(AppSettings::KeyShowLineNumbers, false, "editor.setOptions({ showLineNumbers: false}); ");
  row(AppSettings::KeyShowIndents, true, "editor.setOptions({ displayIndentGuides: true}); ");
  row(AppSettings::KeyShowInvisibles, false, "editor.setOptions({ showInvisibles: false}); ");
  row(AppSettings::KeyShowGutter, true, "editor.setOptions({ showGutter: true}); ");
  row(AppSettings::KeyShowPrintMargin, false, "editor.setOptions({ printMargin: false}); ");
  row(AppSettings::KeyHighlightActiveLine, true, "editor.setOptions({ highlightActiveLine: true}); ");
  row(AppSettings::KeyHighlightSelectedWord, false,
      "editor.setOptions({ highlightSelectedWord: false}); ");
  row(AppSettings::KeyEnableBehaviours, true, "editor.setOptions({ behavioursEnabled: true}); ");
  row(AppSettings::KeyEnableAutoCompletion, false,
      "editor.setOptions({ enableLiveAutocompletion: false}); ");
  row(AppSettings::KeyEnableEmmet, true, "editor.setOptions({ enableEmmet: true}); ");
  // A key that is no on/off editor option gives an empty script, even when asked with true.
  row("Font Name", true, "");
}

void TestEditorScripts::optionScripts()
{
  QFETCH(QString, key);
  QFETCH(bool, on);
  QFETCH(QString, script);
  QCOMPARE(optionScript(key, on), script);
}

void TestEditorScripts::settingsPushOrder()
{
  // The size goes in as a quoted string with its unit, '14px', whereas wrap takes a bare true or
  // false.
  QCOMPARE(fontSizeScript(14), QStringLiteral("editor.setOptions({ fontSize: '14px'}); "));
  QCOMPARE(wrapScript(false), QStringLiteral("editor.setOptions({ wrap: false}); "));
  // The keys are written out as literal texts, so this catches a changed letter as well as a
  // changed order. "Show Print Marging" and "Highligt Selected Word" are the key texts as they
  // stand.
  const QList<QString> expected = {
    QStringLiteral("Has Relative Line Numbers"), QStringLiteral("Show Line Numbers"),
    QStringLiteral("Show Indents"), QStringLiteral("Show Invisibles"),
    QStringLiteral("Show Gutter"), QStringLiteral("Show Print Marging"),
    QStringLiteral("Highlight Active Line"), QStringLiteral("Highligt Selected Word"),
    QStringLiteral("Enable Behaviours"), QStringLiteral("Enable Auto Completion"),
    QStringLiteral("Enable Emmet")};
  QCOMPARE(settingsPushKeys(), expected);
  // Only 1 is shown to count as on; 2 is off just like 0, so a plain non-zero test would not do.
  QVERIFY(settingIsOn(1));
  QVERIFY(!settingIsOn(2));
  QVERIFY(!settingIsOn(0));
}

void TestEditorScripts::toggledSetting_data()
{
  QTest::addColumn<int>("old");
  QTest::addColumn<int>("stored");
  QTest::newRow("off") << 0 << 1;
  QTest::newRow("on") << 1 << 0;
  // This agrees with settingIsOn: 2 counts as off, so toggling stores 1. Computing 1 - old would
  // give -1 here.
  QTest::newRow("stray value turns on") << 2 << 1;
}

void TestEditorScripts::toggledSetting()
{
  QFETCH(int, old);
  QFETCH(int, stored);
  // The namespace must be written out, because the test method of the same name hides the function
  // inside this class. The same holds for insertNumbersOnLines and goToLine below.
  QCOMPARE(EditorScripts::toggledSetting(old), stored);
}

void TestEditorScripts::textOperations()
{
  // Editor rows count from 0, so getLength() names the row just after the last one. The text is
  // quoted by the function itself: the apostrophe and the line feed come out escaped.
  QCOMPARE(appendText(QStringLiteral("it's\n")),
           QStringLiteral("var session = editor.session;\n session.insert({row: "
                          "session.getLength(),column : 0}, 'it\\'s\\n');"));
  QCOMPARE(insertAtCursor(QStringLiteral("#ff0000")),
           QStringLiteral("editor.session.insert(editor.getCursorPosition(), '#ff0000')"));
  // With true the text goes in at the cursor's column on each line from the cursor's row to the
  // end. Shorter lines are filled with blanks first: with the cursor at column 5, a line of length
  // 3 gets two. The input x\' appears unchanged, so this function takes text that is already
  // quoted, unlike appendText; quoting it again would double the backslash.
  QCOMPARE(insertTextOnLines(QStringLiteral("x\\'"), true),
           QStringLiteral(
             "var lines = editor.session.doc.getAllLines().length;\nvar "
             "curPos=editor.getCursorPosition().column;\nfor(i= editor.getCursorPosition().row; i "
             "< lines; i++){\nvar lineLegth=editor.session.getLine(i).length;if(lineLegth < "
             "curPos){\nvar adjust='';\nfor(k = 0; k < (curPos - lineLegth); k++){adjust += ' "
             "';}\neditor.session.insert({row:i, column:lineLegth}, "
             "adjust)\n}\neditor.session.insert({row:i, column:curPos}, 'x\\'');\n}"));
  // With false the text goes to the end of each line, so neither the cursor's column nor the
  // filling with blanks appears in the script.
  QCOMPARE(insertTextOnLines(QStringLiteral(";"), false),
           QStringLiteral("var lines = editor.session.doc.getAllLines().length;\nfor(i= "
                          "editor.getCursorPosition().row; i < lines; i++){\nvar "
                          "lineLegth=editor.session.getLine(i).length;editor.session.insert({row:"
                          "i, column:lineLegth}, ';');\n}"));
}

void TestEditorScripts::insertNumbersOnLines()
{
  // Arguments are start, step and width. With 8, 1 and 2 the lines get 08, 09, 10 and so on: pad
  // puts zeros in front until the width is reached and never shortens a longer number. Short lines
  // are filled up to the cursor's column as in insertTextOnLines.
  QCOMPARE(EditorScripts::insertNumbersOnLines(8, 1, 2),
           QStringLiteral(
             "Number.prototype.pad = function(size) {\n var s = String(this);\n while (s.length < "
             "(size || 2)) {s = '0' + s;}\n return s;\n }\nvar curPos = "
             "editor.getCursorPosition().column;\nvar start = 8;\nvar inc = 1;\n\nvar lines = "
             "editor.session.doc.getAllLines().length;\nfor(i= editor.getCursorPosition().row; i "
             "< lines; i++){\nvar lineLegth=editor.session.getLine(i).length;if(lineLegth < "
             "curPos){\nvar adjust='';\nfor(k = 0; k < (curPos - lineLegth); k++){adjust += ' "
             "';}\neditor.session.insert({row:i, column:lineLegth}, "
             "adjust)\n}\neditor.session.insert({row:i, column:curPos}, (start).pad(2));start += "
             "inc;}"));
  // Only the two assignments are checked here: a negative start and a larger step are written into
  // the script as plain numbers.
  QVERIFY(EditorScripts::insertNumbersOnLines(-3, 10, 0)
            .contains(QStringLiteral("var start = -3;\nvar inc = 10;")));
}

void TestEditorScripts::goToLine()
{
  // Line and column reach the script as given, with no shift by one. The order of steps is fixed
  // too: forced resize, scrolling to the line, then placing the cursor.
  QCOMPARE(EditorScripts::goToLine(12, 3),
           QStringLiteral("editor.resize(true); \neditor.scrollToLine(12, true, true, function () "
                          "{}); \neditor.gotoLine(12, 3, true);"));
}

void TestEditorScripts::beautify_data()
{
  QTest::addColumn<QString>("language");
  QTest::addColumn<QString>("formatter");
  QTest::newRow("HTML") << QStringLiteral("HTML") << QStringLiteral("html_beautify");
  // PHP pages go through the HTML formatter.
  QTest::newRow("PHP") << QStringLiteral("PHP") << QStringLiteral("html_beautify");
  QTest::newRow("JavaScript") << QStringLiteral("JavaScript") << QStringLiteral("js_beautify");
  QTest::newRow("CSS") << QStringLiteral("CSS") << QStringLiteral("css_beautify");
  // The rows from here on have no formatter. The language must match exactly, so neither "PHP
  // (Blade Template)" nor lower-case "html" is taken for its near namesake.
  QTest::newRow("SCSS") << QStringLiteral("SCSS") << QString();
  QTest::newRow("Blade") << QStringLiteral("PHP (Blade Template)") << QString();
  QTest::newRow("Text") << QStringLiteral("Text") << QString();
  QTest::newRow("lower case") << QStringLiteral("html") << QString();
}

void TestEditorScripts::beautify()
{
  QFETCH(QString, language);
  QFETCH(QString, formatter);
  // No formatter means an empty script. Otherwise the script differs only in the function name,
  // and it trims the first line before the whole text is formatted and set back.
  const QString expected =
    formatter.isEmpty()
      ? QString()
      : QStringLiteral(" var val = editor.getValue();var array = val.split(/\\n/);array[0] = "
                       "array[0].trim();val = array.join('\\n');val = ")
          + formatter + QStringLiteral("(val);editor.setValue(val);");
  QCOMPARE(beautifyScript(language), expected);
}

void TestEditorScripts::browserPreview()
{
  // A window is opened only if there is none yet or the earlier one was closed, so repeated
  // previews reuse the same one.
  QCOMPARE(browserWindowScript(),
           QStringLiteral(" if(typeof logWindow !== 'object' || !logWindow || logWindow.closed){\n"
                          "var logWindow = window.open();}\n"));
  // The apostrophe is percent-encoded as %27 instead of getting a backslash, which keeps it from
  // ending the quoted address.
  QCOMPARE(browserNavigateScript(QStringLiteral("8080"), QStringLiteral("o'k.php")),
           QStringLiteral("logWindow.location.href='http://127.0.0.1:8080//o%27k.php'"));
  // Left as they are, # would start a fragment and ? a query, cutting the file name short. The
  // percent sign itself becomes %25, so that it is not read as the start of an escape.
  QCOMPARE(browserNavigateScript(QStringLiteral("8080"), QStringLiteral("it's #1? 100%.html")),
           QStringLiteral("logWindow.location.href='http://127.0.0.1:8080//it%27s%20%231%3F%20100%25.html'"));
}

ZARNIK_TEST_MAIN(TestEditorScripts)
#include "tst_editorscripts.moc"
