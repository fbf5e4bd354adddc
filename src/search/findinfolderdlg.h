#pragma once
// CFindInFolderDlg: the "Find in Folder" dialog, a skinned dialog that asks
// for the text, the folder (the active document's folder by default; the
// last folders used are offered), a file filter in the file tree's
// wildcards, and match case, whole word, regular expression and "skip what
// .gitignore ignores" (on by default). Find is enabled once there is text
// and the folder exists; accepting remembers the choices in the profile,
// group "Find in Folder", for the next time.
//
// Made on the stack for one exec() run; user-interface thread.

#include "core/foldersearch.h"
#include "ui/zarnikdialog.h"

#include <QStringList>

class CZarnikButton;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CFindInFolderDlg : public CZarnikDialog
{
  Q_OBJECT

public:
  static constexpr int MaxRecentFolders = 10;

  // `activeFolder`: the active document's folder, or empty.
  explicit CFindInFolderDlg(const QString &activeFolder, QWidget *parent = nullptr);

  // What the dialog holds now.
  FolderSearchOptions options() const;

  QLineEdit *textEdit() const { return m_text; }
  QComboBox *folderBox() const { return m_folder; }
  QLineEdit *filterEdit() const { return m_filter; }
  QCheckBox *matchCaseBox() const { return m_matchCase; }
  QCheckBox *wholeWordBox() const { return m_wholeWord; }
  QCheckBox *regularExpressionBox() const { return m_regularExpression; }
  QCheckBox *skipIgnoredBox() const { return m_skipIgnored; }
  CZarnikButton *findButton() const { return m_find; }

  // The folders searched last, the latest first.
  static QStringList recentFolders();

  void accept() override;

private:
  void updateFindButton();
  void browse();
  void remember(const FolderSearchOptions &options);

  QLineEdit *m_text = nullptr;
  QComboBox *m_folder = nullptr;
  QLineEdit *m_filter = nullptr;
  QCheckBox *m_matchCase = nullptr;
  QCheckBox *m_wholeWord = nullptr;
  QCheckBox *m_regularExpression = nullptr;
  QCheckBox *m_skipIgnored = nullptr;
  CZarnikButton *m_find = nullptr;
  CZarnikButton *m_cancel = nullptr;
};
