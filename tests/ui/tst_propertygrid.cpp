// The property grid on its own: order, description area, modified marking and
// in-place editing with mouse and keyboard.

#include "common/testenv.h"
#include "ui/propertygrid.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

// Drives a real, shown grid with synthetic keys and clicks, and compares what it holds, what it
// displays and what it signals. Each test starts from the same five properties in two groups,
// built by init() and thrown away by cleanup(), so edits do not carry over. A typical test selects
// a row, opens its in-place editor, acts on that editor and then checks the stored value against
// the count of propertyChanged signals. Editors may close only after control returns to the event
// loop, so most checks for a closed editor poll.
class TestPropertyGrid : public QObject
{
  Q_OBJECT

private slots:
  void init();
  void cleanup();

  void rows_keepInsertionOrderUnderGroups();
  void selectingRow_showsNameAndDescription();
  void valueChanges_signalOnlyForUserChanges_andMarkBold();
  void keyboard_listPickAppliesAtOnce();
  void keyboard_typingStartsTextEdit_enterConfirms_escapeReverts();
  void keyboard_digitsAcceptOnlyFourDigits();
  void keyboard_tabConfirmsAndMovesOn();
  void mouse_clickOnValueOpensEditor_clickElsewhereConfirms();
  void mouse_doubleClickOnNameCyclesOptions();
  void listValueOutsideOptions_keptUntilPick();
  void browse_data();
  void browse();

private:
  // Both helpers give viewport coordinates, so the clicks must be sent to the tree's viewport and
  // not to the tree itself.
  QRect valueRect(CGridProperty *p) const;
  QRect nameRect(CGridProperty *p) const;

  CPropertyGrid *m_grid = nullptr;
  // Handles into the current grid. cleanup() does not reset them; init() assigns them again before
  // the next test uses them.
  CGridProperty *m_colour = nullptr;
  CGridProperty *m_name = nullptr;
  CGridProperty *m_port = nullptr;
  CGridProperty *m_file = nullptr;
  CGridProperty *m_folder = nullptr;
};

