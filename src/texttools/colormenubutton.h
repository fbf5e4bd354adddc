#pragma once
// CColorMenuButton: the toolbar's colour palette button. A click drops down
// the palette: the 148 CSS colour keywords in 10 columns, each named in its
// tooltip, and "More Colors..." for a colour dialog. The palette can be torn
// off into a floating window of its own. Picking a colour makes it the
// button's colour (shown as a bar under its picture) and then triggers the
// button's command action, which runs the command through the frame.
//
// The picked colour is kept per command id, process-wide, so the commands
// that use it need no pointer to the button (GetColorByCmdID).
//
// Owned by its toolbar; user-interface thread.

#include "core/colorformats.h"

#include <QColor>
#include <QPointer>
#include <QToolButton>

class QAction;
class QMenu;

class CColorMenuButton : public QToolButton
{
  Q_OBJECT

public:
  // The button of `command` (its data() is the command id), which it follows
  // for enabled state and tooltip and triggers after each pick. Sets the
  // initial colour RGB(0, 0, 255).
  explicit CColorMenuButton(QAction *command, QWidget *parent = nullptr);

  static constexpr int Columns = 10;
  // The toolbar's picture size; the colour bar takes its bottom 5 rows.
  static constexpr int ImageSize = 26;
  static constexpr ColorRef InitialColor = MakeColorRef(0, 0, 255);

  // The colour last set for command `id`; invalid when none was.
  static QColor GetColorByCmdID(int id);

  QColor color() const { return m_color; }
  // Makes `color` the button's colour; `notify` also triggers the command.
  void SetColor(const QColor &color, bool notify);

  // The drop-down palette (its first action holds the swatch grid, the last
  // is "More Colors...").
  QMenu *paletteMenu() const { return m_menu; }

signals:
  void colorPicked(const QColor &color);

private:
  void onMoreColors();
  void updateIcon();
  void followCommand();

  QPointer<QAction> m_command;
  int m_commandId = 0;
  QMenu *m_menu = nullptr;
  QColor m_color;
  QIcon m_baseIcon;
};
