// ctest-labels: web
// Multi Line Text Insertion and Go to Line against a real editor page: the
// text and number pages on tables of documents and carets, the sheet run by
// its command (OK acts and stays open), and the Go To Line dialog.
#include "common/testenv.h"

#include "core/commandids.h"
#include "core/commandregistry.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "texttools/digitedit.h"
#include "texttools/gotoline.h"
#include "texttools/insertatpropsheet.h"
#include "texttools/insertnumberat.h"
#include "texttools/inserttextat.h"
#include "texttools/texttoolscommands.h"
#include "ui/messagebox.h"
#include "ui/zarnikbutton.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

// Runs `interact` on the modal dialog of type T once the command's exec()
// shows it, then makes sure the dialog is gone so exec() returns even when
// a check failed. Polls from the event loop instead of waiting in a nested
// one: the dialog may make a page call of its own before it shows.
template <typename T>
void whenModal(std::function<void(T *)> interact)
{
  // On the heap because this function returns before the command runs, so the timer must outlive
  // it. The lambda below disposes of it.
  auto *poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, interact] {
    // The cast gives null for a modal widget of another type, so polling goes on until a T is in
    // front and visible.
    auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
      return;
    // Stopped before `interact`, which may run the event loop itself: another tick there would
    // enter `interact` a second time. deleteLater() is used because this code runs inside the
    // timer's own signal.
    poll->stop();
    poll->deleteLater();
    interact(dialog);
    // A dialog that `interact` already closed is hidden by now and keeps its result.
    if (dialog->isVisible())
      dialog->reject();
  });
  poll->start();
}

} // namespace

// All tests share one document, one view and one command registry, built once in initTestCase()
// because the page may take long to load. Tests that look at the text first replace it through
// load(), so they don't depend on what an earlier one left. The page is read back with text() and
// caret() under QTRY comparisons, since an edit need not have arrived there when a click returns.
class TestTextInsertion : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void insertText_data();
  void insertText();
  void insertNumber_data();
  void insertNumber();
  void insertCommand_okActsTwiceAndStaysOpen();
  void goToLine_data();
  void goToLine();
  void goToLineCommand_showsCountAndMovesCaret();
  void goToLine_withoutEditor_okOnlyCloses();
  void commands_disabledWithoutView();

private:
  // Replaces the document and puts the caret at row, column (0-based).
  void load(const QString &text, int row, int column);
  QString text() { return ZarnikTest::pageText(m_view->GetEditor()); }
  QString caret();
  CCodeEditor *editor() { return m_view->GetEditor(); }

  QTemporaryDir m_dir;
  // Declared before m_view, which is built on a raw pointer to it: members are destroyed in
  // reverse order, so the view goes first.
  std::unique_ptr<CZarnikEditDoc> m_doc;
  std::unique_ptr<CZarnikEditView> m_view;
  CommandRegistry m_registry;
  // What the registry's commands take as the current view; null stands for no view at all. Kept
  // apart from m_view so that a test can play that case while the page stays loaded.
  CZarnikEditView *m_active = nullptr;
};

void TestTextInsertion::initTestCase()
{
  // With a responder set, a message gets its answer at once and no modal box can halt the run.
  SetAppMessageResponder([](const QString &) { return 1; });
  // The getter reads m_active at the time of the call, so a test switches views by assigning the
  // member, without installing the commands again.
  TextToolsCommands::install(m_registry, [this] { return m_active; });
  const QString path = ZarnikTest::writeFile(m_dir, QStringLiteral("lines.txt"), "x\n");
  m_doc = std::make_unique<CZarnikEditDoc>();
  m_view = std::make_unique<CZarnikEditView>(m_doc.get());
  QVERIFY(m_doc->OnOpenDocument(path));
  m_view->resize(600, 400);
  m_view->show();
  // The helpers run script in the page, so no test may start before it has loaded. If this fails,
  // Qt Test skips the test functions.
  QVERIFY(ZarnikTest::waitFor([&] { return editor()->isLoaded(); }, 30000));
}

void TestTextInsertion::load(const QString &content, int row, int column)
{
  editor()->SetText(content);
  // Comes after SetText() because row and column refer to the new text. The selection is cleared
  // first, as moveCursorTo() alone does not drop one.
  editor()->PostScript(QStringLiteral("editor.selection.clearSelection(); editor.moveCursorTo(%1, %2)").arg(row).arg(column));
}

