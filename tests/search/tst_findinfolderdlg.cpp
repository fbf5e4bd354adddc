// The Find in Folder dialog: its defaults, when Find is enabled, and what it
// remembers for the next time (the last folders, latest first, and the
// choices).
#include "common/testenv.h"

#include "search/findinfolderdlg.h"
#include "ui/zarnikbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

class TestFindInFolderDlg : public QObject
{
  Q_OBJECT

private slots:
  void initTestCase();
  void firstTime_defaults();
  void findButton_needsTextAndFolder_data();
  void findButton_needsTextAndFolder();
  void accept_remembersFoldersAndChoices();

private:
  QString folder(int i) const { return QDir::cleanPath(m_dir.filePath(QStringLiteral("f%1").arg(i))); }
  QTemporaryDir m_dir;
};

void TestFindInFolderDlg::initTestCase()
{
  QVERIFY(m_dir.isValid());
  for (int i = 0; i < 12; ++i)
    QVERIFY(QDir().mkpath(folder(i)));
}

void TestFindInFolderDlg::firstTime_defaults()
{
  CFindInFolderDlg dialog(folder(0));
  const FolderSearchOptions options = dialog.options();
  QCOMPARE(options.folder, folder(0));
  QVERIFY(options.text.isEmpty());
  QVERIFY(options.filter.isEmpty());
  QVERIFY(!options.matchCase && !options.wholeWord && !options.regularExpression);
  QVERIFY(options.skipIgnored);
  QVERIFY(!dialog.findButton()->isEnabled());
  // Without an active document: the home folder.
  CFindInFolderDlg plain{QString()};
  QCOMPARE(plain.options().folder, QDir::homePath());
}

void TestFindInFolderDlg::findButton_needsTextAndFolder_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("folder");
  QTest::addColumn<bool>("enabled");
  QTest::newRow("text and folder") << "color" << folder(1) << true;
  QTest::newRow("no text") << "" << folder(1) << false;
  QTest::newRow("folder missing") << "color" << folder(1) + QStringLiteral("/nothere") << false;
  QTest::newRow("a file, not a folder") << "color" << m_dir.filePath(QStringLiteral("file.txt")) << false;
  QTest::newRow("no folder") << "color" << "" << false;
}

void TestFindInFolderDlg::findButton_needsTextAndFolder()
{
  QFETCH(QString, text);
  QFETCH(QString, folder);
  QFETCH(bool, enabled);
  ZarnikTest::writeFile(m_dir, QStringLiteral("file.txt"), "x");
  CFindInFolderDlg dialog{QString()};
  dialog.textEdit()->setText(text);
  dialog.folderBox()->setEditText(folder);
  QCOMPARE(dialog.findButton()->isEnabled(), enabled);
  // Find refuses what its button does not allow.
  dialog.accept();
  QCOMPARE(dialog.result() == QDialog::Accepted, enabled);
}

void TestFindInFolderDlg::accept_remembersFoldersAndChoices()
{
  // Twelve searches, the third folder twice: each at most once, latest
  // first, ten at most.
  QList<int> order{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2, 11};
  for (int i : order) {
    CFindInFolderDlg dialog{QString()};
    dialog.textEdit()->setText(QStringLiteral("needle %1").arg(i));
    dialog.folderBox()->setEditText(folder(i));
    dialog.filterEdit()->setText(QStringLiteral("*.css;*.php"));
    dialog.matchCaseBox()->setChecked(true);
    dialog.skipIgnoredBox()->setChecked(false);
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
  }
  QStringList expected;
  for (int i : {11, 2, 10, 9, 8, 7, 6, 5, 4, 3})
    expected << QDir::toNativeSeparators(folder(i));
  QCOMPARE(CFindInFolderDlg::recentFolders(), expected);

  // The next dialog starts from the last choices; the active document's
  // folder comes first and the others follow.
  CFindInFolderDlg next(folder(4));
  const FolderSearchOptions options = next.options();
  QCOMPARE(options.text, QStringLiteral("needle 11"));
  QCOMPARE(options.folder, folder(4));
  QCOMPARE(options.filter, QStringLiteral("*.css;*.php"));
  QVERIFY(options.matchCase);
  QVERIFY(!options.skipIgnored);
  QCOMPARE(next.folderBox()->count(), 10);
  QCOMPARE(next.folderBox()->itemText(1), QDir::toNativeSeparators(folder(11)));
}

ZARNIK_TEST_MAIN(TestFindInFolderDlg)
#include "tst_findinfolderdlg.moc"
