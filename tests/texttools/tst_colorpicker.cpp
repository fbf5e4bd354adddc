// ctest-labels: web
// The colour picker against a real editor page: the palette button and its
// grid, a pick opening the "Color Ready" menu with the logo strip in the
// picked colour, Insert As writing at the caret without touching the
// clipboard, Copy As filling the clipboard without touching the document.
#include "common/testenv.h"

#include "core/commandids.h"
#include "core/commandregistry.h"
#include "core/csscolors.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "texttools/colormenubutton.h"
#include "texttools/colorpalettegrid.h"
#include "texttools/texttoolscommands.h"
#include "ui/messagebox.h"
#include "ui/mfcpopupmenuex.h"

#include <QAction>
#include <QClipboard>
#include <QColorDialog>
#include <QMenu>
#include <QTemporaryDir>

#include <memory>

namespace {

// Position of a CSS keyword in the list, which is also its cell number in the palette grid. The
// comparison is case-sensitive, and an unknown name gives -1.
int keywordIndex(const char *name)
{
  const QList<CssColorKeyword> &all = CssColorKeywords();
  for (int i = 0; i < all.size(); ++i)
    if (qstrcmp(all.at(i).name, name) == 0)
      return i;
  return -1;
}

QStringList itemTexts(QMenu *menu)
{
  QStringList texts;
  for (QAction *a : menu->actions())
    texts << a->text();
  return texts;
}

} // namespace

// The document, view and page are loaded once and shared by all slots, while the action and button
// are new for each. The picked colour lives outside the button and carries over, so the slots that
// expect blue must stay ahead of those that pick another colour.
class TestColorPicker : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void cleanup();
  void button_startsBlueAndFollowsItsCommand();
  void insertAs_data();
  void insertAs();
  void copyAs_data();
  void copyAs();
  void pick_opensColorReadyWithLogoInPickedColor();
  void pick_fromTornOffPalette();
  void moreColors_picksDialogColor();
  void commands_withoutView();

private:
  void load(const QString &text, int row, int column);
  // Valid once initTestCase has created the view.
  CCodeEditor *editor() { return m_view->GetEditor(); }

  // Members are destroyed in reverse order, so the view goes before the document it shows, and the
  // folder with the file goes after both.
  QTemporaryDir m_dir;
  std::unique_ptr<CZarnikEditDoc> m_doc;
  std::unique_ptr<CZarnikEditView> m_view;
  CommandRegistry m_registry;
  // Not owned. The installed commands read it at each call, so setting it to null is enough to act
  // as if no view were open.
  CZarnikEditView *m_active = nullptr;
  // What the frame does: a toolbar action for command 32912 run through the
  // registry, and the palette button over it.
  QAction *m_action = nullptr;
  CColorMenuButton *m_button = nullptr;
};

void TestColorPicker::initTestCase()
{
  // Answers application messages in code, so that none waits for a user.
  SetAppMessageResponder([](const QString &) { return 1; });
  // The lambda returns m_active as it is when a command asks, not as it is now, when it is still
  // null.
  TextToolsCommands::install(m_registry, [this] { return m_active; });
  const QString path = ZarnikTest::writeFile(m_dir, QStringLiteral("colors.css"), "a {}\n");
  m_doc = std::make_unique<CZarnikEditDoc>();
  m_view = std::make_unique<CZarnikEditView>(m_doc.get());
  QVERIFY(m_doc->OnOpenDocument(path));
  m_view->resize(600, 400);
  m_view->show();
  // The editor page loads asynchronously, and the slots that edit text rely on it being ready.
  QVERIFY(ZarnikTest::waitFor([&] { return editor()->isLoaded(); }, 30000));
}

void TestColorPicker::init()
{
  // Set again before each test because commands_withoutView leaves it null.
  m_active = m_view.get();
  m_action = new QAction(QStringLiteral("Color Picker"), this);
  m_action->setData(int(CommandId::ColorPicker));
  connect(m_action, &QAction::triggered, this, [this] { m_registry.run(CommandId::ColorPicker); });
  m_button = new CColorMenuButton(m_action);
  // A known text, so that a test can tell whether a command touched the clipboard.
  QGuiApplication::clipboard()->setText(QStringLiteral("clipboard before"));
}

void TestColorPicker::cleanup()
{
  // A pick leaves its menu open, and an open popup would take the mouse and keyboard input of the
  // next test.
  if (QWidget *popup = QApplication::activePopupWidget())
    popup->close();
  // The button goes first, because it was built on the action and follows its state.
  delete m_button;
  delete m_action;
  m_button = nullptr;
  m_action = nullptr;
}

// Sets the text before the caret, since replacing the text would disturb a caret placed earlier.
// Row and column count from 0: row 0, column 2 in "abc" lies between b and c.
void TestColorPicker::load(const QString &content, int row, int column)
{
  editor()->SetText(content);
  editor()->PostScript(QStringLiteral("editor.selection.clearSelection(); editor.moveCursorTo(%1, %2)").arg(row).arg(column));
}

