// ctest-labels: web
// Saves as jobs against the real page: a busy page is waited for while the
// status says so, a second save waits for the first and writes the newer
// text, a silent page brings the question (wait, the host's copy, cancel),
// a copy out of step is never written, keys typed just before a save are in
// it, and a page lost or a document closed during a save.
#include "common/testenv.h"
#include "editor/editordoc.h"

#include "editor/savejob.h"
#include "ui/messagebox.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>
#include <optional>

using EditorTest::Doc;
using EditorTest::finished;
using EditorTest::readFile;

namespace {

// Keeps the page's script busy for `ms`, after putting `first` at the start
// of the text (a change the host hears of only once the loop is over).
QString busyScript(int ms, const QString &first = QString())
{
  return QStringLiteral("editor.session.insert({row: 0, column: 0}, '%1'); var t = Date.now(); "
                        "while (Date.now() - t < %2) {} 1")
    .arg(first)
    .arg(ms);
}

} // namespace

class TestSaveJob : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase()
  {
    QVERIFY(m_dir.isValid());
    SetAppMessageResponder([this](const QString &text) {
      m_messages << text;
      return 1;
    });
    EditorTest::testServices().busyPageQuestion = [this](QWidget *, const QString &text, bool copyOffered, bool waitOffered) {
      m_questions << text;
      m_copyOffered << copyOffered;
      m_waitOffered << waitOffered;
      return m_busyAnswers.isEmpty() ? CZarnikEditDoc::BusyWait : m_busyAnswers.takeFirst();
    };
  }
  void init()
  {
    m_messages.clear();
    m_questions.clear();
    m_copyOffered.clear();
    m_waitOffered.clear();
    m_busyAnswers.clear();
    CSaveJob::setSilenceLimit(60000);
  }
  void cleanup() { CSaveJob::setSilenceLimit(10000); }

  // A page busy for a while is waited for, however long it takes, while
  // the status says a save runs; a second save asked meanwhile waits for
  // the first and then writes the newer text.
  void busyPage_saveWaits_secondSaveWritesNewerText()
  {
    const QString path = ZarnikTest::writeFile(m_dir, QStringLiteral("busy.txt"), "start\n");
    Doc d(path);
    QVERIFY(d.waitLoaded());
    QStringList written;
    EditorTest::testServices().monitor = {{}, {}, {}, [&written](const QString &p) { written << readFile(p); }};

    d.editor()->PostScript(busyScript(2500, QStringLiteral("busy ")));
    std::optional<bool> first, second;
    d.doc->DoFileSave([&first](bool ok) { first = ok; });
    QVERIFY(d.doc->isSaving());
    QCOMPARE(d.doc->saveStatusText(), QStringLiteral("Saving\u2026"));
    d.editor()->AppendText(QStringLiteral("newer"));
    d.doc->DoFileSave([&second](bool ok) { second = ok; });
    QVERIFY(ZarnikTest::waitFor([&] { return d.doc->saveStatusText() == QStringLiteral("Saving\u2026 (the editor is busy)"); },
                                10000));
    QVERIFY(!first);
    QVERIFY(ZarnikTest::waitFor([&] { return second.has_value(); }, 30000));
    QCOMPARE(first, std::optional<bool>(true));
    QCOMPARE(second, std::optional<bool>(true));
    QCOMPARE(written, (QStringList{QStringLiteral("busy start\n"), QStringLiteral("busy start\nnewer")}));
    QVERIFY(!d.doc->isSaving());
    QCOMPARE(d.doc->saveStatusText(), QString());
    QVERIFY(m_questions.isEmpty());
    QVERIFY(m_messages.isEmpty());
    EditorTest::testServices().monitor = {};
  }

  // A page silent longer than the limit brings the question: waiting
  // writes what the page ends up with, the copy what the host last heard,
  // cancel nothing.
  void silentPage_asks_data()
  {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QByteArray>("onDisk");
    QTest::newRow("wait") << int(CZarnikEditDoc::BusyWait) << true << QByteArray("late typed\n");
    QTest::newRow("the host's copy") << int(CZarnikEditDoc::BusySaveCopy) << true << QByteArray("typed\n");
    QTest::newRow("cancel") << int(CZarnikEditDoc::BusyCancel) << false << QByteArray("on disk\n");
  }
  void silentPage_asks()
  {
    QFETCH(int, answer);
    QFETCH(bool, saved);
    QFETCH(QByteArray, onDisk);
    const QString path = ZarnikTest::writeFile(m_dir, QStringLiteral("silent.txt"), "on disk\n");
    Doc d(path);
    QVERIFY(d.waitLoaded());
    d.editor()->SetText(QStringLiteral("typed\n"));
    QTRY_COMPARE_WITH_TIMEOUT(d.editor()->shadowText(), QStringLiteral("typed\n"), 10000);
    CSaveJob::setSilenceLimit(600);
    m_busyAnswers << CZarnikEditDoc::BusyAnswer(answer);
    d.editor()->PostScript(busyScript(2500, QStringLiteral("late ")));
    QCOMPARE(d.save(), saved);
    QVERIFY(!m_questions.isEmpty()); // again now and then while waiting
    QVERIFY2(m_questions.first().contains(QStringLiteral("has not answered for")), qPrintable(m_questions.first()));
    QVERIFY2(m_questions.first().contains(QStringLiteral("save the text as it was")), qPrintable(m_questions.first()));
    QVERIFY(!m_copyOffered.contains(false));
    QCOMPARE(readFile(path), onDisk);
    QVERIFY(m_messages.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(d.text(), QStringLiteral("late typed\n"), 10000);
  }

  // A host's copy known to be out of step is never offered, let alone
  // written: only waiting or cancelling is.
  void copyOutOfStep_neverOffered()
  {
    const QString path = ZarnikTest::writeFile(m_dir, QStringLiteral("stale.txt"), "on disk\n");
    Doc d(path);
    QVERIFY(d.waitLoaded());
    // The page tells of a whole text the host never sent: the copy cannot
    // know what it is.
    ZarnikTest::evalIn(d.editor(), QStringLiteral("window.zarnikReplacingWith = 987; setContent('untold\\n'); "
                                                  "window.zarnikReplacingWith = 0; 1"));
    QTRY_VERIFY_WITH_TIMEOUT(!d.editor()->hostCopy(), 10000);
    CSaveJob::setSilenceLimit(600);
    m_busyAnswers << CZarnikEditDoc::BusySaveCopy; // not offered: taken as cancel
    d.editor()->PostScript(busyScript(2000));
    QVERIFY(!d.save());
    QCOMPARE(m_copyOffered, QList<bool>{false});
    QCOMPARE(readFile(path), QByteArray("on disk\n"));
    // Asked again once the page answers, the save takes the page's own text.
    QVERIFY(d.save());
    QCOMPARE(readFile(path), QByteArray("untold\n"));
  }

  // Keys the page has not seen yet when the save asks are waited for: the
  // save writes every key pressed before it.
  void keysPressedBeforeSave_areInIt()
  {
    const QString path = ZarnikTest::writeFile(m_dir, QStringLiteral("keys.txt"), "");
    Doc d(path);
    QVERIFY(d.waitLoaded());
    d.view->activateWindow();
    ZarnikTest::evalIn(d.editor(), QStringLiteral("editor.focus(); 1"));
    QWidget *target = d.editor()->focusProxy();
    QVERIFY(target);
    // Each key costs the page a while, as on a long line.
    ZarnikTest::evalIn(d.editor(), QStringLiteral("window.addEventListener('keydown', function () {"
                                                  " var t = Date.now(); while (Date.now() - t < 150) {} }, true); 1"));
    for (const QChar c : QStringLiteral("abcde")) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c.unicode() - 'a'), Qt::NoModifier, QString(c));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + (c.unicode() - 'a'), Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(target, &press);
      QCoreApplication::sendEvent(target, &release);
    }
    QVERIFY(d.save());
    QCOMPARE(readFile(path), QByteArray("abcde"));
  }

  // The render process killed while a save waits: the page comes back with
  // the host's copy and the save writes it.
  void renderProcessKilled_duringSave_writesRestoredText()
  {
    const QString path = ZarnikTest::writeFile(m_dir, QStringLiteral("killed.txt"), "on disk\n");
    Doc d(path);
    QVERIFY(d.waitLoaded());
    d.editor()->SetText(QStringLiteral("kept by the host\n"));
    QTRY_COMPARE_WITH_TIMEOUT(d.editor()->shadowText(), QStringLiteral("kept by the host\n"), 10000);
    d.editor()->PostScript(busyScript(5000));
    std::optional<bool> saved;
    d.doc->DoFileSave([&saved](bool ok) { saved = ok; });
    const qint64 pid = d.editor()->page()->renderProcessPid();
    QVERIFY(pid > 0);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    QVERIFY(ZarnikTest::waitFor([&] { return saved.has_value(); }, 30000));
    QCOMPARE(saved, std::optional<bool>(true));
    QCOMPARE(readFile(path), QByteArray("kept by the host\n"));
  }

  // A document closed while its save waits: the save says nothing was
  // written, and nothing breaks.
  void documentClosed_duringSave_toldNotSaved()
  {
    const QString path = ZarnikTest::writeFile(m_dir, QStringLiteral("closed.txt"), "on disk\n");
    auto d = std::make_unique<Doc>(path);
    QVERIFY(d->waitLoaded());
    d->editor()->AppendText(QStringLiteral("more"));
    d->editor()->PostScript(busyScript(2000));
    std::optional<bool> saved;
    d->doc->DoFileSave([&saved](bool ok) { saved = ok; });
    d->doc->DoSave(path, true, [&saved](bool ok) { saved = saved.value_or(true) && ok; });
    d.reset();
    QVERIFY(ZarnikTest::waitFor([&] { return saved.has_value(); }, 10000));
    QCOMPARE(saved, std::optional<bool>(false));
    QCOMPARE(readFile(path), QByteArray("on disk\n"));
    QVERIFY(m_messages.isEmpty());
  }

  void cleanupTestCase() { EditorTest::testServices().busyPageQuestion = {}; }

private:
  QTemporaryDir m_dir;
  QStringList m_messages;
  QStringList m_questions;
  QList<bool> m_copyOffered;
  QList<bool> m_waitOffered;
  QList<CZarnikEditDoc::BusyAnswer> m_busyAnswers;
};

ZARNIK_TEST_MAIN(TestSaveJob)
#include "tst_savejob.moc"
