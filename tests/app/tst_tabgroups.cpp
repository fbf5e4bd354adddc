// ctest-labels: web
// The main frame's document tab groups and its border band: a tab moved to a
// new group stands beside its old one and comes back; a group goes with its
// last tab; "Close All But This" closes in the active group only; the
// session brings each document back to its group; the 7-pixel dark band
// surrounds the client area.

#include "common/apptest.h"

#include "core/commandids.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "shell/childframe.h"
#include "shell/docmanager.h"
#include "shell/mainframe.h"
#include "ui/messagebox.h"

#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

CZarnikEditDoc *asDoc(QObject *o)
{
  return qobject_cast<CZarnikEditDoc *>(o);
}

} // namespace

class TestTabGroups : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanup();
  void moveToNewGroup_sideBySide_andBack();
  void lastTabClosed_removesItsGroup();
  void closeAllButThis_onlyInActiveGroup();
  void clickIntoOtherGroup_makesItActive();
  void session_keepsGroupOfEachDocument();
  void borderBand_surroundsClientArea();

private:
  QList<int> groupSizes() const;
  QList<CZarnikEditDoc *> newDocuments(int count);
  CChildFrame *frameOf(CZarnikEditDoc *doc) const { return m_manager->frameOf(doc); }

  QTemporaryDir m_dir;
  CMainFrame *m_frame = nullptr;
  CDocManagerEx *m_manager = nullptr;
};

void TestTabGroups::initTestCase()
{
  SetAppMessageResponder([](const QString &text) {
    qWarning("message: %s", qPrintable(text));
    return int(AppMessageOk);
  });
  QVERIFY(CZarnikEditApp::instance()->InitInstance({}));
  m_frame = CZarnikEditApp::instance()->mainFrame();
  m_manager = CZarnikEditApp::instance()->docManager();
  cleanup();
}

void TestTabGroups::cleanup()
{
  m_manager->CloseAllDocuments();
  QTRY_VERIFY(m_frame->childFrames().isEmpty());
  QTRY_COMPARE(m_frame->tabGroups().size(), 1);
}

QList<int> TestTabGroups::groupSizes() const
{
  QList<int> sizes;
  for (QTabWidget *group : m_frame->tabGroups())
    sizes.append(group->count());
  return sizes;
}

QList<CZarnikEditDoc *> TestTabGroups::newDocuments(int count)
{
  QList<CZarnikEditDoc *> docs;
  for (int i = 0; i < count; ++i)
    docs.append(asDoc(m_manager->OnFileNew()));
  return docs;
}

void TestTabGroups::moveToNewGroup_sideBySide_andBack()
{
  const QString path = ZarnikTest::writeFile(m_dir, QStringLiteral("moved.js"), "var moved = 1;\n");
  QList<CZarnikEditDoc *> docs = newDocuments(2);
  CZarnikEditDoc *moved = asDoc(m_manager->OpenDocumentFile(path));
  QVERIFY(moved);
  QVERIFY(ZarnikTest::waitFor([&] { return moved->editor()->isLoaded(); }, 30000));
  m_frame->UpdateCommandStates();
  QVERIFY(m_frame->commandAction(CommandId::NewTabGroup)->isEnabled());
  QVERIFY(!m_frame->commandAction(CommandId::MoveToPreviousTabGroup)->isEnabled());

  QVERIFY(m_frame->OnCommand(CommandId::NewTabGroup));
  QCOMPARE(groupSizes(), (QList<int>{2, 1}));
  QTabWidget *left = m_frame->tabGroups().at(0);
  QTabWidget *right = m_frame->tabGroups().at(1);
  QCOMPARE(m_frame->tabGroupOf(frameOf(moved)), right);
  QCOMPARE(m_frame->activeTabGroup(), right);
  QCOMPARE(m_frame->GetActiveEditorView(), moved->view());
  // Side by side: same top, the new group right of the old one.
  QCOMPARE(right->geometry().top(), left->geometry().top());
  QVERIFY(right->geometry().left() >= left->geometry().right());
  QVERIFY(left->width() > 100 && right->width() > 100);

  // The moved page keeps its text and still takes commands.
  QCOMPARE(ZarnikTest::pageText(moved->editor()), QStringLiteral("var moved = 1;\n"));
  moved->editor()->PostScript(QStringLiteral("editor.insert('x')"));
  QTRY_VERIFY_WITH_TIMEOUT(ZarnikTest::pageText(moved->editor()).contains(QLatin1Char('x')), 10000);

  m_frame->UpdateCommandStates();
  QVERIFY(!m_frame->commandAction(CommandId::NewTabGroup)->isEnabled()); // the only tab of its group
  QVERIFY(!m_frame->commandAction(CommandId::MoveToNextTabGroup)->isEnabled());
  QVERIFY(m_frame->commandAction(CommandId::MoveToPreviousTabGroup)->isEnabled());

  // Back again: the emptied group goes.
  QVERIFY(m_frame->OnCommand(CommandId::MoveToPreviousTabGroup));
  QCOMPARE(groupSizes(), QList<int>{3});
  QCOMPARE(m_frame->tabGroupOf(frameOf(moved)), left);
  QCOMPARE(m_frame->GetActiveEditorView(), moved->view());
  QCOMPARE(m_frame->tabGroupOf(frameOf(docs.at(0))), left);
}

