#pragma once
// CNoticeBar: a short, non-modal bar that tells the user something they must
// know without stopping their work (documents restored after a crash,
// changes that are not protected, a file that will not save back as it was
// read), with buttons for what can be done about it and a close button.
// One look for every such bar: pale yellow, the text, the buttons, "x".
//
// Whoever shows it owns it (a toolbar of the main window, a document's view);
// closing it only says closed(): the owner decides whether it goes.
// User-interface thread only.

#include <QFrame>

class QLabel;
class QPushButton;

class CNoticeBar : public QFrame
{
  Q_OBJECT

public:
  explicit CNoticeBar(const QString &text, QWidget *parent = nullptr);

  QString text() const;
  void setText(const QString &text);
  // A button before the close button, in the order added.
  QPushButton *addButton(const QString &text, const QString &toolTip);
  QPushButton *closeButton() const { return m_close; }

  // As high as its text needs at the width it has (a toolbar that holds it
  // asks no width-for-height): never more, so it takes no room of others.
  QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent *event) override;

signals:
  void closed();

private:
  QLabel *m_label = nullptr;
  QPushButton *m_close = nullptr;
};