void TestColorPicker::button_startsBlueAndFollowsItsCommand()
{
  QCOMPARE(m_button->color(), QColor(0, 0, 255));
  QCOMPARE(TextToolsCommands::pickedColor(), MakeColorRef(0, 0, 255));
  QCOMPARE(m_button->toolTip(), QStringLiteral("Color Picker"));
  m_action->setEnabled(false);
  QVERIFY(!m_button->isEnabled());
  m_action->setEnabled(true);
  QVERIFY(m_button->isEnabled());

  // The palette: every keyword, ten to a row, then "More Colors...".
  QMenu *palette = m_button->paletteMenu();
  auto *grid = palette->findChild<CColorPaletteGrid *>();
  QVERIFY(grid);
  QCOMPARE(grid->count(), 148);
  QCOMPARE(grid->columns(), 10);
  // With ten columns, cell 10 is the first of the second row. The 1 is needed because
  // QRect::bottom() is the last row of pixels inside the cell, not the one after it.
  QCOMPARE(grid->cellRect(10).top(), grid->cellRect(0).bottom() + 1 + CColorPaletteGrid::Gap);
  // The last of 148 cells, in row 14 and column 7 counted from 0. Its centre must map back to the
  // same index even though that row is not full.
  QCOMPARE(grid->indexAt(grid->cellRect(147).center()), 147);
  QCOMPARE(palette->actions().last()->text(), QStringLiteral("More Colors..."));
  QVERIFY(palette->isTearOffEnabled());
}

void TestColorPicker::insertAs_data()
{
  QTest::addColumn<int>("id");
  QTest::addColumn<QString>("expected");
  // The caret sits after "ab", so the colour text lands between "ab" and "c".
  QTest::newRow("HTML") << int(CommandId::InsertColorHtml) << "ab#0000ffc";
  QTest::newRow("RGB") << int(CommandId::InsertColorRgb) << "abrgb(0, 0, 255)c";
  // Pure blue is hue 240 with full saturation and value. In the HSL row below, the same colour has
  // a lightness of 50.
  QTest::newRow("HSV") << int(CommandId::InsertColorHsv) << "abhsv(240, 100.0, 100.0)c";
  QTest::newRow("HSL") << int(CommandId::InsertColorHsl) << "abhsl(240, 100.0, 50.0)c";
  QTest::newRow("CMYK") << int(CommandId::InsertColorCmyk) << "abcmyk(100.0000, 100.0000, 0.0000, 0.0000)c";
}

void TestColorPicker::insertAs()
{
  QFETCH(int, id);
  QFETCH(QString, expected);
  load(QStringLiteral("abc"), 0, 2);
  QVERIFY(m_registry.run(id));
  // The insertion travels to the page and takes effect later, so the text is polled.
  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(editor()), expected, 10000);
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("clipboard before"));
}

void TestColorPicker::copyAs_data()
{
  QTest::addColumn<int>("id");
  QTest::addColumn<QString>("expected");
  QTest::newRow("HTML") << int(CommandId::CopyColorHtml) << "#0000ff";
  QTest::newRow("RGB") << int(CommandId::CopyColorRgb) << "rgb(0, 0, 255)";
  QTest::newRow("HSV") << int(CommandId::CopyColorHsv) << "hsv(240, 100.0, 100.0)";
  QTest::newRow("HSL") << int(CommandId::CopyColorHsl) << "hsl(240, 100.0, 50.0)";
  QTest::newRow("CMYK") << int(CommandId::CopyColorCmyk) << "cmyk(100.0000, 100.0000, 0.0000, 0.0000)";
}

void TestColorPicker::copyAs()
{
  QFETCH(int, id);
  QFETCH(QString, expected);
  load(QStringLiteral("abc"), 0, 2);
  // Reading the text back first confirms that the load has reached the page, so the same check at
  // the end compares with a known state.
  QCOMPARE(ZarnikTest::pageText(editor()), QStringLiteral("abc"));
  QVERIFY(m_registry.run(id));
  // Compared at once: the clipboard is filled before run() returns.
  QCOMPARE(QGuiApplication::clipboard()->text(), expected);
  // A later page call sees the document as it was: nothing was inserted.
  QCOMPARE(ZarnikTest::pageText(editor()), QStringLiteral("abc"));
}

