// ctest-labels: web
// The host's page protocol against the real page: the table of messages is
// the page's, the page runs nothing else, texts arrive exactly as values,
// and a page of another version is refused.
#include "common/testenv.h"
#include "editor/editordoc.h"

#include "editor/codeeditor.h"
#include "editor/pageprotocol.h"
#include "ui/messagebox.h"

#include <QTemporaryDir>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <memory>

namespace {

constexpr int kLoadTimeout = 60000;

struct Harness
{
  QWidget parent;
  CCodeEditor *editor = nullptr;

  explicit Harness(const QString &path = QString())
  {
    parent.resize(800, 600);
    editor = new CCodeEditor(&parent);
    editor->resize(800, 600);
    editor->setDocumentTitle(QStringLiteral("Source1"));
    editor->setUniqueDocId(3);
    if (!path.isEmpty())
      editor->SetFilePath(path);
    parent.show();
  }
  bool waitLoaded() { return ZarnikTest::waitFor([this] { return editor->isLoaded(); }, kLoadTimeout); }
  QVariant eval(const QString &script) { return ZarnikTest::evalIn(editor, script); }
  // The page's answer to `function`(args), or std::nullopt when it failed.
  std::optional<QVariant> call(PageFunction function, const QVariantList &args = {})
  {
    std::optional<CCodeEditor::CallResult> result;
    editor->Call(function, args, nullptr, [&result](const CCodeEditor::CallResult &r) { result = r; });
    ZarnikTest::waitFor([&result] { return result.has_value(); }, 60000);
    if (!result || !result->ok())
      return std::nullopt;
    return result->value;
  }
};

} // namespace

