// ctest-labels: web slow
// The composed program killed with SIGKILL after typing and before saving,
// then started again without arguments: the file's document is back with
// the typed text, marked modified, the file on disk unchanged; Discard
// empties the journal and leaves the file as it is.
//
// The program that is killed is this test program started again as a child
// (ZARNIK_JOURNAL_CHILD=<file>): it runs the application object exactly as
// the program does, opens the file, types into the page with key events and
// says when its journal holds the text.

#include "common/apptest.h"

#include "core/journalfile.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"
#include "editor/zarnikeditview.h"
#include "journal/crashjournal.h"
#include "journal/restorebar.h"
#include "shell/docmanager.h"
#include "ui/messagebox.h"

#include <QDirIterator>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr char kChildVariable[] = "ZARNIK_JOURNAL_CHILD";
constexpr char kTyped[] = "typed before the crash";

QByteArray readFile(const QString &path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

CZarnikEditDoc *documentOf(const QString &path)
{
  for (QObject *d : CZarnikEditApp::instance()->docManager()->documents()) {
    auto *doc = qobject_cast<CZarnikEditDoc *>(d);
    if (doc && doc->pathName() == path)
      return doc;
  }
  return nullptr;
}

QStringList entriesUnder(const QString &folder)
{
  QStringList found;
  QDirIterator it(folder, {QStringLiteral("*") + JournalEntrySuffix()}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext())
    found << it.next();
  return found;
}

// The child: opens the file, types, waits for the journal, then waits to be killed.
int runChild(int argc, char **argv)
{
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  CZarnikEditApp app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  const QString path = qEnvironmentVariable(kChildVariable);
  if (!app.InitInstance({path}) || !app.journal())
    return 2;
  CZarnikEditDoc *doc = documentOf(path);
  if (!doc || !ZarnikTest::waitFor([doc] { return doc->editor()->isLoaded(); }, 60000))
    return 3;
  CCodeEditor *editor = doc->editor();
  editor->setFocus();
  if (!ZarnikTest::waitFor([editor] { return editor->focusProxy() && editor->focusProxy()->hasFocus(); }, 30000))
    return 4;
  QTest::keyClick(editor->focusProxy(), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(editor->focusProxy(), QString::fromLatin1(kTyped));
  const bool journalled = ZarnikTest::waitFor(
    [&] {
      const QStringList files = app.journal()->entryFiles();
      const auto entry = files.isEmpty() ? std::nullopt : ReadJournalEntry(files.first());
      return entry && entry->text.contains(QString::fromLatin1(kTyped));
    },
    60000);
  if (!journalled)
    return 5;
  std::printf("JOURNALLED\n");
  std::fflush(stdout);
  return app.exec();
}

} // namespace

class TestJournalRestart : public QObject
{
  Q_OBJECT

private slots:
  void killedWhileEditing_comesBackModified_discardKeepsFile();
};

void TestJournalRestart::killedWhileEditing_comesBackModified_discardKeepsFile()
{
  QTemporaryDir dir;
  const QString path = ZarnikTest::writeFile(dir, QStringLiteral("unsaved.txt"), "on disk\n");
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kChildVariable), path);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::SeparateChannels);
  child.setReadChannel(QProcess::StandardOutput);
  child.start(QCoreApplication::applicationFilePath(), {});
  QVERIFY(child.waitForStarted());
  QByteArray said;
  QVERIFY2(ZarnikTest::waitFor(
             [&] {
               said += child.readAllStandardOutput();
               return said.contains("JOURNALLED") || child.state() == QProcess::NotRunning;
             },
             120000),
           "the child did not journal its text");
  QVERIFY2(said.contains("JOURNALLED"), qPrintable(QStringLiteral("child ended with %1").arg(child.exitCode())));
  child.kill(); // SIGKILL: nothing of the program runs any more
  QVERIFY(child.waitForFinished(30000));
  QCOMPARE(child.exitStatus(), QProcess::CrashExit);
  QCOMPARE(readFile(path), QByteArray("on disk\n"));

  // Started again with no arguments.
  SetAppMessageResponder([](const QString &) { return 1; });
  CZarnikEditApp *app = CZarnikEditApp::instance();
  QVERIFY(app->InitInstance({}));
  CCrashJournal *journal = app->journal();
  QVERIFY(journal);
  QVERIFY2(journal->barText().startsWith(QStringLiteral("Restored 1 document with unsaved changes")), qPrintable(journal->barText()));
  QVERIFY(journal->bar() && journal->bar()->isVisible());
  CZarnikEditDoc *doc = documentOf(path);
  QVERIFY(doc);
  QVERIFY(ZarnikTest::waitFor([&] { return ZarnikTest::pageText(doc->editor()).contains(QString::fromLatin1(kTyped)); }, 60000));
  QVERIFY(ZarnikTest::pageText(doc->editor()).startsWith(QStringLiteral("on disk")));
  QTRY_VERIFY_WITH_TIMEOUT(doc->isModified(), 10000);
  QCOMPARE(readFile(path), QByteArray("on disk\n"));
  // The dead instance's folder goes once this instance journalled the text.
  QTRY_COMPARE_WITH_TIMEOUT(entriesUnder(journal->baseFolder()), journal->entryFiles(), 30000);

  journal->bar()->discardButton()->click();
  QVERIFY(ZarnikTest::waitFor([&] { return ZarnikTest::pageText(doc->editor()) == QStringLiteral("on disk\n"); }, 10000));
  QTRY_VERIFY_WITH_TIMEOUT(!doc->isModified(), 10000);
  QVERIFY(journal->waitForWriter());
  QTRY_VERIFY_WITH_TIMEOUT(entriesUnder(journal->baseFolder()).isEmpty(), 10000);
  QCOMPARE(readFile(path), QByteArray("on disk\n"));
}

int main(int argc, char **argv)
{
  if (qEnvironmentVariableIsSet(kChildVariable))
    return runChild(argc, argv);
  ZarnikTest::prepareEnvironment();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  CZarnikEditApp app(argc, argv);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  app.setQuitOnLastWindowClosed(false);
  int result = 0;
  {
    TestJournalRestart tc;
    QTEST_SET_MAIN_SOURCE_PATH
    result = QTest::qExec(&tc, argc, argv);
  }
  app.ExitInstance();
  return result;
}

#include "tst_journalrestart.moc"
