/*
 * Draws a dock pane's caption through the current style and lays up to three small buttons over
 * its right end. Which buttons are shown drives everything else: buttonsWidth() counts them for
 * the size hints and for the room the title must leave, and placeButtons() positions them. Clicks
 * are only passed on as signals. The title is not stored but read from the dock whenever it is
 * needed, so the dock must not be null.
 */
#include "ui/panetitlebar.h"

#include "ui/themecolors.h"
#include "ui/visualmanagerex.h"

#include <QAbstractButton>
#include <QDockWidget>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionDockWidget>

namespace {

constexpr int ButtonSize = 16;
constexpr int ButtonGap = 2;

// A caption button: its icon on the dark caption, a lighter square under
// the mouse.
class CaptionButton : public QAbstractButton
{
public:
  CaptionButton(const QIcon &icon, const QString &toolTip, QWidget *parent) : QAbstractButton(parent)
  {
    setIcon(icon);
    setToolTip(toolTip);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(ButtonSize, ButtonSize);
  }

protected:
  void paintEvent(QPaintEvent *) override
  {
    QPainter painter(this);
    // At rest no background is filled, so the caption shows through around the icon.
    if (underMouse() || isDown())
      painter.fillRect(rect(), QColor::fromRgba(isDown() ? ThemeColor::DarkFace : ThemeColor::TabArea));
    const QSize size(10, 10);
    icon().paint(&painter, QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
  }
  void enterEvent(QEnterEvent *event) override
  {
    // The hover look is decided in paintEvent(), so entering and leaving must ask for a repaint.
    update();
    QAbstractButton::enterEvent(event);
  }
  void leaveEvent(QEvent *event) override
  {
    update();
    QAbstractButton::leaveEvent(event);
  }
};

} // namespace

CPaneTitleBar::CPaneTitleBar(QDockWidget *dock, QWidget *parent, QWidget *activeArea)
  : QWidget(parent), m_dock(dock), m_activeArea(activeArea ? activeArea : dock)
{
  setObjectName(QStringLiteral("PaneTitleBar"));
  m_pin = new CaptionButton(CVisualManagerEx::pinIcon(true), QStringLiteral("Auto Hide"), this);
  m_pin->setObjectName(QStringLiteral("PinButton"));
  m_float = new CaptionButton(style()->standardIcon(QStyle::SP_TitleBarNormalButton), QStringLiteral("Float"), this);
  m_float->setObjectName(QStringLiteral("FloatButton"));
  m_close = new CaptionButton(style()->standardIcon(QStyle::SP_DockWidgetCloseButton), QStringLiteral("Close"), this);
  m_close->setObjectName(QStringLiteral("CloseButton"));
  connect(m_pin, &QAbstractButton::clicked, this, &CPaneTitleBar::pinClicked);
  connect(m_float, &QAbstractButton::clicked, this, &CPaneTitleBar::floatClicked);
  connect(m_close, &QAbstractButton::clicked, this, &CPaneTitleBar::closeClicked);
  // Painting reads the title afresh, so a repaint is enough to show a new one.
  connect(dock, &QWidget::windowTitleChanged, this, qOverload<>(&QWidget::update));
}

void CPaneTitleBar::setButtonsShown(bool pin, bool floating, bool close)
{
  m_pin->setVisible(pin);
  m_float->setVisible(floating);
  m_close->setVisible(close);
  // Showing or hiding a button does not resize the bar, so resizeEvent() would not move the others
  // up.
  placeButtons();
  update();
}

// Changes the pin's look and tip only; docking or hiding the pane is up to the owner.
void CPaneTitleBar::setPinned(bool pinned)
{
  m_pinned = pinned;
  m_pin->setIcon(CVisualManagerEx::pinIcon(pinned));
  m_pin->setToolTip(pinned ? QStringLiteral("Auto Hide") : QStringLiteral("Dock"));
}

// Uses isHidden() because isVisible() is false for each button until the bar itself is on screen,
// and size hints are needed before that. Three buttons take 3 * (16 + 2) = 54 pixels.
int CPaneTitleBar::buttonsWidth() const
{
  int width = 0;
  for (const QAbstractButton *button : {m_pin, m_float, m_close}) {
    if (!button->isHidden())
      width += ButtonSize + ButtonGap;
  }
  return width;
}

QSize CPaneTitleBar::sizeHint() const
{
  // As high as the pane's own caption would be.
  const int margin = style()->pixelMetric(QStyle::PM_DockWidgetTitleMargin, nullptr, m_dock);
  // With a font 14 high and a style margin of 2 this is 16 + 4 + 2 = 22.
  const int height = qMax(fontMetrics().height(), ButtonSize) + 2 * margin + 2;
  return QSize(fontMetrics().horizontalAdvance(m_dock->windowTitle()) + buttonsWidth() + 12, height);
}

QSize CPaneTitleBar::minimumSizeHint() const
{
  // The title may be cut short, but the buttons keep their room.
  return QSize(buttonsWidth() + 12, sizeHint().height());
}

void CPaneTitleBar::resizeEvent(QResizeEvent *event)
{
  QWidget::resizeEvent(event);
  placeButtons();
}

void CPaneTitleBar::placeButtons()
{
  // Works from the right edge inwards. In a bar 200 wide, close lands at 182, float at 164 and pin
  // at 146, which is 200 less the 54 of buttonsWidth(). A hidden button leaves no gap.
  int right = width() - ButtonGap;
  for (QAbstractButton *button : {m_close, m_float, m_pin}) {
    if (button->isHidden())
      continue;
    right -= ButtonSize;
    button->move(right, (height() - ButtonSize) / 2 + 1);
    right -= ButtonGap;
  }
}

void CPaneTitleBar::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  QStyleOptionDockWidget option;
  option.initFrom(this);
  option.rect = rect();
  option.title = m_dock->windowTitle();
  // The buttons are ours: the text keeps clear of them on its own.
  option.closable = false;
  option.floatable = false;
  option.movable = false;
  // The caption background over the whole bar, then the text left of the buttons.
  const QString title = option.title;
  option.title.clear();
  style()->drawControl(QStyle::CE_DockWidgetTitle, &option, &painter, m_activeArea);
  option.title = title;
  // The narrower rectangle ends where the leftmost shown button begins.
  option.rect = rect().adjusted(0, 0, -buttonsWidth(), 0);
  style()->drawControl(QStyle::CE_DockWidgetTitle, &option, &painter, m_activeArea);
}
