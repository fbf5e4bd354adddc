#pragma once
// CFileBrowserOptionWnd: the filter bar above the file tree. The filter edit
// (starting at "*.*", with the tooltip that explains the list) fills the
// width left of the "Display Path.." menu button, whose menu re-roots the
// tree at a standard folder. Enter in the edit hands its text to the tree as
// the filter and goes no further; the edit and the tree's filter are
// otherwise separate.
//
// Owned by the file browser pane; user-interface thread only.

#include <QWidget>

class QLineEdit;
class QMenu;
class QToolButton;

class CFileBrowserOptionWnd : public QWidget
{
  Q_OBJECT

public:
  static constexpr int TemplateId = 460;
  static constexpr int Height = 40;

  explicit CFileBrowserOptionWnd(QWidget *parent = nullptr);

  // The menu shown by the button (menu 462's popup); not owned.
  void setPresetMenu(QMenu *menu);

  QLineEdit *filterEdit() const { return m_edit; }
  QToolButton *menuButton() const { return m_button; }

  static QString toolTipText();

signals:
  // Enter was pressed in the filter edit.
  void filterEntered(const QString &text);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  QLineEdit *m_edit = nullptr;
  QToolButton *m_button = nullptr;
};