class TestPageProtocol : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase()
  {
    SetAppMessageResponder([this](const QString &text) {
      m_messages << text;
      return 1;
    });
    QVERIFY(m_dir.isValid());
  }

  // Every message of the host's table is a function of the page's table,
  // and the page's table has no other: a name changed on one side only
  // fails here, not at the user's first click.
  void table_isThePages()
  {
    const QList<PageProtocol::Message> &messages = PageProtocol::messages();
    QStringList hostNames;
    for (qsizetype i = 0; i < messages.size(); ++i) {
      QCOMPARE(int(messages.at(i).function), int(i)); // in the order of the enum
      QCOMPARE(PageProtocol::name(messages.at(i).function), QString::fromLatin1(messages.at(i).name));
      hostNames << QString::fromLatin1(messages.at(i).name);
    }
    QCOMPARE(int(messages.last().function), int(PageFunction::OpenPreview));
    Harness h;
    QVERIFY(h.waitLoaded());
    QStringList pageNames = h.eval(QStringLiteral("Object.keys(zarnikCalls).join(',')")).toString().split(QLatin1Char(','));
    pageNames.sort();
    hostNames.sort();
    QCOMPARE(pageNames, hostNames);
    // The functions the page's table hands on to the other page scripts are
    // there once the start-up has run.
    const QString missing =
      h.eval(QStringLiteral("Object.keys(zarnikCalls).filter(function (n) {"
                            " return typeof zarnikCalls[n] !== 'function'"
                            " || (String(zarnikCalls[n]).indexOf('window[name]') >= 0 && typeof window[n] !== 'function');"
                            " }).join(',')"))
        .toString();
    QCOMPARE(missing, QString());
    QCOMPARE(h.eval(QStringLiteral("zarnikProtocolVersion")).toInt(), kPageProtocolVersion);
  }

  // The channel runs the table's functions (and the diagnostic eval) only:
  // a page global outside the table is not reachable from the host.
  void outsideTheTable_refused()
  {
    Harness h;
    QVERIFY(h.waitLoaded());
    QCOMPARE(EditorTest::call(h.editor, QStringLiteral("zarnikTextDigest")), std::nullopt);
    QCOMPARE(EditorTest::call(h.editor, QStringLiteral("alert"), {QStringLiteral("x")}), std::nullopt);
    QCOMPARE(EditorTest::call(h.editor, QStringLiteral("hasOwnProperty"), {QStringLiteral("x")}), std::nullopt);
    QVERIFY(h.editor->isResponsive());
    QCOMPARE(h.call(PageFunction::Mode), std::optional<QVariant>(QStringLiteral("ace/mode/text")));
  }

  // Every editing command name the host sends is one the page knows; an
  // unknown one fails rather than doing something else.
  void editCommands_allKnown()
  {
    Harness h;
    QVERIFY(h.waitLoaded());
    for (int c = int(PageEdit::Undo); c <= int(PageEdit::FindNext); ++c) {
      if (PageEdit(c) == PageEdit::OpenInlineEditor)
        continue; // opens a second editor; its own test covers it
      QVERIFY2(h.call(PageFunction::Edit, {PageProtocol::editName(PageEdit(c))}),
               qPrintable(PageProtocol::editName(PageEdit(c))));
    }
    QCOMPARE(h.call(PageFunction::Edit, {QStringLiteral("noSuchCommand")}), std::nullopt);
    QCOMPARE(h.call(PageFunction::Edit, {QStringLiteral("constructor")}), std::nullopt);
    QCOMPARE(h.call(PageFunction::Beautify, {QStringLiteral("toString")}), std::nullopt);
  }

  // Texts travel as values: quotes, backslashes, line ends, U+2028, NUL and
  // U+FEFF reach the text exactly, whatever command carries them.
  void awkwardTexts_arriveExactly_data()
  {
    QTest::addColumn<QString>("text");
    QTest::newRow("quotes and backslashes") << QStringLiteral("it's a \\ back\\slash 'quoted' \"double\"");
    QTest::newRow("script-looking") << QStringLiteral("'); document.title = 'x'; ('");
    QTest::newRow("line ends") << QStringLiteral("a\r\nb\nc\rd");
    QTest::newRow("separators") << QStringLiteral("e\u2028f\u2029g");
    QTest::newRow("nul") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    QTest::newRow("byte order mark") << QStringLiteral("\uFEFFstart");
    QTest::newRow("non-latin") << QStringLiteral("\u00e9\u20ac \U0001F600");
    QTest::newRow("empty") << QString();
  }
  void awkwardTexts_arriveExactly()
  {
    QFETCH(QString, text);
    Harness h;
    QVERIFY(h.waitLoaded());
    // The page keeps a text's own line ends only in "auto" mode with one kind:
    // compare with what the page makes of the same text set whole.
    h.editor->SetText(text);
    const std::optional<QString> whole = EditorTest::jobText(h.editor);
    QVERIFY(whole);
    h.editor->SetText(QString());
    h.editor->AppendText(text);
    QCOMPARE(EditorTest::jobText(h.editor), whole);
    h.editor->SetText(QStringLiteral("[]"));
    h.editor->GoToLine(1, 1);
    h.editor->InsertAtCursor(text);
    QCOMPARE(EditorTest::jobText(h.editor)->remove(0, 1).chopped(1), *whole);
    h.editor->SetText(QStringLiteral("x"));
    h.editor->GoToLine(1, 1);
    h.editor->InsertTextOnLines(text, false);
    QCOMPARE(EditorTest::jobText(h.editor)->mid(1), *whole);
    // A path: only its backslashes become slashes.
    h.editor->SetFilePath(m_dir.path() + QLatin1Char('/') + text);
    QVERIFY(h.call(PageFunction::FlushChanges));
    QString path = m_dir.path() + QLatin1Char('/') + text;
    QCOMPARE(h.eval(QStringLiteral("filePath")).toString(), path.replace(QLatin1Char('\\'), QLatin1Char('/')));
  }

  // A page whose protocol is not the program's: nothing is sent to it, the
  // user is told why, and the document stays usable as far as the host goes.
  void pageOfAnotherVersion_refused()
  {
    CCodeEditor::setPagesOnDemand(true);
    const auto restore = qScopeGuard([] { CCodeEditor::setPagesOnDemand(false); });
    QVERIFY(!CCodeEditor::sparePageWaiting());
    Harness h(ZarnikTest::writeFile(m_dir, QStringLiteral("old.txt"), "text of the file\n"));
    // The page's own script cannot set its version over this one.
    QWebEngineScript older;
    older.setName(QStringLiteral("older page"));
    older.setSourceCode(QStringLiteral(
      "Object.defineProperty(window, 'zarnikProtocolVersion', { get: function () { return 99; },"
      " set: function () {}, configurable: false });"));
    older.setInjectionPoint(QWebEngineScript::DocumentCreation);
    older.setWorldId(QWebEngineScript::MainWorld);
    h.editor->page()->scripts().insert(older);
    m_messages.clear();
    h.editor->startPage();
    QVERIFY(ZarnikTest::waitFor([&] { return h.editor->pageState() == PageState::Failed; }, kLoadTimeout));
    QVERIFY(ZarnikTest::waitFor([&] { return !m_messages.isEmpty(); }, 10000));
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains(QStringLiteral("another version"))
               && m_messages.first().contains(QStringLiteral("page protocol 99"))
               && m_messages.first().contains(QString::number(kPageProtocolVersion)),
             qPrintable(m_messages.first()));
    // Nothing was run in it: no editor was made.
    QCOMPARE(h.eval(QStringLiteral("typeof inlineEnv")).toString(), QStringLiteral("undefined"));
    QVERIFY(!h.editor->isLoaded());
    QCOMPARE(h.call(PageFunction::Mode), std::nullopt);
  }

private:
  QTemporaryDir m_dir;
  QStringList m_messages;
};

ZARNIK_TEST_MAIN(TestPageProtocol)
#include "tst_pageprotocol.moc"
