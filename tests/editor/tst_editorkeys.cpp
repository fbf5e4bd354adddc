// ctest-labels: web x11
// Keys typed into the editor page: the application's accelerators come first,
// Alt+L / Alt+O and their Shift forms fold, Alt+Ctrl does nothing, other Alt
// keys reach the window's menus. Runs on the X11 platform under Xvfb.
#include "common/testenv.h"

#include "editor/codeeditor.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>

class TestEditorKeys : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase()
  {
    m_window.resize(900, 600);
    m_file = m_window.menuBar()->addMenu(QStringLiteral("&File"));
    m_file->addAction(QStringLiteral("Nothing"));
    m_undo = new QAction(QStringLiteral("&Undo"), &m_window);
    m_undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_window.addAction(m_undo);
    connect(m_undo, &QAction::triggered, this, [this] { ++m_undoCount; });

    m_editor = new CCodeEditor(&m_window);
    m_editor->setDocumentTitle(QStringLiteral("keys.js"));
    m_window.setCentralWidget(m_editor);
    m_window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    QVERIFY(ZarnikTest::waitFor([this] { return m_editor->isLoaded(); }, 30000));
    m_editor->SetLanguage(QStringLiteral("JavaScript"), QStringLiteral("ace/mode/javascript"));
    m_editor->SetText(QStringLiteral("function a() {\n  return 1;\n}\nfunction b() {\n  return 2;\n}\n"));
    ZarnikTest::evalIn(m_editor, QStringLiteral("editor.focus()"));
    m_window.activateWindow();
    QVERIFY(QTest::qWaitFor([this] { return m_editor->focusProxy() && m_editor->focusProxy()->hasFocus(); }, 10000));
  }

  void accelerator_winsOverThePage()
  {
    ZarnikTest::evalIn(m_editor, QStringLiteral("editor.insert('x')"));
    const int before = m_undoCount;
    QTest::keyClick(m_editor->focusProxy(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(m_undoCount, before + 1);
    // The page did not undo by itself: the typed x is still there.
    QVERIFY(ZarnikTest::pageText(m_editor).contains(QLatin1Char('x')));
    // A disabled action is no accelerator: the page gets the key.
    m_undo->setEnabled(false);
    QTest::keyClick(m_editor->focusProxy(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(!ZarnikTest::pageText(m_editor).contains(QLatin1Char('x')));
    m_undo->setEnabled(true);
    QCOMPARE(m_undoCount, before + 1);
  }

  void altKeys_foldAndUnfold()
  {
    const auto folds = [this] {
      return ZarnikTest::evalIn(m_editor, QStringLiteral("editor.session.getAllFolds().length")).toInt();
    };
    ZarnikTest::evalIn(m_editor, QStringLiteral("editor.gotoLine(7, 0); 1"));
    QTest::keyClick(m_editor->focusProxy(), Qt::Key_O, Qt::AltModifier);
    QTRY_COMPARE(folds(), 2);
    QTest::keyClick(m_editor->focusProxy(), Qt::Key_O, Qt::AltModifier | Qt::ShiftModifier);
    QTRY_COMPARE(folds(), 0);
    // Alt+L folds only with a selection.
    ZarnikTest::evalIn(m_editor, QStringLiteral("editor.gotoLine(2, 0); editor.selection.clearSelection(); 1"));
    QTest::keyClick(m_editor->focusProxy(), Qt::Key_L, Qt::AltModifier);
    // The key's script would have gone before this one through the same queue.
    m_editor->PostScript(QStringLiteral("window.fence = 1"));
    QTRY_COMPARE(ZarnikTest::evalIn(m_editor, QStringLiteral("window.fence")).toInt(), 1);
    QCOMPARE(folds(), 0);
    ZarnikTest::evalIn(m_editor, QStringLiteral(
      "editor.selection.setRange(new (ace.require('ace/range').Range)(0, 14, 2, 0)); 1"));
    QTest::keyClick(m_editor->focusProxy(), Qt::Key_L, Qt::AltModifier);
    QTRY_COMPARE(folds(), 1);
    QTest::keyClick(m_editor->focusProxy(), Qt::Key_L, Qt::AltModifier | Qt::ShiftModifier);
    QTRY_COMPARE(folds(), 0);
  }

  void altCtrl_doesNothing()
  {
    ZarnikTest::evalIn(m_editor, QStringLiteral("editor.clearSelection(); 1"));
    const QString before = ZarnikTest::pageText(m_editor);
    QTest::keyClick(m_editor->focusProxy(), Qt::Key_O, Qt::AltModifier | Qt::ControlModifier);
    QTest::keyClick(m_editor->focusProxy(), Qt::Key_Q, Qt::AltModifier | Qt::ControlModifier);
    // A plain key behind them: once it shows, they have been dealt with.
    QTest::keyClick(m_editor->focusProxy(), Qt::Key_Z);
    QTRY_COMPARE(ZarnikTest::pageText(m_editor).size(), before.size() + 1);
    ZarnikTest::evalIn(m_editor, QStringLiteral("editor.undo(); 1"));
    QCOMPARE(ZarnikTest::pageText(m_editor), before);
    QCOMPARE(ZarnikTest::evalIn(m_editor, QStringLiteral("editor.session.getAllFolds().length")).toInt(), 0);
  }

  void otherAltKey_reachesMenus()
  {
    QTest::keyClick(m_editor->focusProxy(), Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget() == m_file);
    QTest::keyClick(m_file, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
  }

private:
  QMainWindow m_window;
  QMenu *m_file = nullptr;
  QAction *m_undo = nullptr;
  CCodeEditor *m_editor = nullptr;
  int m_undoCount = 0;
};

ZARNIK_TEST_MAIN(TestEditorKeys)
#include "tst_editorkeys.moc"
