// ctest-labels: web
// The command line as the composed program carries it out: a file opens at
// its line and column, "+LINE FILE" too, a folder opens in the file browser,
// a FIFO or device is refused with a message and never opened, a missing or
// unreadable file is named in its message and gets no tab.

#include "common/apptest.h"

#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "filebrowser/filebrowserdockpane.h"
#include "filebrowser/filetreewnd.h"
#include "shell/docmanager.h"
#include "shell/mainframe.h"
#include "ui/messagebox.h"

#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList g_messages;
int g_answer = AppMessageOk;
// The number of document tabs when each message was shown.
QList<int> g_tabsAtMessage;

QString lines(int count)
{
  QString text;
  for (int i = 1; i <= count; ++i)
    text += QStringLiteral("line %1\n").arg(i);
  return text;
}

} // namespace

class TestCommandLineApp : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void folderAndFileAtPlace_atStartUp();
  void plusLine_opensFileAtLine();
  void fileBehindAnother_showsItsLineWhenBroughtForward();
  void specialFiles_refusedWithMessage_data();
  void specialFiles_refusedWithMessage();
  void unreadableFile_namedInMessage_noTabMade_data();
  void unreadableFile_namedInMessage_noTabMade();
  void inexactName_namedInMessage_renameOffered_data();
  void inexactName_namedInMessage_renameOffered();

private:
  CZarnikEditApp *app() const { return CZarnikEditApp::instance(); }
  // The caret of `doc`'s page once it has loaded, as "row:column" (0-based).
  QString caretOf(CZarnikEditDoc *doc);

  QTemporaryDir m_dir;
};

void TestCommandLineApp::initTestCase()
{
  QVERIFY(m_dir.isValid());
  SetAppMessageResponder([this](const QString &text) {
    g_messages.append(text);
    g_tabsAtMessage.append(app()->mainFrame() ? int(app()->mainFrame()->childFrames().size()) : -1);
    return g_answer;
  });
}

QString TestCommandLineApp::caretOf(CZarnikEditDoc *doc)
{
  if (!ZarnikTest::waitFor([&] { return doc->editor()->isLoaded(); }, 30000))
    return QStringLiteral("not loaded");
  return ZarnikTest::evalIn(doc->editor(), QStringLiteral("var p = editor.getCursorPosition(); p.row + ':' + p.column"))
    .toString();
}

void TestCommandLineApp::folderAndFileAtPlace_atStartUp()
{
  const QString path = ZarnikTest::writeFile(m_dir, QStringLiteral("place.js"), lines(40).toUtf8());
  QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("project")));
  const QString folder = m_dir.filePath(QStringLiteral("project"));
  ZarnikTest::writeFile(folder + QStringLiteral("/inside.txt"), "x");

  QVERIFY(app()->InitInstance({folder, path + QStringLiteral(":12:4")}));
  CZarnikEditView *view = app()->mainFrame()->GetActiveEditorView();
  QVERIFY(view);
  QCOMPARE(view->document()->pathName(), path);
  QTRY_COMPARE_WITH_TIMEOUT(caretOf(view->document()), QStringLiteral("11:3"), 10000);
  QCOMPARE(app()->docManager()->documentCount(), 1);

  // The folder is the file browser's root, opened.
  CFileBrowserDockPane *pane = app()->mainFrame()->fileBrowserPane();
  QVERIFY(pane->isVisible());
  CFileTreeWnd *tree = pane->tree();
  QCOMPARE(tree->topLevelItemCount(), 1);
  QCOMPARE(tree->PathOfItem(tree->topLevelItem(0)), folder);
  QTRY_VERIFY(tree->childNamed(tree->topLevelItem(0), QStringLiteral("inside.txt")));
  QVERIFY(tree->topLevelItem(0)->isExpanded());
  QVERIFY(g_messages.isEmpty());
}