void TestPropertyGrid::init()
{
  // Has no parent, so cleanup() must delete it.
  m_grid = new CPropertyGrid;
  QTreeWidgetItem *a = m_grid->addGroup(QStringLiteral("Looks"));
  // The value starts on the middle option: one step down reaches "Blue", and one more has to wrap
  // to "Red". The number after the description is the id that findProperty() looks up.
  m_colour = m_grid->addListProperty(a, QStringLiteral("Colour"), QStringLiteral("Green"),
                                     QStringLiteral("Pick a colour"), 7,
                                     {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")});
  m_name = m_grid->addTextProperty(a, QStringLiteral("Name"), QStringLiteral("old"), QStringLiteral("Any text"), 3);
  QTreeWidgetItem *b = m_grid->addGroup(QStringLiteral("Paths"));
  // Here 9 is the id and 4 the largest number of digits the editor takes.
  m_port = m_grid->addDigitsProperty(b, QStringLiteral("Port"), QStringLiteral("8080"), QStringLiteral("Digits"), 9, 4);
  // The last argument picks the kind of path: false for a file, true for a folder. One starts
  // empty and the other filled, so browse() covers both starting values.
  m_file = m_grid->addPathProperty(b, QStringLiteral("File"), QString(), QStringLiteral("A file"), 1, false);
  m_folder = m_grid->addPathProperty(b, QStringLiteral("Folder"), QStringLiteral("/tmp"), QStringLiteral("A folder"),
                                     2, true);
  m_grid->resize(420, 420);
  m_grid->show();
  QApplication::setActiveWindow(m_grid);
  // Key and focus handling needs an active window, so this wait comes before the tree is given the
  // focus.
  QVERIFY(QTest::qWaitForWindowActive(m_grid));
  m_grid->tree()->setFocus();
}

void TestPropertyGrid::cleanup()
{
  delete m_grid;
  m_grid = nullptr;
}

QRect TestPropertyGrid::valueRect(CGridProperty *p) const
{
  // The item's rectangle spans both columns. Moving only its left edge by the width of column 0
  // leaves the value part; callers click its centre, well away from the column border.
  return m_grid->tree()->visualItemRect(m_grid->itemOf(p)).adjusted(m_grid->tree()->columnWidth(0), 0, 0, 0);
}

QRect TestPropertyGrid::nameRect(CGridProperty *p) const
{
  // Same row rectangle, cut to the width of the name column.
  QRect r = m_grid->tree()->visualItemRect(m_grid->itemOf(p));
  r.setWidth(m_grid->tree()->columnWidth(0));
  return r;
}

void TestPropertyGrid::rows_keepInsertionOrderUnderGroups()
{
  // Groups come back in the order they were added, as the properties within them do.
  QCOMPARE(m_grid->groupNames(), QStringList({QStringLiteral("Looks"), QStringLiteral("Paths")}));
  QStringList names;
  for (CGridProperty *p : m_grid->properties())
    names << p->groupName() + QLatin1Char('/') + p->name();
  // "Colour" before "Name" and "Port" before "File": never sorted.
  QCOMPARE(names, QStringList({QStringLiteral("Looks/Colour"), QStringLiteral("Looks/Name"),
                               QStringLiteral("Paths/Port"), QStringLiteral("Paths/File"),
                               QStringLiteral("Paths/Folder")}));
  QTreeWidgetItem *header = m_grid->tree()->headerItem();
  QCOMPARE(header->text(0), QStringLiteral("Option"));
  QCOMPARE(header->text(1), QStringLiteral("Value"));
  QVERIFY(!m_grid->tree()->isHeaderHidden());
  QCOMPARE(m_grid->itemOf(m_port)->text(1), QStringLiteral("8080"));
  QCOMPARE(m_grid->findProperty(9), m_port);
  // An unknown id gives null, not some default property.
  QCOMPARE(m_grid->findProperty(42), nullptr);
}

void TestPropertyGrid::selectingRow_showsNameAndDescription()
{
  m_grid->setCurrentProperty(m_colour);
  QCOMPARE(m_grid->descriptionName(), QStringLiteral("Colour"));
  QCOMPARE(m_grid->descriptionText(), QStringLiteral("Pick a colour"));
  QTest::keyClick(m_grid->tree(), Qt::Key_Down);
  QCOMPARE(m_grid->currentProperty(), m_name);
  QCOMPARE(m_grid->descriptionName(), QStringLiteral("Name"));
  QCOMPARE(m_grid->descriptionText(), QStringLiteral("Any text"));
  QTest::keyClick(m_grid->tree(), Qt::Key_Down); // the "Paths" group row
  // A group row is current in the tree but has no property, so callers of currentProperty() must
  // expect null. The description area then shows the group's title and clears the text left from
  // "Name".
  QCOMPARE(m_grid->currentProperty(), nullptr);
  QCOMPARE(m_grid->descriptionName(), QStringLiteral("Paths"));
  QCOMPARE(m_grid->descriptionText(), QString());
}

void TestPropertyGrid::valueChanges_signalOnlyForUserChanges_andMarkBold()
{
  // Counts signals over the whole test, so each later count includes the earlier ones.
  QSignalSpy changed(m_grid, &CPropertyGrid::propertyChanged);
  QTreeWidgetItem *item = m_grid->itemOf(m_name);
  QVERIFY(!item->font(1).bold());

  // Setting a value from code updates the row and its marking but stays silent; commitValue()
  // below is the path that signals.
  m_grid->setValue(m_name, QStringLiteral("by code"));
  QCOMPARE(changed.count(), 0);
  QCOMPARE(item->text(1), QStringLiteral("by code"));
  QVERIFY(item->font(1).bold()); // differs from the value it was created with

  QVERIFY(!m_grid->commitValue(m_name, QStringLiteral("by code"))); // same value: no change
  QCOMPARE(changed.count(), 0);
  // The marking compares with the value given at creation, not with the previous one: "old" to "by
  // code" turns bold, and "old" again clears it.
  QVERIFY(m_grid->commitValue(m_name, QStringLiteral("old")));
  QCOMPARE(changed.count(), 1);
  // The signal's first argument is the property that changed.
  QCOMPARE(changed.at(0).at(0).value<CGridProperty *>(), m_name);
  QVERIFY(!item->font(1).bold()); // back to the original value
  QVERIFY(!item->font(0).bold());
}

void TestPropertyGrid::keyboard_listPickAppliesAtOnce()
{
  QSignalSpy changed(m_grid, &CPropertyGrid::propertyChanged);
  m_grid->setCurrentProperty(m_colour);
  QTest::keyClick(m_grid->tree(), Qt::Key_Return);
  // Read straight after the key, without polling: Return must open the editor before the key call
  // comes back.
  auto *combo = qobject_cast<QComboBox *>(m_grid->activeEditor());
  QVERIFY(combo);
  QCOMPARE(combo->currentText(), QStringLiteral("Green"));
  QVERIFY(!combo->isEditable());
  QCOMPARE(combo->count(), 3);

  // From "Green" at index 1 to "Blue" at index 2.
  QTest::keyClick(combo, Qt::Key_Down);
  QCOMPARE(m_colour->value(), QStringLiteral("Blue")); // applied without leaving the editor
  QCOMPARE(changed.count(), 1);
  QVERIFY(m_grid->itemOf(m_colour)->font(1).bold());

  // Escape closes the list but does not take back the pick, since that was applied already; a text
  // edit differs, as its typing is still unconfirmed.
  QTest::keyClick(combo, Qt::Key_Escape);
  QTRY_COMPARE(m_grid->activeEditor(), nullptr);
  QCOMPARE(m_colour->value(), QStringLiteral("Blue"));
  QCOMPARE(changed.count(), 1);

  // Typing a letter on the row picks the option starting with it.
  QTest::keyClick(m_grid->tree(), Qt::Key_R);
  // This works with no editor open, and it signals like a pick in the list.
  QCOMPARE(m_colour->value(), QStringLiteral("Red"));
  QCOMPARE(changed.count(), 2);
}

void TestPropertyGrid::keyboard_typingStartsTextEdit_enterConfirms_escapeReverts()
{
  QSignalSpy changed(m_grid, &CPropertyGrid::propertyChanged);
  m_grid->setCurrentProperty(m_name);
  // The first letter goes to the tree, which opens the editor with it; the remaining letters must
  // be sent to that editor.
  QTest::keyClicks(m_grid->tree(), QStringLiteral("n"));
  auto *edit = qobject_cast<QLineEdit *>(m_grid->activeEditor());
  QVERIFY(edit);
  QTest::keyClicks(edit, QStringLiteral("ew"));
  QCOMPARE(edit->text(), QStringLiteral("new")); // the first key replaced the old text
  QCOMPARE(changed.count(), 0);                  // nothing until confirmed
  QTest::keyClick(edit, Qt::Key_Return);
  QTRY_COMPARE(m_grid->activeEditor(), nullptr);
  QCOMPARE(m_name->value(), QStringLiteral("new"));
  QCOMPARE(changed.count(), 1);

  // F2 opens the editor on the present value, unlike a typed letter, which replaces it.
  QTest::keyClick(m_grid->tree(), Qt::Key_F2);
  edit = qobject_cast<QLineEdit *>(m_grid->activeEditor());
  QVERIFY(edit);
  QCOMPARE(edit->text(), QStringLiteral("new"));
  QTest::keyClicks(edit, QStringLiteral("xyz"));
  QTest::keyClick(edit, Qt::Key_Escape);
  QTRY_COMPARE(m_grid->activeEditor(), nullptr);
  QCOMPARE(m_name->value(), QStringLiteral("new"));
  QCOMPARE(m_grid->itemOf(m_name)->text(1), QStringLiteral("new"));
  // Still the one signal from "new": the abandoned text was neither stored nor announced.
  QCOMPARE(changed.count(), 1);
}

void TestPropertyGrid::keyboard_digitsAcceptOnlyFourDigits()
{
  m_grid->setCurrentProperty(m_port);
  QTest::keyClick(m_grid->tree(), Qt::Key_F2);
  auto *edit = qobject_cast<QLineEdit *>(m_grid->activeEditor());
  QVERIFY(edit);
  // Without this the typed digits would meet the existing "8080", which already fills the four
  // places.
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("1a2-3 4567"));
  // The letter, dash and space are refused one by one while the digits around them get in. After
  // 1, 2, 3 and 4 the field is full, so 5, 6 and 7 are dropped.
  QCOMPARE(edit->text(), QStringLiteral("1234"));
  QTest::keyClick(edit, Qt::Key_Return);
  QTRY_COMPARE(m_grid->activeEditor(), nullptr);
  QCOMPARE(m_port->value(), QStringLiteral("1234"));

  // An emptied field is a value too.
  QTest::keyClick(m_grid->tree(), Qt::Key_F2);
  edit = qobject_cast<QLineEdit *>(m_grid->activeEditor());
  QVERIFY(edit);
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClick(edit, Qt::Key_Return);
  QTRY_COMPARE(m_grid->activeEditor(), nullptr);
  // QString compares a null string equal to an empty one, so this accepts either form.
  QCOMPARE(m_port->value(), QString());
}

void TestPropertyGrid::keyboard_tabConfirmsAndMovesOn()
{
  m_grid->setCurrentProperty(m_port);
  QTest::keyClick(m_grid->tree(), Qt::Key_Return);
  auto *edit = qobject_cast<QLineEdit *>(m_grid->activeEditor());
  QVERIFY(edit);
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("80"));
  QTest::keyClick(edit, Qt::Key_Tab);
  // The value must be stored by the time the key call returns; moving to the next row may follow
  // later, so the two checks below poll.
  QCOMPARE(m_port->value(), QStringLiteral("80"));
  QTRY_COMPARE(m_grid->currentProperty(), m_file);
  // Tab also opens the editor of the row it reaches, so several values can be filled in without
  // the mouse.
  QTRY_VERIFY(qobject_cast<QLineEdit *>(m_grid->activeEditor()));
}