QString TestTextInsertion::caret()
{
  // The last expression is the script's value, so a caret on the third line after five characters
  // reads "2,5".
  return ZarnikTest::evalIn(editor(), QStringLiteral("var p = editor.getCursorPosition(); p.row + ',' + p.column")).toString();
}

void TestTextInsertion::insertText_data()
{
  QTest::addColumn<QString>("content");
  QTest::addColumn<int>("row");
  QTest::addColumn<int>("column");
  QTest::addColumn<QString>("insert");
  QTest::addColumn<bool>("atCursor");
  QTest::addColumn<QString>("expected");
  // The apostrophe would end a single-quoted script string and the final backslash would escape
  // its closing quote, so this text survives only if it is escaped on its way to the page.
  const QString quirky = QStringLiteral("it's C:\\dir\\");
  QTest::newRow("apostrophe and backslash at line ends")
    << "a\nbb\nccc" << 0 << 0 << quirky << false
    << QString(QStringLiteral("a") + quirky + QStringLiteral("\nbb") + quirky + QStringLiteral("\nccc") + quirky);
  // The inserted text is a backslash and an n, not a line break, followed by both kinds of quote.
  // It must arrive character for character.
  QTest::newRow("quote pair and escape look-alikes") << "a\nb" << 0 << 0 << "\\n'\"\\'" << false
                                                      << "a\\n'\"\\'\nb\\n'\"\\'";
  // The caret's column 5 applies to all lines: "xy" has two characters and gets three spaces
  // before the bar, while "abcdefgh" is split after the e.
  QTest::newRow("cursor column pads a short line") << "abcdef\nxy\nabcdefgh" << 0 << 5 << "|" << true
                                                   << "abcde|f\nxy   |\nabcde|fgh";
  // Padding does not depend on there being text to insert: "xy" still grows by three spaces to
  // reach column 5.
  QTest::newRow("empty text still pads") << "abcdef\nxy" << 0 << 5 << "" << true << "abcdef\nxy   ";
  // The caret is on row 1, so row 0 above it stays as it was.
  QTest::newRow("from the caret's line down") << "a\nb\nc" << 1 << 0 << "-" << true << "a\n-b\n-c";
  QTest::newRow("line ends from the caret's line") << "a\nb\nc" << 1 << 0 << ";" << false << "a\nb;\nc;";
  QTest::newRow("non-ASCII text") << "a\nb" << 0 << 1 << QStringLiteral("\u03b1\u4e2d") << true
                                  << QStringLiteral("a\u03b1\u4e2d\nb\u03b1\u4e2d");
}