void TestColorPicker::pick_opensColorReadyWithLogoInPickedColor()
{
  // "color: " is seven characters long, so the caret stands just before the semicolon.
  load(QStringLiteral("color: ;"), 0, 7);
  QMenu *palette = m_button->paletteMenu();
  palette->popup(QPoint(100, 100));
  QVERIFY(QTest::qWaitForWindowExposed(palette));
  auto *grid = palette->findChild<CColorPaletteGrid *>();
  QVERIFY(grid);
  const int purple = keywordIndex("RebeccaPurple");
  QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(purple).center());

  QTRY_VERIFY(!palette->isVisible());
  QCOMPARE(m_button->color(), QColor(102, 51, 153));
  QCOMPARE(TextToolsCommands::pickedColor(), MakeColorRef(102, 51, 153));
  CMFCPopupMenuEx *ready = nullptr;
  // The assignment inside the condition is intended: it is repeated until the popup is the
  // expected menu type, and ready then keeps the pointer for the checks below.
  QTRY_VERIFY((ready = qobject_cast<CMFCPopupMenuEx *>(QApplication::activePopupWidget())));
  QCOMPARE(ready->title(), QStringLiteral("Color Ready"));
  QCOMPARE(ready->logoWidth(), 30);
  QCOMPARE(ready->logoColor(), QColor(102, 51, 153));
  QVERIFY(QTest::qWaitForWindowExposed(ready));
  const QImage image = ready->grab().toImage();
  // x = 10 lies inside the 30 pixel logo strip, and half the height keeps clear of the frame. This
  // checks the painted pixel, not just the stored colour.
  QCOMPARE(QColor(image.pixel(10, image.height() / 2)), QColor(102, 51, 153));
  QCOMPARE(itemTexts(ready), (QStringList{QStringLiteral("Insert As.."), QStringLiteral("Copy As..")}));
  QMenu *insertAs = ready->actions().at(0)->menu();
  QMenu *copyAs = ready->actions().at(1)->menu();
  const QStringList formats{"HTML", "RGB", "HSV", "HSL", "CMYK"};
  QCOMPARE(itemTexts(insertAs), formats);
  QCOMPARE(itemTexts(copyAs), formats);
  QCOMPARE(insertAs->actions().at(0)->data().toInt(), int(CommandId::InsertColorHtml));
  // The first Insert entry and the last Copy entry are checked, which catches swapped submenus as
  // well as a shifted order.
  QCOMPARE(copyAs->actions().at(4)->data().toInt(), int(CommandId::CopyColorCmyk));

  insertAs->actions().at(0)->trigger();
  // 102, 51 and 153 are 66, 33 and 99 in hexadecimal, written in front of the semicolon.
  QTRY_COMPARE_WITH_TIMEOUT(ZarnikTest::pageText(editor()), QStringLiteral("color: #663399;"), 10000);
}

void TestColorPicker::pick_fromTornOffPalette()
{
  QMenu *palette = m_button->paletteMenu();
  palette->showTearOffMenu(QPoint(200, 200));
  CColorPaletteGrid *torn = nullptr;
  QTRY_VERIFY(palette->isTearOffMenuVisible());
  // The torn-off window is a top-level of its own with its own grid.
  for (QWidget *window : QApplication::topLevelWidgets())
    if (window != palette && window->isVisible())
      if (auto *grid = window->findChild<CColorPaletteGrid *>())
        torn = grid;
  // The search leaves out the palette menu itself, so a grid found here belongs to the torn-off
  // window.
  QVERIFY(torn);
  QVERIFY(QTest::qWaitForWindowExposed(torn->window()));
  QTest::mouseClick(torn, Qt::LeftButton, {}, torn->cellRect(keywordIndex("Gold")).center());
  QCOMPARE(m_button->color(), QColor(255, 215, 0));
  QTRY_VERIFY(qobject_cast<CMFCPopupMenuEx *>(QApplication::activePopupWidget()));
  // The torn-off palette stays for the next pick.
  QVERIFY(palette->isTearOffMenuVisible());
  // Closed here because it is a window of its own that would otherwise stay open after the pick.
  palette->hideTearOffMenu();
}

void TestColorPicker::moreColors_picksDialogColor()
{
  // Must be queued before the trigger below, which does not return while the dialog is open. The
  // dialog's own event loop runs the timer, and the lambda then sets a colour and accepts.
  QTimer::singleShot(0, this, [] {
    if (auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget())) {
      dialog->setCurrentColor(QColor(1, 2, 3));
      dialog->accept();
    }
  });
  QAction *more = m_button->paletteMenu()->actions().last();
  QCOMPARE(more->text(), QStringLiteral("More Colors..."));
  more->trigger();
  // The dialog has been accepted by now, so the picked colour can be compared without a retry.
  QCOMPARE(TextToolsCommands::pickedColor(), MakeColorRef(1, 2, 3));
  QTRY_VERIFY(qobject_cast<CMFCPopupMenuEx *>(QApplication::activePopupWidget()));
}

void TestColorPicker::commands_withoutView()
{
  m_active = nullptr;
  // The colour picker itself plus the first and last format of each group must be disabled when
  // there is no view.
  for (int id : {int(CommandId::ColorPicker), int(CommandId::InsertColorHtml), int(CommandId::InsertColorCmyk),
                 int(CommandId::CopyColorHtml), int(CommandId::CopyColorCmyk)})
    QVERIFY2(!m_registry.isEnabled(id), qPrintable(QString::number(id)));
  // A disabled command is refused with false and must not reach the clipboard, which the next line
  // confirms.
  QVERIFY(!m_registry.run(CommandId::CopyColorHtml));
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("clipboard before"));
  // Edit Box is there and does nothing, with or without a view.
  QVERIFY(m_registry.isEnabled(CommandId::ColorEditBox));
  // True means that the command was handled, even though it has no effect.
  QVERIFY(m_registry.run(CommandId::ColorEditBox));
  QVERIFY(!m_registry.isServed(33000)); // the copy commands are five ids, not a range
}

ZARNIK_TEST_MAIN(TestColorPicker)
#include "tst_colorpicker.moc"