void TestPropertyGrid::mouse_clickOnValueOpensEditor_clickElsewhereConfirms()
{
  QSignalSpy changed(m_grid, &CPropertyGrid::propertyChanged);
  QWidget *viewport = m_grid->tree()->viewport();
  QTest::mouseClick(viewport, Qt::LeftButton, {}, valueRect(m_name).center());
  QCOMPARE(m_grid->currentProperty(), m_name);
  auto *edit = qobject_cast<QLineEdit *>(m_grid->activeEditor());
  QVERIFY(edit);
  // Changes only the editor's text; the property keeps "old" until something confirms the edit.
  edit->setText(QStringLiteral("clicked"));

  // A click on another row's name confirms the edit and selects that row
  // without opening its editor.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, nameRect(m_colour).center());
  QTRY_COMPARE(m_grid->activeEditor(), nullptr);
  QCOMPARE(m_name->value(), QStringLiteral("clicked"));
  QCOMPARE(changed.count(), 1);
  QCOMPARE(m_grid->currentProperty(), m_colour);

  // The row is already selected by the click on its name, and a click on its value now opens the
  // list.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, valueRect(m_colour).center());
  QVERIFY(qobject_cast<QComboBox *>(m_grid->activeEditor()));
}

void TestPropertyGrid::mouse_doubleClickOnNameCyclesOptions()
{
  QSignalSpy changed(m_grid, &CPropertyGrid::propertyChanged);
  QWidget *viewport = m_grid->tree()->viewport();
  // Each double-click steps one option on and signals once: "Green" to "Blue", then "Blue" to
  // "Red".
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, nameRect(m_colour).center());
  QCOMPARE(m_colour->value(), QStringLiteral("Blue"));
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, nameRect(m_colour).center());
  QCOMPARE(m_colour->value(), QStringLiteral("Red")); // wraps to the first option
  QCOMPARE(changed.count(), 2);

  // On a text property a double-click changes nothing.
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, nameRect(m_name).center());
  QCOMPARE(m_name->value(), QStringLiteral("old"));
  QCOMPARE(changed.count(), 2);
}

