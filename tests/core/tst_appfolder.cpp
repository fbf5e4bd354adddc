// Where the program finds its page, pictures and configuration: beside the
// executable in the build folder, in <prefix>/share/zarnik when installed.

#include "common/testenv.h"
#include "core/appfolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Lays out small folder trees under a temporary root and checks which folder ApplicationFolderFor
// picks for a given executable folder.
class TestAppFolder : public QObject
{
  Q_OBJECT

private slots:
  void applicationFolderFor_data()
  {
    QTest::addColumn<QStringList>("pages");   // folders (under a temporary root) holding scripts/index.html
    QTest::addColumn<QString>("executable");  // the executable's folder
    QTest::addColumn<QString>("expected");
    QTest::newRow("build folder") << QStringList{"build"} << "build" << "build";
    QTest::newRow("installed") << QStringList{"usr/share/zarnik"} << "usr/bin" << "usr/share/zarnik";
    // Both candidates hold a page here, so this row fixes the order of preference: the
    // executable's own folder comes first.
    QTest::newRow("beside it wins") << QStringList{"usr/bin", "usr/share/zarnik"} << "usr/bin" << "usr/bin";
    // With no page anywhere the executable's folder is still the answer, not an empty text.
    QTest::newRow("nowhere: beside it") << QStringList{} << "usr/bin" << "usr/bin";
  }
  void applicationFolderFor()
  {
    QFETCH(QStringList, pages);
    QFETCH(QString, executable);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir dir(root.path());
    // Made even when it gets no page: in the installed row usr/bin stays empty while
    // usr/share/zarnik receives scripts/index.html.
    QVERIFY(dir.mkpath(executable));
    for (const QString &folder : pages) {
      QVERIFY(dir.mkpath(folder + QStringLiteral("/scripts")));
      QVERIFY(!ZarnikTest::writeFile(root.filePath(folder + QStringLiteral("/scripts/index.html")), "<html>").isEmpty());
    }
    QCOMPARE(ApplicationFolderFor(root.filePath(executable)), root.filePath(expected));
  }

  void applicationFolderFor_empty_staysEmpty() { QCOMPARE(ApplicationFolderFor(QString()), QString()); }
};

ZARNIK_TEST_MAIN(TestAppFolder)
#include "tst_appfolder.moc"
