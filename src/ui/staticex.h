#pragma once
// CStaticEx: a static text of the skinned dialogs. Paints its text white in
// the dialog font (9 points), left-aligned, vertically centred in the whole
// widget and wrapped at its width; a word longer than a line is broken too.
// Paints no background, so the dialog's dark grey shows through.
//
// Owned by its parent dialog; user-interface thread.

#include <QLabel>

class CStaticEx : public QLabel
{
  Q_OBJECT

public:
  explicit CStaticEx(QWidget *parent = nullptr);
  explicit CStaticEx(const QString &text, QWidget *parent = nullptr);

  // Height in pixels the text needs when wrapped at `width` pixels.
  int textHeightForWidth(int width) const;
  // Where the text is painted within the widget (wrapped and centred).
  QRect textRect() const;

  static QFont staticFont();

protected:
  void paintEvent(QPaintEvent *event) override;
};