void TestTextInsertion::insertText()
{
  QFETCH(QString, content);
  QFETCH(int, row);
  QFETCH(int, column);
  QFETCH(QString, insert);
  QFETCH(bool, atCursor);
  QFETCH(QString, expected);
  load(content, row, column);
  // The sheet gets a function that returns the editor, not the editor itself. Shown without
  // exec(), it can be driven directly from the test.
  CInsertAtPropSheet sheet([this] { return editor(); });
  sheet.show();
  QVERIFY(QTest::qWaitForWindowExposed(&sheet));
  CInsertTextAt *page = sheet.textPage();
  // "Cursor Position" is the choice on opening; checked before the click below can change it.
  QVERIFY(page->cursorPositionButton()->isChecked());
  page->textEdit()->setText(insert);
  (atCursor ? page->cursorPositionButton() : page->endOfLineButton())->click();
  QTest::mouseClick(sheet.okButton(), Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(text(), expected, 10000);
  QVERIFY(sheet.isVisible());
}

void TestTextInsertion::insertNumber_data()
{
  QTest::addColumn<QString>("content");
  QTest::addColumn<int>("row");
  QTest::addColumn<int>("column");
  QTest::addColumn<QString>("start");
  QTest::addColumn<QString>("increment");
  QTest::addColumn<QString>("zeros");
  QTest::addColumn<QString>("expected");
  // With nothing typed, start and increment count as 0 and the width as 2, so every line gets the
  // same 00.
  QTest::newRow("empty edits give 00") << "ab\ncd\nef" << 0 << 1 << "" << "" << "" << "a00b\nc00d\ne00f";
  // Three line feeds make four empty lines, numbered 8 to 11. A width of 0 is treated as two
  // digits, hence 08 and 09.
  QTest::newRow("no leading zeros means two digits") << "\n\n\n" << 0 << 0 << "8" << "1" << "0" << "08\n09\n10\n11";
  // The value is the total width, not a count of zeros to add: 8 becomes 0008 and 10 becomes 0010.
  QTest::newRow("four leading zeros") << "\n\n\n" << 0 << 0 << "8" << "1" << "4" << "0008\n0009\n0010\n0011";
  // Numbering begins at the caret's line with 1, 3, 5. "x" is filled with three spaces up to
  // column 4, and "skip" gets no number.
  QTest::newRow("short line padded, from the caret's line")
    << "skip\nabcde\nx\nabcdefg" << 1 << 4 << "1" << "2" << "1" << "skip\nabcd1e\nx   3\nabcd5efg";
  // The width is a minimum: 123 and 123 + 877 = 1000 are written in full although the width is 1.
  QTest::newRow("wider than the width") << "\n" << 0 << 0 << "123" << "877" << "1" << "123\n1000";
}

void TestTextInsertion::insertNumber()
{
  QFETCH(QString, content);
  QFETCH(int, row);
  QFETCH(int, column);
  QFETCH(QString, start);
  QFETCH(QString, increment);
  QFETCH(QString, zeros);
  QFETCH(QString, expected);
  load(content, row, column);
  CInsertAtPropSheet sheet([this] { return editor(); });
  sheet.show();
  QVERIFY(QTest::qWaitForWindowExposed(&sheet));
  // OK applies the page in front, so the number page has to be active before the click.
  sheet.setActivePage(1);
  CInsertNumberAt *page = sheet.numberPage();
  // An empty string types nothing, so the first row of the table tests the edits just as the sheet
  // opens them.
  QTest::keyClicks(page->startEdit(), start);
  QTest::keyClicks(page->incrementEdit(), increment);
  QTest::keyClicks(page->leadingZerosEdit(), zeros);
  QTest::mouseClick(sheet.okButton(), Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(text(), expected, 10000);
}

void TestTextInsertion::insertCommand_okActsTwiceAndStaysOpen()
{
  load(QStringLiteral("a\nb"), 0, 0);
  m_active = m_view.get();
  // The lambda only records what it sees. A failing QVERIFY inside it would return from the
  // lambda, not from the test, so the checks wait until run() is back.
  bool seen = false;
  bool stayedOpen = false;
  bool cursorReselected = false;
  QString title;
  QStringList tabs;
  // Has to be set up before run(), which does not return while the sheet is open.
  whenModal<CInsertAtPropSheet>([&](CInsertAtPropSheet *sheet) {
    seen = true;
    title = sheet->windowTitle();
    for (int i = 0; i < sheet->tabWidget()->count(); ++i)
      tabs << sheet->tabWidget()->tabText(i);
    QTest::keyClicks(sheet->textPage()->textEdit(), QStringLiteral("xy"));
    sheet->textPage()->endOfLineButton()->click();
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->okButton(), Qt::LeftButton);
    stayedOpen = sheet->isVisible();
    // Back on the text page, "Cursor Position" is chosen again.
    sheet->setActivePage(1);
    sheet->setActivePage(0);
    cursorReselected = sheet->textPage()->cursorPositionButton()->isChecked();
    // OK leaves the sheet open, so Cancel is what ends the modal run.
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
  });
  QVERIFY(m_registry.run(CommandId::MultiLineTextInsertion));
  // Reset before the checks, because a failing one leaves the function at once and would keep the
  // view active for later tests.
  m_active = nullptr;
  QVERIFY(seen);
  QCOMPARE(title, QStringLiteral("Multi Line Text Insertion"));
  QCOMPARE(tabs, (QStringList{QStringLiteral("Insert Text"), QStringLiteral("Insert Number")}));
  QVERIFY(stayedOpen);
  QVERIFY(cursorReselected);
  // Each OK added "xy" at the line ends: a, then axy, then axyxy.
  QTRY_COMPARE_WITH_TIMEOUT(text(), QStringLiteral("axyxy\nbxyxy"), 10000);
}

void TestTextInsertion::goToLine_data()
{
  QTest::addColumn<QString>("line");
  QTest::addColumn<QString>("column");
  QTest::addColumn<QString>("expected");
  // The line is typed counting from 1 and ends up as a row counting from 0, while the column is
  // used as typed: 3 and 5 give 2,5. An empty column stands for 1.
  QTest::newRow("empty column gives column 1") << "27" << "" << "26,1";
  QTest::newRow("line and column") << "3" << "5" << "2,5";
  // A typed 0 is not the same as an empty column: it goes to column 0. "007" is read as 7, which
  // is row 6.
  QTest::newRow("leading zeros") << "007" << "0" << "6,0";
}

void TestTextInsertion::goToLine()
{
  QFETCH(QString, line);
  QFETCH(QString, column);
  QFETCH(QString, expected);
  QString content;
  // Every line has at least 15 characters, so the columns in the table exist on whichever line is
  // chosen.
  for (int i = 1; i <= 40; ++i)
    content += QStringLiteral("line %1 of forty\n").arg(i);
  content.chop(1);
  load(content, 0, 0);
  CGotoLine dialog(editor());
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QTest::keyClicks(dialog.lineEdit(), line);
  QTest::keyClicks(dialog.columnEdit(), column);
  QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
  // Unlike the insertion sheet, this dialog closes on OK.
  QVERIFY(!dialog.isVisible());
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  QTRY_COMPARE_WITH_TIMEOUT(caret(), expected, 10000);
}

void TestTextInsertion::goToLineCommand_showsCountAndMovesCaret()
{
  QString content;
  for (int i = 1; i <= 40; ++i)
    content += QStringLiteral("line %1\n").arg(i);
  // Without the final line feed the document has exactly 40 lines; with it, an empty 41st would be
  // counted.
  content.chop(1);
  load(content, 0, 0);
  m_active = m_view.get();
  bool seen = false;
  QString countText;
  bool lineHasFocus = false;
  bool lettersRefused = false;
  bool openAfterEmptyOk = false;
  whenModal<CGotoLine>([&](CGotoLine *dialog) {
    seen = true;
    countText = dialog->lineCountLabel()->text();
    // Focus can arrive a little after the dialog becomes visible, so it is waited for.
    lineHasFocus = ZarnikTest::waitFor([&] { return dialog->lineEdit()->hasFocus(); }, 5000);
    // Return with no line typed must neither close the dialog nor move the caret.
    QTest::keyClick(dialog, Qt::Key_Return);
    openAfterEmptyOk = dialog->isVisible();
    // The x is refused and the digits around it are kept, leaving 27 for the Return that closes
    // the dialog.
    QTest::keyClicks(dialog->lineEdit(), QStringLiteral("2x7"));
    lettersRefused = dialog->lineEdit()->text() == QStringLiteral("27");
    QTest::keyClick(dialog->lineEdit(), Qt::Key_Return);
  });
  QVERIFY(m_registry.run(CommandId::GoToLine));
  m_active = nullptr;
  QVERIFY(seen);
  QCOMPARE(countText, QStringLiteral("40 lines in this document."));
  QVERIFY(lineHasFocus);
  QVERIFY(openAfterEmptyOk);
  QVERIFY(lettersRefused);
  QTRY_COMPARE_WITH_TIMEOUT(caret(), QStringLiteral("26,1"), 10000);
  QTRY_COMPARE_WITH_TIMEOUT(editor()->GetCaretText(), QStringLiteral("Ln: 27  Col:2"), 10000);
}

void TestTextInsertion::goToLine_withoutEditor_okOnlyCloses()
{
  // A null editor is allowed: the count stays empty, and OK has no caret to move but still closes
  // with Accepted.
  CGotoLine dialog(nullptr);
  QCOMPARE(dialog.lineCountLabel()->text(), QString());
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QTest::keyClicks(dialog.lineEdit(), QStringLiteral("3"));
  QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestTextInsertion::commands_disabledWithoutView()
{
  m_active = nullptr;
  // run() must refuse by returning false. No whenModal() is waiting here, so a dialog that did
  // open would block the test.
  for (int id : {int(CommandId::GoToLine), int(CommandId::MultiLineTextInsertion)}) {
    QVERIFY(!m_registry.isEnabled(id));
    QVERIFY(!m_registry.run(id)); // nothing modal opens
  }
  // Assigning the view is enough to enable both commands, since the registry asks for it on each
  // query.
  m_active = m_view.get();
  QVERIFY(m_registry.isEnabled(CommandId::GoToLine));
  QVERIFY(m_registry.isEnabled(CommandId::MultiLineTextInsertion));
  m_active = nullptr;
}

ZARNIK_TEST_MAIN(TestTextInsertion)
#include "tst_textinsertion.moc"