void TestPropertyGrid::listValueOutsideOptions_keptUntilPick()
{
  QSignalSpy changed(m_grid, &CPropertyGrid::propertyChanged);
  // Values set from code are not checked against the options, and this one sends no signal, so the
  // count stays at 0 up to the end.
  m_grid->setValue(m_colour, QStringLiteral("Purple"));
  m_grid->setCurrentProperty(m_colour);
  QTest::keyClick(m_grid->tree(), Qt::Key_F2);
  auto *combo = qobject_cast<QComboBox *>(m_grid->activeEditor());
  QVERIFY(combo);
  // The list shows no selection for a value it does not know, rather than falling back to the
  // first option.
  QCOMPARE(combo->currentIndex(), -1);
  // Confirming without a pick must leave the value alone; writing the empty selection back would
  // lose "Purple".
  QTest::keyClick(combo, Qt::Key_Return);
  QTRY_COMPARE(m_grid->activeEditor(), nullptr);
  QCOMPARE(m_colour->value(), QStringLiteral("Purple"));
  QCOMPARE(changed.count(), 0);
}

// Crosses both path kinds with both outcomes of the chooser, giving four rows.
void TestPropertyGrid::browse_data()
{
  QTest::addColumn<bool>("folder");
  QTest::addColumn<bool>("cancel");
  QTest::newRow("file chosen") << false << false;
  QTest::newRow("file cancelled") << false << true;
  QTest::newRow("folder chosen") << true << false;
  QTest::newRow("folder cancelled") << true << true;
}

