/*
 * Collects the settings of a folder search and keeps them for the next time. The constructor fills
 * the fields from the profile; options() reads them back as one FolderSearchOptions, which both
 * updateFindButton() and accept() work from. Edits of the text or the folder re-evaluate the Find
 * button, and accept() repeats that test before it saves and closes. The profile is written only
 * there, so cancelling leaves the stored choices as they were.
 */
#include "search/findinfolderdlg.h"

#include "core/appsettings.h"
#include "ui/staticex.h"
#include "ui/zarnikbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace {
// These names are the profile's keys, shared by the constructor, recentFolders() and remember():
// changing one abandons the value already stored under it.
const QString Section = QStringLiteral("Find in Folder");
const QString KeyRecentFolders = QStringLiteral("Recent Folders");
const QString KeyText = QStringLiteral("Text");
const QString KeyFilter = QStringLiteral("Filter");
const QString KeyMatchCase = QStringLiteral("Match Case");
const QString KeyWholeWord = QStringLiteral("Whole Word");
const QString KeyRegularExpression = QStringLiteral("Regular Expression");
const QString KeySkipIgnored = QStringLiteral("Skip Ignored");

// Flags are stored as integers and count as on only when they equal 1.
bool flag(QSettings &settings, const QString &key, bool byDefault)
{
  return AppSettings::isOn(settings.value(key, byDefault ? 1 : 0).toInt());
}
} // namespace

CFindInFolderDlg::CFindInFolderDlg(const QString &activeFolder, QWidget *parent) : CZarnikDialog(parent)
{
  setObjectName(QStringLiteral("FindInFolderDlg"));
  setWindowTitle(QStringLiteral("Find in Folder"));
  setClientSize(fromDialogUnits(0, 0, 310, 118).size());

  const auto label = [this](const char *text, int y) {
    // Two units down centres a 10-unit label on its 14-unit field: for y = 7 the label spans 9 to
    // 19, the field 7 to 21.
    auto *l = new CStaticEx(QString::fromUtf8(text), this);
    l->setGeometry(clientRectFromDialogUnits(7, y + 2, 50, 10));
  };
  const auto check = [this](const char *text, int x, int y, int width) {
    auto *box = new QCheckBox(QString::fromUtf8(text), this);
    box->setGeometry(clientRectFromDialogUnits(x, y, width, 10));
    return box;
  };

  label("Find what:", 7);
  m_text = new QLineEdit(this);
  m_text->setObjectName(QStringLiteral("FindText"));
  m_text->setGeometry(clientRectFromDialogUnits(60, 7, 243, 14));

  label("In folder:", 26);
  m_folder = new QComboBox(this);
  m_folder->setObjectName(QStringLiteral("Folder"));
  m_folder->setEditable(true);
  // Without this, pressing Enter in the editable box would add the typed text to the list.
  m_folder->setInsertPolicy(QComboBox::NoInsert);
  // A folder typed in is taken as typed: completing it to a longer recent
  // one would search the wrong place.
  m_folder->setCompleter(nullptr);
  m_folder->setGeometry(clientRectFromDialogUnits(60, 26, 190, 14));
  auto *browseButton = new CZarnikButton(QStringLiteral("Browse..."), this);
  browseButton->setObjectName(QStringLiteral("Browse"));
  browseButton->setGeometry(clientRectFromDialogUnits(254, 26, 49, 14));
  connect(browseButton, &QPushButton::clicked, this, &CFindInFolderDlg::browse);

  label("File filter:", 45);
  m_filter = new QLineEdit(this);
  m_filter->setObjectName(QStringLiteral("Filter"));
  m_filter->setPlaceholderText(QStringLiteral("*.php;*.css (empty: every file)"));
  m_filter->setGeometry(clientRectFromDialogUnits(60, 45, 243, 14));

  // Three short choices on one row; the long one has a row of its own so
  // that its text is never cut.
  m_matchCase = check("Match case", 60, 64, 64);
  m_wholeWord = check("Whole word", 126, 64, 64);
  m_regularExpression = check("Regular expression", 192, 64, 111);
  m_skipIgnored = check("Skip what .gitignore ignores", 60, 78, 243);

  m_find = new CZarnikButton(QStringLiteral("Find"), this);
  m_find->setObjectName(QStringLiteral("IDOK"));
  m_find->setDefault(true);
  m_find->setGeometry(clientRectFromDialogUnits(199, 97, 50, 14));
  connect(m_find, &QPushButton::clicked, this, &CFindInFolderDlg::accept);
  m_cancel = new CZarnikButton(QStringLiteral("Cancel"), this);
  m_cancel->setObjectName(QStringLiteral("IDCANCEL"));
  // The right edge is 253 + 50 = 303, in line with the fields above (60 + 243).
  m_cancel->setGeometry(clientRectFromDialogUnits(253, 97, 50, 14));
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

  // The last choices; the active document's folder first, then the last ones.
  QSettings settings = AppSettings::openProfile();
  settings.beginGroup(Section);
  m_text->setText(settings.value(KeyText).toString());
  m_filter->setText(settings.value(KeyFilter).toString());
  m_matchCase->setChecked(flag(settings, KeyMatchCase, false));
  m_wholeWord->setChecked(flag(settings, KeyWholeWord, false));
  m_regularExpression->setChecked(flag(settings, KeyRegularExpression, false));
  m_skipIgnored->setChecked(flag(settings, KeySkipIgnored, true));
  settings.endGroup();
  QStringList folders = recentFolders();
  if (!activeFolder.isEmpty()) {
    // Taken out before it is put in front, so it is listed once: A, B, C with B active becomes B,
    // A, C. A folder not yet in a full list makes it one longer than MaxRecentFolders.
    folders.removeAll(QDir::toNativeSeparators(activeFolder));
    folders.prepend(QDir::toNativeSeparators(activeFolder));
  }
  // Filling an empty combo box selects its first entry, so the first folder also becomes the edit
  // text.
  m_folder->addItems(folders);
  if (folders.isEmpty())
    m_folder->setEditText(QDir::toNativeSeparators(QDir::homePath()));

  // Connected after the fields are filled, so the initial state of Find comes from the one direct
  // call below.
  connect(m_text, &QLineEdit::textChanged, this, &CFindInFolderDlg::updateFindButton);
  connect(m_folder, &QComboBox::editTextChanged, this, &CFindInFolderDlg::updateFindButton);
  updateFindButton();

  applyControlColors(this);
  setFocusProxy(m_text);
  m_text->setFocus();
  // Typing at once replaces the previous search text.
  m_text->selectAll();
}

