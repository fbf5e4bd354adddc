/*
 * Lays out a filter edit beside a menu button and emits filterEntered when Enter is pressed in the
 * edit. An event filter on the edit catches the key, and resizeEvent places both widgets by hand,
 * without a layout.
 */
#include "filebrowser/filebrowseroptionwnd.h"

#include "ui/themecolors.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

CFileBrowserOptionWnd::CFileBrowserOptionWnd(QWidget *parent)
  : QWidget(parent)
{
  setObjectName(QStringLiteral("FilterBar%1").arg(TemplateId));
  setFixedHeight(Height);

  m_button = new QToolButton(this);
  m_button->setObjectName(QStringLiteral("MenuButton1007"));
  m_button->setText(QStringLiteral("Display Path.."));
  m_button->setPopupMode(QToolButton::InstantPopup);
  m_button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Flat, no border, the gold face of the application's buttons.
  m_button->setStyleSheet(QStringLiteral(
    "QToolButton { background: #FFE088; color: black; border: none; padding: 3px 14px 3px 6px; }"
    "QToolButton:hover { color: #FF6400; }"));
  m_button->adjustSize();

  m_edit = new QLineEdit(QStringLiteral("*.*"), this);
  m_edit->setObjectName(QStringLiteral("FilterEdit1036"));
  m_edit->setToolTip(toolTipText());
  // Sends the edit's events through eventFilter first.
  m_edit->installEventFilter(this);
}

QString CFileBrowserOptionWnd::toolTipText()
{
  return QStringLiteral("Comma  separated filter list (e.g. *.cpp, *.h)");
}

void CFileBrowserOptionWnd::setPresetMenu(QMenu *menu)
{
  m_button->setMenu(menu);
  m_button->adjustSize();
  // The menu can change the button's width, so the edit is fitted again; the handler ignores its
  // null argument.
  resizeEvent(nullptr);
}

bool CFileBrowserOptionWnd::eventFilter(QObject *watched, QEvent *event)
{
  if (watched == m_edit && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      emit filterEntered(m_edit->text());
      // True consumes the key, so the QLineEdit does not see it. Key_Enter is the keypad's key.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CFileBrowserOptionWnd::paintEvent(QPaintEvent *)
{
  QPainter painter(this);
  painter.fillRect(rect(), QColor(ThemeColor::DarkFace));
}

void CFileBrowserOptionWnd::resizeEvent(QResizeEvent *)
{
  const int width = this->width();
  const QSize button = m_button->size();
  if (button.width() >= width)
    return;
  // In a bar 300 wide with a button of 100, the edit covers x 0 to 199 and the button starts at
  // 200.
  m_edit->setGeometry(0, 5, width - button.width(), button.height());
  m_button->move(width - button.width(), 5);
}
