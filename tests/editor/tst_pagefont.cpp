// ctest-labels: web
// What the page draws: a line of underscores shows ink in the lower half of
// its own line box at every font size from 8 to 30 (with the font's own
// line height, some sizes cut the underscore off entirely).
#include "common/testenv.h"

#include "editor/codeeditor.h"

#include <QImage>
#include <QTemporaryDir>

namespace {

constexpr int kLoadTimeout = 30000;

// The rows of `rect` in `image` with ink on them (the page's light theme:
// anything clearly darker than its white background).
QList<int> darkRows(const QImage &image, const QRect &rect)
{
  QList<int> rows;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      if (qGray(image.pixel(x, y)) < 200) {
        rows << y;
        break;
      }
    }
  }
  return rows;
}

} // namespace

class TestPageFont : public QObject
{
  Q_OBJECT

private slots:
  void underscores_drawnInsideTheirLine_data()
  {
    QTest::addColumn<int>("size");
    for (int size = 8; size <= 30; ++size)
      QTest::addRow("%dpx", size) << size;
  }
  void underscores_drawnInsideTheirLine()
  {
    QFETCH(int, size);
    QWidget parent;
    parent.resize(800, 400);
    auto *editor = new CCodeEditor(&parent);
    editor->resize(800, 400);
    editor->setDocumentTitle(QStringLiteral("Source1"));
    parent.show();
    QVERIFY(ZarnikTest::waitFor([&] { return editor->isLoaded(); }, kLoadTimeout));
    ZarnikTest::evalIn(editor, QStringLiteral("editor.setValue('snake_case_name\\n________________\\ngjpqy', -1);"
                                              "editor.setOptions({fontSize: '%1px', highlightActiveLine: false,"
                                              " showPrintMargin: false}); editor.blur(); 1").arg(size));
    // The box of the second line, the underscores, in the view's pixels.
    const QVariantList box = ZarnikTest::evalIn(editor, QStringLiteral(
      "editor.renderer.updateFull(true);"
      "(function(){ var r = editor.renderer, c = r.textToScreenCoordinates(1, 0);"
      " return [c.pageX, c.pageY, r.characterWidth * 16, r.lineHeight]; })()")).toList();
    QCOMPARE(box.size(), 4);
    const QRect line(qRound(box[0].toDouble()), qRound(box[1].toDouble()), qRound(box[2].toDouble()),
                     qRound(box[3].toDouble()));
    QList<int> rows;
    const bool drawn = ZarnikTest::waitFor([&] {
      rows = darkRows(editor->grab().toImage(), line);
      return !rows.isEmpty() && rows.last() > line.top() + line.height() / 2;
    }, 5000);
    QVERIFY2(drawn, qPrintable(QStringLiteral("no underscore in line %1").arg(QDebug::toString(line))));
  }
};

ZARNIK_TEST_MAIN(TestPageFont)
#include "tst_pagefont.moc"