void TestCommandLineApp::plusLine_opensFileAtLine()
{
  const QString path = ZarnikTest::writeFile(m_dir, QStringLiteral("plus.txt"), lines(20).toUtf8());
  QCOMPARE(app()->OpenRequests(CommandLine::ParseOpenArguments({QStringLiteral("+7"), path}, QDir::currentPath())), 1);
  CZarnikEditView *view = app()->mainFrame()->GetActiveEditorView();
  QCOMPARE(view->document()->pathName(), path);
  QTRY_COMPARE_WITH_TIMEOUT(caretOf(view->document()), QStringLiteral("6:0"), 10000);
}

void TestCommandLineApp::fileBehindAnother_showsItsLineWhenBroughtForward()
{
  // The first file loads behind the second; its line must still be in
  // sight once its tab comes forward.
  const QString behind = ZarnikTest::writeFile(m_dir, QStringLiteral("behind.js"), lines(40).toUtf8());
  const QString front = ZarnikTest::writeFile(m_dir, QStringLiteral("front.css"), "a {}\n");
  if (!app()->mainFrame())
    QVERIFY(app()->InitInstance({}));
  // As at start-up: the window shows after the files were asked for.
  app()->mainFrame()->hide();
  QCOMPARE(app()->OpenRequests(CommandLine::ParseOpenArguments({behind + QStringLiteral(":12"), front},
                                                               QDir::currentPath())),
           2);
  app()->mainFrame()->show();
  CZarnikEditView *view = app()->mainFrame()->GetActiveEditorView();
  QCOMPARE(view->document()->pathName(), front);
  CZarnikEditDoc *doc = nullptr;
  for (QObject *document : app()->docManager()->documents()) {
    if (auto *source = qobject_cast<CZarnikEditDoc *>(document); source && source->pathName() == behind)
      doc = source;
  }
  QVERIFY(doc);
  const auto rowInSight = [&] {
    return ZarnikTest::evalIn(doc->editor(), QStringLiteral("var r = editor.renderer;"
                                                            " r.getFirstFullyVisibleRow() <= 11"
                                                            " && 11 <= r.getLastFullyVisibleRow()"))
      .toBool();
  };
  // Its page loads behind the other one, is sent to its line there, and
  // shows that line once its tab comes forward.
  doc->editor()->startPage();
  QTRY_COMPARE_WITH_TIMEOUT(caretOf(doc), QStringLiteral("11:0"), 10000);
  QTRY_VERIFY(ZarnikTest::evalIn(doc->editor(), QStringLiteral("window.zarnikRevealCursor === true")).toBool());
  app()->mainFrame()->ActivateFrameOf(doc->view());
  QTRY_VERIFY_WITH_TIMEOUT(rowInSight(), 10000);
}

void TestCommandLineApp::specialFiles_refusedWithMessage_data()
{
  QTest::addColumn<QString>("path");
  const QString fifo = m_dir.filePath(QStringLiteral("fifo"));
  QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // Nobody writes to it: opening it for reading would block for ever.
  QTest::newRow("fifo") << fifo;
  QTest::newRow("character device") << QStringLiteral("/dev/zero");
}

void TestCommandLineApp::specialFiles_refusedWithMessage()
{
  QFETCH(QString, path);
  g_messages.clear();
  const int before = app()->docManager()->documentCount();
  QCOMPARE(app()->OpenRequests({OpenRequest{path, 0, 0}}), 0);
  QCOMPARE(g_messages, QStringList{QStringLiteral("The file ") + path
                                   + QStringLiteral(" is not a regular file (a pipe, device or socket) and was not opened.")});
  QCOMPARE(app()->docManager()->documentCount(), before);
  // Every other way of opening a path is refused the same way.
  QVERIFY(!app()->docManager()->OpenPathInEditor(path));
  QCOMPARE(g_messages.size(), 2);
}

void TestCommandLineApp::unreadableFile_namedInMessage_noTabMade_data()
{
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("why");
  const QString missing = m_dir.filePath(QStringLiteral("missing.js"));
  QTest::newRow("missing") << missing << QStringLiteral("The file %1 does not exist.").arg(missing);
  if (::geteuid() != 0) { // root reads every file
    const QString locked = ZarnikTest::writeFile(m_dir, QStringLiteral("locked.js"), "x");
    QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    QTest::newRow("unreadable") << locked
                                << QStringLiteral("The file %1 cannot be read: Permission denied.").arg(locked);
  }
}

