// ctest-labels: web
// A hidden editor lets its view's image go and, shown again, draws it anew
// before its first paint: the document is there at once, as it was, with no
// empty frame between. Two editors share a stack as documents share the tabs.
#include "common/testenv.h"

#include "editor/codeeditor.h"
#include "editor/keptpicture.h"

#include <QImage>
#include <QStackedWidget>

#include <memory>

namespace {

constexpr int kLoadTimeout = 30000;

// Pixels clearly darker than the light theme's white: the text's ink.
int inkIn(const QImage &image)
{
  int ink = 0;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2)
      ink += qGray(image.pixel(x, y)) < 160;
  return ink;
}

// What the view's picture widget paints now, before the event loop runs,
// onto white.
QImage painted(CCodeEditor *editor)
{
  QWidget *picture = editor->focusProxy();
  QImage image(picture->size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  picture->render(&image);
  return image;
}

} // namespace

class TestKeptPicture : public QObject
{
  Q_OBJECT

private slots:
  void init()
  {
    m_stack = std::make_unique<QStackedWidget>();
    m_stack->resize(600, 400);
    m_first = new CCodeEditor;
    m_second = new CCodeEditor;
    m_stack->addWidget(m_first);
    m_stack->addWidget(m_second);
    m_stack->show();
    QVERIFY(ZarnikTest::waitFor([&] { return m_first->isLoaded(); }, kLoadTimeout));
    QString text;
    for (int i = 0; i < 30; ++i)
      text += QStringLiteral("function line%1() { return %1; }\\n").arg(i);
    ZarnikTest::evalIn(m_first, QStringLiteral("editor.setValue('%1', -1); editor.renderer.updateFull(true); 1").arg(text));
    QVERIFY(ZarnikTest::waitFor([&] { return inkIn(m_before = painted(m_first)) > 400; }, 10000));
  }
  void cleanup() { m_stack.reset(); }

  void release_dropsTheImage_redrawPaintsItAgainAtOnce()
  {
    QVERIFY(ReleaseKeptPicture(m_first));
    QCOMPARE(inkIn(painted(m_first)), 0);
    RedrawKeptPicture(m_first);
    QCOMPARE(painted(m_first), m_before);
  }

  void hiddenEditor_letsItGo_andShownPaintsTheDocumentAtOnce()
  {
    m_stack->setCurrentWidget(m_second);
    QVERIFY(ZarnikTest::waitFor([&] { return m_second->isLoaded(); }, kLoadTimeout));
    QVERIFY2(inkIn(painted(m_first)) == 0, "the hidden view keeps its image");
    // Shown: the first paint, before any event is handled, is the document.
    m_stack->setCurrentWidget(m_first);
    QCOMPARE(painted(m_first), m_before);
  }

private:
  std::unique_ptr<QStackedWidget> m_stack;
  CCodeEditor *m_first = nullptr;
  CCodeEditor *m_second = nullptr;
  QImage m_before;
};

ZARNIK_TEST_MAIN(TestKeptPicture)
#include "tst_keptpicture.moc"