void TestTabGroups::lastTabClosed_removesItsGroup()
{
  QList<CZarnikEditDoc *> docs = newDocuments(3);
  m_frame->MoveActiveTabToNewGroup();
  QCOMPARE(groupSizes(), (QList<int>{2, 1}));
  QVERIFY(m_frame->OnCommand(CommandId::Close));
  QTRY_COMPARE(groupSizes(), QList<int>{2});
  // The remaining group is the active one, with its own active tab.
  QCOMPARE(m_frame->activeTabGroup(), m_frame->tabGroups().first());
  QCOMPARE(m_frame->GetActiveEditorView(), docs.at(1)->view());
}

void TestTabGroups::closeAllButThis_onlyInActiveGroup()
{
  QList<CZarnikEditDoc *> docs = newDocuments(5);
  // a b c | d e, with e in front of the right group.
  m_frame->ActivateFrameOf(frameOf(docs.at(3)));
  m_frame->MoveActiveTabToNewGroup();
  m_frame->ActivateFrameOf(frameOf(docs.at(4)));
  m_frame->MoveActiveTabToGroup(1);
  QCOMPARE(groupSizes(), (QList<int>{3, 2}));
  QCOMPARE(m_frame->GetActiveEditorView(), docs.at(4)->view());

  QVERIFY(m_frame->OnCommand(CommandId::CloseAllButThis));
  QTRY_COMPARE(m_manager->documentCount(), 4);
  QCOMPARE(groupSizes(), (QList<int>{3, 1}));
  QVERIFY(!m_manager->documents().contains(docs.at(3)));
  QCOMPARE(m_frame->GetActiveEditorView(), docs.at(4)->view());
}

void TestTabGroups::clickIntoOtherGroup_makesItActive()
{
  QList<CZarnikEditDoc *> docs = newDocuments(2);
  m_frame->MoveActiveTabToNewGroup();
  QCOMPARE(m_frame->GetActiveEditorView(), docs.at(1)->view());
  QTabWidget *left = m_frame->tabGroups().first();
  // A click on the left group's tab bar makes that group, and its tab, active.
  QTest::mouseClick(left->tabBar(), Qt::LeftButton, {}, left->tabBar()->tabRect(0).center());
  QCOMPARE(m_frame->activeTabGroup(), left);
  QCOMPARE(m_frame->GetActiveEditorView(), docs.at(0)->view());
  QCOMPARE(m_frame->currentMenuId(), 130);
}

void TestTabGroups::session_keepsGroupOfEachDocument()
{
  QStringList paths;
  for (const char *name : {"s1.js", "s2.css", "s3.txt", "s4.py"})
    paths.append(ZarnikTest::writeFile(m_dir, QString::fromLatin1(name), "x\n"));
  for (const QString &path : paths)
    QVERIFY(m_manager->OpenDocumentFile(path));
  // s1 s2 | s3 s4, with s3 active.
  m_frame->ActivateFrameOf(frameOf(asDoc(m_manager->documents().at(2))));
  m_frame->MoveActiveTabToNewGroup();
  m_frame->ActivateFrameOf(frameOf(asDoc(m_manager->documents().at(3))));
  m_frame->MoveActiveTabToGroup(1);
  m_frame->ActivateFrameOf(frameOf(asDoc(m_manager->documents().at(2))));
  m_frame->SaveWindowLayout();

  m_manager->CloseAllDocuments();
  QTRY_COMPARE(m_frame->tabGroups().size(), 1);
  QVERIFY(m_frame->RestoreWindowLayout());
  QCOMPARE(groupSizes(), (QList<int>{2, 2}));
  QStringList layout;
  for (QTabWidget *group : m_frame->tabGroups()) {
    QStringList names;
    for (int i = 0; i < group->count(); ++i)
      names.append(group->tabText(i));
    layout.append(names.join(QLatin1Char(' ')));
  }
  QCOMPARE(layout, (QStringList{"s1.js s2.css", "s3.txt s4.py"}));
  QCOMPARE(m_frame->GetActiveEditorView()->document()->pathName(), paths.at(2));
  QCOMPARE(m_frame->activeTabGroup(), m_frame->tabGroups().at(1));
}

void TestTabGroups::borderBand_surroundsClientArea()
{
  m_frame->resize(900, 600);
  const int band = CMainFrame::BorderBand;
  QCOMPARE(band, 7);
  const QRect client = m_frame->rect().adjusted(band, band, -band, -band);
  // Everything the frame holds lies inside the band.
  QCOMPARE(m_frame->menuBar()->geometry().topLeft(), client.topLeft());
  QVERIFY(client.contains(m_frame->statusBar()->geometry()));
  QCOMPARE(m_frame->statusBar()->geometry().bottom(), client.bottom());
  QCOMPARE(m_frame->statusBar()->geometry().right(), client.right());
  // The band itself is dark grey all round.
  const QImage image = m_frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int w = image.width();
  const int h = image.height();
  for (const QPoint &p : {QPoint(0, 0), QPoint(band - 1, h / 2), QPoint(w / 2, 0), QPoint(w / 2, band - 1),
                          QPoint(w - 1, h / 3), QPoint(w - band, h / 2), QPoint(w / 3, h - 1),
                          QPoint(w / 2, h - band), QPoint(w - 1, h - 1)})
    QVERIFY2(image.pixel(p) == qRgb(43, 43, 43),
             qPrintable(QStringLiteral("(%1,%2) is #%3").arg(p.x()).arg(p.y()).arg(image.pixel(p) & 0xFFFFFF, 6, 16)));
}

ZARNIK_APP_TEST_MAIN(TestTabGroups)
#include "tst_tabgroups.moc"