void TestCommandLineApp::unreadableFile_namedInMessage_noTabMade()
{
  QFETCH(QString, path);
  QFETCH(QString, why);
  g_messages.clear();
  g_tabsAtMessage.clear();
  const int tabs = int(app()->mainFrame()->childFrames().size());
  QCOMPARE(app()->OpenRequests({OpenRequest{path, 0, 0}}), 0);
  QCOMPARE(g_messages, QStringList{QStringLiteral("Failed to open document.\n") + why});
  // No tab stood behind the message, and none is left.
  QCOMPARE(g_tabsAtMessage, QList<int>{tabs});
  QCOMPARE(int(app()->mainFrame()->childFrames().size()), tabs);
}

// A name that is not valid UTF-8 reaches the program as other text: it is
// taken out of the arguments, named with its odd bytes escaped, and offered
// a rename that lets it open.
void TestCommandLineApp::inexactName_namedInMessage_renameOffered_data()
{
  QTest::addColumn<int>("answer");
  QTest::newRow("renamed and opened") << int(AppMessageOk);
  QTest::newRow("declined") << int(AppMessageCancel);
}

void TestCommandLineApp::inexactName_namedInMessage_renameOffered()
{
  QFETCH(int, answer);
  const QByteArray folder = QFile::encodeName(m_dir.path());
  const QByteArray raw = folder + "/odd\xff\xfename.txt";
  const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
  QVERIFY(fd >= 0);
  QCOMPARE(::write(fd, "odd\n", 4), ssize_t(4));
  ::close(fd);
  const auto cleanup = qScopeGuard([raw] { ::unlink(raw.constData()); });
  const QString other = ZarnikTest::writeFile(m_dir, QStringLiteral("plain.txt"), "p\n");
  // As the program gets them: the raw bytes, and their text read as UTF-8.
  const QList<QByteArray> rawArguments{QByteArray("--some-option"), raw, QFile::encodeName(other),
                                       QByteArray("missing\xff.txt")};
  QStringList arguments;
  for (const QByteArray &a : rawArguments.mid(1))
    arguments << QFile::decodeName(a);
  QCOMPARE(CZarnikEditApp::TakeInexactArguments(rawArguments, &arguments), QList<QByteArray>{raw});
  QCOMPARE(arguments, (QStringList{other, QFile::decodeName("missing\xff.txt")}));

  g_messages.clear();
  g_answer = answer;
  const auto answerBack = qScopeGuard([] { g_answer = AppMessageOk; });
  const QString proposal = m_dir.filePath(QStringLiteral("odd\u00ff\u00fename.txt"));
  const QStringList renamed = app()->OfferInexactPaths({raw});
  QCOMPARE(g_messages, QStringList{QStringLiteral("The name of the file ") + m_dir.filePath(QStringLiteral("odd\\xFF\\xFEname.txt"))
                                   + QStringLiteral(" is not valid UTF-8, so the file cannot be opened under that name.\n"
                                                    "Rename it to ")
                                   + proposal + QStringLiteral(" and open it?")});
  if (answer == AppMessageOk) {
    QCOMPARE(renamed, QStringList{proposal});
    CZarnikEditView *view = app()->mainFrame()->GetActiveEditorView();
    QVERIFY(view);
    QCOMPARE(view->document()->pathName(), proposal);
    QVERIFY(::access(raw.constData(), F_OK) != 0);
    QFile::remove(proposal);
  } else {
    QVERIFY(renamed.isEmpty());
    QVERIFY(::access(raw.constData(), F_OK) == 0);
    QVERIFY(!QFile::exists(proposal));
  }
}

ZARNIK_APP_TEST_MAIN(TestCommandLineApp)
#include "tst_commandline.moc"
