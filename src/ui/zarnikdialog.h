#pragma once
// CZarnikDialog: base of every dialog of the application. A frameless
// top-level window that draws its own frame: a light orange border and
// caption with the application icon, the title in Arial and a single red
// close button that acts on the press itself; the caption drags the window.
// The client area (contentsRect(), the frame is kept as contents margins) is
// dark grey; labels are white on it, edit boxes and lists white with dark
// text (see applyControlColors).
//
// Owned by whoever creates it (usually a stack object for one exec() run);
// lives on the user-interface thread.

#include <QDialog>
#include <QImage>
#include <QList>
#include <QRect>

class CZarnikDialog : public QDialog
{
  Q_OBJECT

public:
  // Caption button states and actions, numbered as the painter's table.
  enum class ButtonState { Normal = 1, Hot = 2, Pressed = 3, Disabled = 4 };
  enum class ButtonAction { Maximize = 0, Restore = 1, Close = 2 };

  struct CaptionButton
  {
    QRect rect;  // window coordinates
    ButtonState state = ButtonState::Normal;
    QRgb hotColor = 0;
    ButtonAction action = ButtonAction::Close;
    QImage image;  // drawn over the face when not null
  };

  explicit CZarnikDialog(QWidget *parent = nullptr);

  // The three caption buttons: maximise and restore (disabled, never drawn),
  // then close. Rectangles follow the window width.
  const QList<CaptionButton> &captionButtons() const { return m_buttons; }
  QRect closeButtonRect() const;

  // Height of the caption band and width of the other three borders, in pixels.
  static int captionHeight();
  static int borderWidth();

  // Makes the client area exactly `size` and fixes the window size.
  void setClientSize(const QSize &size);

  // Dialog units (as dialog templates give them, for an 8-point dialog font)
  // to pixels: 4 horizontal units per average character width of 6 pixels,
  // 8 vertical units per 13 pixels. The result is relative to the client area.
  static QRect fromDialogUnits(int x, int y, int width, int height);
  // The same rectangle in this dialog's coordinates (offset by the frame).
  QRect clientRectFromDialogUnits(int x, int y, int width, int height) const;

  // The 16 x 16 close image: a red square with a transparent X cut out.
  static QImage closeButtonImage();

  // Gives `widget` (a dialog or page) the control colours of the skinned
  // dialogs: dark grey background and white text for the window and every
  // control except edit boxes and lists, which are white with dark text.
  static void applyControlColors(QWidget *widget);

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void changeEvent(QEvent *event) override;

private:
  void layoutCaptionButtons();
  void setHotButtons(const QPoint &pos);
  void performAction(ButtonAction action);

  QList<CaptionButton> m_buttons;
  bool m_dragging = false;
  QPoint m_dragOffset;  // pointer position relative to the window's top-left corner
};
