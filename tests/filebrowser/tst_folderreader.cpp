// The path rules the file browser's operations rest on: joining and
// splitting paths under "/", which names may be one entry's name, and
// which paths a delete refuses.

#include "common/testenv.h"
#include "filebrowser/fileoperations.h"
#include "filebrowser/folderreader.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Runs most of the path rules from tables: a method ending in _data declares the columns and rows,
// and the test of the same name runs once per row, so column names and types must agree between
// the two. The last test works on a real temporary folder instead and changes the working folder
// of the whole process for a moment, which it has to put back before it checks anything.
class TestFolderReader : public QObject
{
  Q_OBJECT

private slots:
  void parentFolder_data();
  void parentFolder();
  void joinPath_data();
  void joinPath();
  void isValidEntryName_data();
  void isValidEntryName();
  void deletePath_refusesPathsWithoutFolderAbove();
};

void TestFolderReader::parentFolder_data()
{
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("parent");
  QTest::newRow("root has none") << "/" << "";
  // Slashes alone still mean the root, so "///" has an empty parent and not "/".
  QTest::newRow("root with slashes has none") << "///" << "";
  QTest::newRow("top level") << "/usr" << "/";
  QTest::newRow("deeper") << "/usr/share" << "/usr";
  // The last slash does not count as a level: "/usr/share/" gives "/usr", not "/usr/share".
  QTest::newRow("trailing slash") << "/usr/share/" << "/usr";
  QTest::newRow("relative has none") << "name.txt" << "";
  QTest::newRow("empty") << "" << "";
}

void TestFolderReader::parentFolder()
{
  QFETCH(QString, path);
  QFETCH(QString, parent);
  QCOMPARE(FolderReader::ParentFolder(path), parent);
}

void TestFolderReader::joinPath_data()
{
  QTest::addColumn<QString>("folder");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("joined");
  QTest::newRow("under root") << "/" << "usr" << "/usr";
  QTest::newRow("under folder") << "/usr" << "share" << "/usr/share";
  // A slash already at the end of the folder is not doubled, so "/usr/" and "share" give
  // "/usr/share".
  QTest::newRow("folder with slash") << "/usr/" << "share" << "/usr/share";
}

void TestFolderReader::joinPath()
{
  QFETCH(QString, folder);
  QFETCH(QString, name);
  QFETCH(QString, joined);
  QCOMPARE(FolderReader::JoinPath(folder, name), joined);
}

void TestFolderReader::isValidEntryName_data()
{
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("valid");
  QTest::newRow("plain") << "a.txt" << true;
  QTest::newRow("blanks kept") << " a " << true;
  QTest::newRow("hidden") << ".env" << true;
  QTest::newRow("empty") << "" << false;
  QTest::newRow("dot") << "." << false;
  QTest::newRow("dot dot") << ".." << false;
  QTest::newRow("slash") << "a/b" << false;
  // The NUL goes in as a QChar, because a plain literal would end at it and the row would test the
  // valid name "a".
  QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << false;
  QTest::newRow("backslash is a character here") << "a\\b" << true;
}

void TestFolderReader::isValidEntryName()
{
  QFETCH(QString, name);
  QFETCH(bool, valid);
  QCOMPARE(FolderReader::IsValidEntryName(name), valid);
}

// The root of the file system has no folder above it; the same rule keeps
// a relative path from being deleted wherever the program happens to run.
void TestFolderReader::deletePath_refusesPathsWithoutFolderAbove()
{
  QTemporaryDir dir;
  QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("kept")));
  const QString saved = QDir::currentPath();
  QVERIFY(QDir::setCurrent(dir.path()));
  // With the working folder changed, "kept" names a folder that exists, so a refusal comes from
  // the path rule and not from a missing entry.
  const bool deleted = FileOperations::DeletePath(QStringLiteral("kept"));
  // Restored before the result is checked: a failed QVERIFY returns at once and would leave later
  // tests in a folder about to be removed.
  QDir::setCurrent(saved);
  QVERIFY(!deleted);
  QVERIFY(QFileInfo(dir.filePath(QStringLiteral("kept"))).isDir());
  // For the root just the rule is asked; DeletePath is not called with "/" here.
  QVERIFY(FolderReader::ParentFolder(QStringLiteral("/")).isEmpty());
  // The same folder goes once it is named by its full path, so it was the relative form that was
  // refused.
  QVERIFY(FileOperations::DeletePath(dir.filePath(QStringLiteral("kept"))));
  QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("kept"))));
}

ZARNIK_TEST_MAIN(TestFolderReader)
#include "tst_folderreader.moc"