void TestPropertyGrid::browse()
{
  QFETCH(bool, folder);
  QFETCH(bool, cancel);
  CGridProperty *p = folder ? m_folder : m_file;
  const QString before = p->value();
  QSignalSpy changed(m_grid, &CPropertyGrid::propertyChanged);

  // The chooser below holds references to these locals, so it may run only while this function
  // does. cleanup() deletes the grid that keeps it before the next row starts.
  int calls = 0;
  // Starts as a kind that neither row expects, so the comparison below cannot pass on the initial
  // value.
  CGridProperty::Kind askedKind = CGridProperty::Kind::Text;
  QString shownValue;
  // Stands in for the dialog: it records what it was asked and answers at once. An empty optional
  // means cancelled, which keeps it apart from a chosen path that is an empty string.
  m_grid->setPathChooser([&](QWidget *, const CGridProperty &asked) -> std::optional<QString> {
    ++calls;
    askedKind = asked.kind();
    shownValue = asked.value();
    if (cancel)
      return std::nullopt;
    return QStringLiteral("/chosen/path");
  });

  QTest::mouseClick(m_grid->tree()->viewport(), Qt::LeftButton, {}, valueRect(p).center());
  auto *edit = qobject_cast<QLineEdit *>(m_grid->activeEditor());
  QVERIFY(edit);
  // The button is an action inside the line edit, found by its object name; renaming that object
  // breaks this lookup.
  QAction *button = edit->findChild<QAction *>(QStringLiteral("browse"));
  QVERIFY(button);
  button->trigger();

  // Polled because the chooser may run only after trigger() has returned. The checks that follow
  // do not poll, so the value must be written by the time the event loop gives control back.
  QTRY_COMPARE(calls, 1);
  QCOMPARE(askedKind, folder ? CGridProperty::Kind::FolderPath : CGridProperty::Kind::FilePath);
  QCOMPARE(shownValue, before);
  QCOMPARE(m_grid->activeEditor(), nullptr); // the editor closed before the dialog opened
  QCOMPARE(p->value(), cancel ? before : QStringLiteral("/chosen/path"));
  // A cancelled choice sends no signal, and a chosen path sends exactly one although the editor
  // was closed along the way.
  QCOMPARE(changed.count(), cancel ? 0 : 1);
}

ZARNIK_TEST_MAIN(TestPropertyGrid)
#include "tst_propertygrid.moc"
