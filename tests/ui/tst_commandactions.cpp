// The pictures of the commands: the bundled set behind every icon the
// command table names, and inks that read on the dark theme in each state.
#include "common/testenv.h"

#include "core/commandtable.h"
#include "ui/commandactions.h"
#include "ui/themecolors.h"

#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace {

// The colour of the most opaque pixel: the ink of a line drawing.
QRgb inkOf(const QIcon &icon, QIcon::Mode mode)
{
  // ARGB32 is not premultiplied, so a partly transparent pixel still gives its true colour.
  const QImage image = icon.pixmap(24, 24, mode).toImage().convertToFormat(QImage::Format_ARGB32);
  // Starts fully transparent: an empty picture returns 0, and of equally opaque pixels the first
  // one found wins.
  QRgb ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > qAlpha(ink))
        ink = image.pixel(x, y);
  return ink;
}

} // namespace

// Most checks walk the command table itself, so a new entry is covered without a change here. The
// ink colours are tested on a single picture, once for each icon mode.
class TestCommandActions : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase()
  {
    // The test environment has no desktop icon theme: the bundled set shows.
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
  }

  void everyThemeIcon_hasABundledPicture_data()
  {
    QTest::addColumn<int>("id");
    for (const CommandTable::Entry &entry : CommandTable::entries()) {
      // Entries without a theme icon need no picture. The row is named by the id and the part of
      // the text before the first tab.
      if (!entry.icon.isEmpty())
        QTest::addRow("%d %s", entry.id, qPrintable(entry.text.section(QLatin1Char('\t'), 0, 0))) << entry.id;
    }
  }
  void everyThemeIcon_hasABundledPicture()
  {
    QFETCH(int, id);
    const CommandTable::Entry *entry = CommandTable::find(id);
    QVERIFY(entry);
    QVERIFY2(!entry->bundledIcon.isEmpty(), "a theme icon without a fallback shows nothing on a bare desktop");
    // The file is checked apart from the icon, so that a failure names the missing path.
    QVERIFY2(QFileInfo::exists(CommandActions::bundledIconPath(entry->bundledIcon)),
             qPrintable(CommandActions::bundledIconPath(entry->bundledIcon)
                        + QStringLiteral(" is not placed at build time (page/CMakeLists.txt)")));
    QVERIFY(!CommandActions::toolbarIcon(*entry).isNull());
  }

  void toolbar_showsAPictureForEveryButton()
  {
    for (int id : CommandTable::toolbar()) {
      if (id == 0)
        continue; // separator
      const CommandTable::Entry *entry = CommandTable::find(id);
      QVERIFY(entry);
      QVERIFY2(!CommandActions::toolbarIcon(*entry).isNull(), qPrintable(entry->text));
    }
  }

  void bundledPicture_inkPerState_data()
  {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QRgb>("ink");
    QTest::newRow("normal: white on the dark bar") << int(QIcon::Normal) << ThemeColor::TextOnDark;
    QTest::newRow("disabled: grey") << int(QIcon::Disabled) << ThemeColor::DisabledText;
    QTest::newRow("hot: black on gold") << int(QIcon::Active) << ThemeColor::TextOnGold;
    QTest::newRow("highlighted menu item: black on gold") << int(QIcon::Selected) << ThemeColor::TextOnGold;
  }
  void bundledPicture_inkPerState()
  {
    QFETCH(int, mode);
    QFETCH(QRgb, ink);
    const QIcon icon = CommandActions::bundledIcon(QStringLiteral("device-floppy"));
    QVERIFY(!icon.isNull());
    const QRgb drawn = inkOf(icon, QIcon::Mode(mode));
    // A blank pixmap would give alpha 0 and stop here, before its colour is compared.
    QVERIFY(qAlpha(drawn) > 200);
    // QColor built from a QRgb ignores the alpha, so a slightly transparent stroke can still
    // match.
    QCOMPARE(QColor(drawn).rgb(), QColor(ink).rgb());
  }

  void bundledPicture_missingOrEmptyName_isNull()
  {
    // A QIcon made from a file name is not null even if the file is missing, so a null result
    // shows that the lookup itself noticed.
    QVERIFY(CommandActions::bundledIcon(QString()).isNull());
    QVERIFY(CommandActions::bundledIcon(QStringLiteral("no-such-picture")).isNull());
  }
};

ZARNIK_TEST_MAIN(TestCommandActions)
#include "tst_commandactions.moc"
