// ctest-labels: web
// Whitespace transforms: the line rules on a table of texts, and the command
// on a real editor page.
#include "common/testenv.h"

#include "core/commandids.h"
#include "core/commandregistry.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "ui/messagebox.h"
#include "texttools/whitespacetransforms.h"

#include <QFile>
#include <QTemporaryDir>

#include <optional>

using WhitespaceTransforms::Kind;

// Checks the transforms at two levels: a table of texts goes through the plain string function and
// is compared exactly, and two further tests run a transform on a loaded editor page. Both page
// tests write a temporary file, open it in a document, show a view on it and wait until its editor
// is loaded before they ask for anything. From there the work is asynchronous, so results are
// polled for or reported through a callback.
class TestWhitespaceTransforms : public QObject
{
  Q_OBJECT

private slots:
  void apply_data();
  void apply();
  void command_replacesEditorTextUndoably();
  void textChangedWhileTransformed_isKept();
};

// Rows carry command ids rather than kinds, so apply() also covers the mapping from a command to
// its kind.
void TestWhitespaceTransforms::apply_data()
{
  QTest::addColumn<int>("command");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("expected");
  // Space runs at the start, middle and end of the first line and a tab leading the second make
  // the five rules give five different results.
  const QString mixed = QStringLiteral("  a  b  \n\tc  ");
  auto row = [](const char *name, int id, const QString &in, const QString &out) {
    QTest::newRow(name) << id << in << out;
  };
  row("leading", CommandId::RemoveLeadingSpaces, mixed, QStringLiteral("a  b  \n\tc  "));
  row("trailing", CommandId::RemoveTrailingSpaces, mixed, QStringLiteral("  a  b\n\tc"));
  row("both", CommandId::RemoveLeadingTrailingSpaces, mixed, QStringLiteral("a  b\n\tc"));
  // Each run of spaces shrinks to one, at the line ends as well: "  a  b  " becomes " a b ". The
  // tab stays.
  row("extra", CommandId::RemoveExtraSpaces, mixed, QStringLiteral(" a b \n\tc "));
  // Lines are trimmed and joined with nothing between them: "a  b" and "c" give "a  bc". The tab
  // goes here, though the leading rule keeps it.
  row("single line", CommandId::TransformToSingleLine, mixed, QStringLiteral("a  bc"));
  // Walks the ids as one unbroken range, so an id placed between these two must also map to a kind
  // and meet these three rows.
  for (int id = CommandId::RemoveLeadingSpaces; id <= CommandId::TransformToSingleLine; ++id) {
    const QByteArray n = QByteArray::number(id);
    QTest::newRow(QByteArray(n + " final LF dropped").constData()) << id << QStringLiteral("x\n") << QStringLiteral("x");
    QTest::newRow(QByteArray(n + " empty").constData()) << id << QString() << QString();
    QTest::newRow(QByteArray(n + " greek and chinese").constData())
      << id << QStringLiteral("\u03b1\u03b2\u4e2d\u6587") << QStringLiteral("\u03b1\u03b2\u4e2d\u6587");
  }
  // A line of spaces alone turns empty, but its line break stays.
  row("spaces only, leading", CommandId::RemoveLeadingSpaces, QStringLiteral("   \nx"), QStringLiteral("\nx"));
  row("spaces only, extra", CommandId::RemoveExtraSpaces, QStringLiteral("   \nx"), QStringLiteral(" \nx"));
  row("spaces only, single", CommandId::TransformToSingleLine, QStringLiteral("   \nx"), QStringLiteral("x"));
  row("empty lines kept", CommandId::RemoveTrailingSpaces, QStringLiteral("a\n\nb"), QStringLiteral("a\n\nb"));
  // The first line ends in CR, so the space before it is not trailing and stays; only the space
  // after "b" goes.
  row("CR is a character", CommandId::RemoveTrailingSpaces, QStringLiteral("a \r\nb "), QStringLiteral("a \r\nb"));
  row("CR trimmed by single", CommandId::TransformToSingleLine, QStringLiteral("a \r\nb"), QStringLiteral("ab"));
}

void TestWhitespaceTransforms::apply()
{
  QFETCH(int, command);
  QFETCH(QString, text);
  QFETCH(QString, expected);
  // The result may be empty, and QVERIFY returns from the test before the dereference below in
  // that case.
  const auto kind = WhitespaceTransforms::kindForCommand(command);
  QVERIFY(kind);
  QCOMPARE(WhitespaceTransforms::apply(*kind, text), expected);
}

void TestWhitespaceTransforms::command_replacesEditorTextUndoably()
{
  SetAppMessageResponder([](const QString &) { return 1; });
  QVERIFY(!WhitespaceTransforms::kindForCommand(CommandId::Undo));
  CommandRegistry registry;
  CZarnikEditView *active = nullptr;
  // The getter captures the pointer by reference, so the view assigned to it later is seen without
  // registering again.
  WhitespaceTransforms::registerCommands(registry, [&active] { return active; });
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("ws.txt"));
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write("  a  \n  b  \n");
  // Closing writes out the buffered text before the document opens the same path.
  f.close();

  CZarnikEditDoc doc;
  CZarnikEditView view(&doc);
  QVERIFY(doc.OnOpenDocument(path));
  view.show();
  QVERIFY(ZarnikTest::waitFor([&] { return view.GetEditor()->isLoaded(); }, 30000));
  QVERIFY(!registry.isEnabled(CommandId::RemoveLeadingTrailingSpaces)); // no active view
  active = &view;
  QVERIFY(registry.run(CommandId::RemoveLeadingTrailingSpaces));
  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(view.GetEditor()), QStringLiteral("a\nb"), 10000);
  QTRY_VERIFY_WITH_TIMEOUT(view.commandEnabled(CommandId::Undo), 10000);
}

// The text changes after the transform took it and before it is put back
// (typing, a command): nothing of that is lost, the transform runs again on
// the new text; a busy page is waited for.
void TestWhitespaceTransforms::textChangedWhileTransformed_isKept()
{
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("typed.txt"));
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write("  a  \n  b  \n");
  f.close();
  CZarnikEditDoc doc;
  CZarnikEditView view(&doc);
  QVERIFY(doc.OnOpenDocument(path));
  view.show();
  CCodeEditor *editor = view.GetEditor();
  QVERIFY(ZarnikTest::waitFor([&] { return editor->isLoaded(); }, 30000));
  // Keeps the page's script thread busy for 1.5 seconds, so the calls below are made while it
  // cannot answer yet.
  editor->PostScript(QStringLiteral("var t = Date.now(); while (Date.now() - t < 1500) {} 1"));
  // Empty means the callback has not run, which a plain bool could not tell from a reported
  // failure.
  std::optional<bool> applied;
  WhitespaceTransforms::applyToEditor(editor, Kind::RemoveLeadingTrailingSpaces, [&applied](bool ok) { applied = ok; });
  // Queued behind the text's request, ahead of the text put back.
  editor->InsertAtCursor(QStringLiteral("typed  "));
  QVERIFY(ZarnikTest::waitFor([&] { return applied.has_value(); }, 30000));
  QCOMPARE(applied, std::optional<bool>(true));
  // The second run sees "  a  \n  b  \ntyped  ", so the inserted word is kept and its trailing
  // spaces are trimmed too.
  QCOMPARE(ZarnikTest::pageText(editor), QStringLiteral("a\nb\ntyped")); // the caret was at the end
}

ZARNIK_TEST_MAIN(TestWhitespaceTransforms)
#include "tst_whitespacetransforms.moc"
