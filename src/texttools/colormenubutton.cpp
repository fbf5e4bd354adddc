/*
 * Ties a toolbar button, its palette menu and a command action together. A pick from the grid or
 * the colour dialog goes to SetColor, which stores the colour on the button and in a process-wide
 * table, redraws the icon and then triggers the action. The table is filled before the trigger, so
 * the command can already read the new colour through GetColorByCmdID. In the other direction, the
 * action's changed signal runs followCommand.
 */
#include "texttools/colormenubutton.h"

#include "core/csscolors.h"
#include "texttools/colorpalettegrid.h"

#include <QAction>
#include <QColorDialog>
#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QWidgetAction>

namespace {

QHash<int, QColor> &colorsByCommand()
{
  // Created on first use. Buttons with the same command id overwrite each other's entry, and a
  // button without a command uses id 0.
  static QHash<int, QColor> colors;
  return colors;
}

// Makes a grid for every menu showing the action: the drop-down and its
// torn-off copy each get their own.
class PaletteAction : public QWidgetAction
{
public:
  PaletteAction(QObject *parent, std::function<void(int index)> picked)
    : QWidgetAction(parent), m_picked(std::move(picked))
  {
  }

protected:
  QWidget *createWidget(QWidget *parent) override
  {
    auto *grid = new CColorPaletteGrid(CColorMenuButton::Columns, parent);
    // The grid is the context object, so the connection ends with it; each grid holds its own copy
    // of the callback.
    QObject::connect(grid, &CColorPaletteGrid::entryPicked, grid, [picked = m_picked](int index) { picked(index); });
    return grid;
  }

private:
  std::function<void(int index)> m_picked;
};

} // namespace

CColorMenuButton::CColorMenuButton(QAction *command, QWidget *parent)
  : QToolButton(parent), m_command(command), m_menu(new QMenu(this))
{
  setObjectName(QStringLiteral("ColorMenuButton"));
  setPopupMode(QToolButton::InstantPopup);
  setAutoRaise(true);
  setIconSize(QSize(ImageSize, ImageSize));
  if (m_command) {
    // Id and icon are read once; followCommand later copies only the enabled state and the text.
    m_commandId = m_command->data().toInt();
    m_baseIcon = m_command->icon();
    connect(m_command, &QAction::changed, this, &CColorMenuButton::followCommand);
  }

  m_menu->setObjectName(QStringLiteral("ColorPalette"));
  m_menu->setTearOffEnabled(true);
  m_menu->setWindowTitle(QStringLiteral("Color Picker"));
  m_menu->addAction(new PaletteAction(m_menu, [this](int index) {
    const CssColorKeyword &k = CssColorKeywords().at(index);
    // A click in the grid triggers no menu action that would close the drop-down, so it is hidden
    // here, before the command runs.
    m_menu->hide();
    SetColor(QColor(k.red, k.green, k.blue), true);
  }));
  m_menu->addSeparator();
  QAction *more = m_menu->addAction(QStringLiteral("More Colors..."));
  more->setObjectName(QStringLiteral("MoreColors"));
  connect(more, &QAction::triggered, this, &CColorMenuButton::onMoreColors);
  setMenu(m_menu);

  followCommand();
  // Without notify this fills the table and draws the icon but does not run the command.
  SetColor(QColor(ColorRefRed(InitialColor), ColorRefGreen(InitialColor), ColorRefBlue(InitialColor)), false);
}

QColor CColorMenuButton::GetColorByCmdID(int id)
{
  return colorsByCommand().value(id);
}

void CColorMenuButton::SetColor(const QColor &color, bool notify)
{
  if (!color.isValid())
    return;
  m_color = color;
  colorsByCommand().insert(m_commandId, color);
  updateIcon();
  if (!notify)
    return;
  emit colorPicked(color);
  if (m_command)
    m_command->trigger();
}

void CColorMenuButton::onMoreColors()
{
  QColorDialog dialog(m_color, window());
  dialog.setWindowTitle(QStringLiteral("Colors"));
  // The toolkit's own dialog everywhere, not the desktop's.
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (dialog.exec() == QDialog::Accepted)
    SetColor(dialog.selectedColor(), true);
}

void CColorMenuButton::updateIcon()
{
  const QSize size(ImageSize, ImageSize);
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  // With ImageSize 26 the picture gets 26 by 21 pixels, and the bar below starts at (2, 21), 22
  // wide and 5 high.
  if (!m_baseIcon.isNull())
    m_baseIcon.paint(&painter, QRect(0, 0, size.width(), size.height() - 5));
  // The colour bar under the picture shows the current colour.
  const QRect bar(2, size.height() - 5, size.width() - 4, 5);
  painter.fillRect(bar, m_color);
  painter.setPen(QColor(0, 0, 0));
  // A one-pixel outline extends one pixel beyond the rectangle's width and height, hence the
  // shrink by 1.
  painter.drawRect(bar.adjusted(0, 0, -1, -1));
  painter.end();
  setIcon(QIcon(pixmap));
}

void CColorMenuButton::followCommand()
{
  if (!m_command)
    return;
  setEnabled(m_command->isEnabled());
  // Drops mnemonic marks and everything from the first tab on: "&Copy\tCtrl+C" becomes "Copy".
  setToolTip(m_command->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0));
}