FolderSearchOptions CFindInFolderDlg::options() const
{
  FolderSearchOptions options;
  options.text = m_text->text();
  // Only the folder is trimmed: blanks in the search text are part of what is looked for.
  options.folder = QDir::fromNativeSeparators(m_folder->currentText().trimmed());
  options.filter = m_filter->text();
  options.matchCase = m_matchCase->isChecked();
  options.wholeWord = m_wholeWord->isChecked();
  options.regularExpression = m_regularExpression->isChecked();
  options.skipIgnored = m_skipIgnored->isChecked();
  return options;
}

void CFindInFolderDlg::updateFindButton()
{
  const FolderSearchOptions current = options();
  // The folder is looked up on disk at each call; a relative path is taken from the process's
  // current directory.
  m_find->setEnabled(!current.text.isEmpty() && !current.folder.isEmpty() && QFileInfo(current.folder).isDir());
}

void CFindInFolderDlg::browse()
{
  const QString folder =
      QFileDialog::getExistingDirectory(this, QStringLiteral("Find in Folder"), m_folder->currentText());
  // The text is empty when the user cancels, and the folder then stays. Otherwise setEditText()
  // signals the change, which updates Find.
  if (!folder.isEmpty())
    m_folder->setEditText(QDir::toNativeSeparators(folder));
}

QStringList CFindInFolderDlg::recentFolders()
{
  QSettings settings = AppSettings::openProfile();
  settings.beginGroup(Section);
  return settings.value(KeyRecentFolders).toStringList();
}

void CFindInFolderDlg::remember(const FolderSearchOptions &options)
{
  QStringList folders = recentFolders();
  // Brings different spellings to one form, so that removeAll() finds the earlier entry:
  // /work/src/../lib/ is stored as /work/lib.
  const QString folder = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(options.folder).absoluteFilePath()));
  folders.removeAll(folder);
  folders.prepend(folder);
  QSettings settings = AppSettings::openProfile();
  settings.beginGroup(Section);
  // With ten stored, a new folder makes eleven and the oldest drops out; a repeated one only moves
  // to the front.
  settings.setValue(KeyRecentFolders, folders.mid(0, MaxRecentFolders));
  settings.setValue(KeyText, options.text);
  settings.setValue(KeyFilter, options.filter);
  // Written as 1 or 0, the form flag() reads back.
  settings.setValue(KeyMatchCase, options.matchCase ? 1 : 0);
  settings.setValue(KeyWholeWord, options.wholeWord ? 1 : 0);
  settings.setValue(KeyRegularExpression, options.regularExpression ? 1 : 0);
  settings.setValue(KeySkipIgnored, options.skipIgnored ? 1 : 0);
}

void CFindInFolderDlg::accept()
{
  // The folder may have been removed since the last edit, so the test is made afresh; if it fails,
  // the dialog stays open and nothing is saved.
  updateFindButton();
  if (!m_find->isEnabled())
    return;
  remember(options());
  CZarnikDialog::accept();
}
