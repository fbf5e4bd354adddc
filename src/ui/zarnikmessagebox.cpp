#include "ui/zarnikmessagebox.h"

#include "ui/messagebox.h"
#include "ui/staticex.h"
#include "ui/zarnikbutton.h"

#include <QGuiApplication>
#include <QScreen>

CZarnikMessageBox::CZarnikMessageBox(const QString &text, QWidget *parent)
  : CZarnikDialog(parent)
  , m_text(text)
  , m_label(new CStaticEx(text, this))
  , m_ok(new CZarnikButton(tr("OK"), this))
  , m_cancel(new CZarnikButton(tr("Cancel"), this))
{
  setWindowTitle(tr("Message"));

  // The layout of the message dialog template, in dialog units: 275 x 100,
  // text at 7,7 sized 261 x 67, OK at 168,79 and Cancel at 218,79 (50 x 14).
  QSize client = fromDialogUnits(0, 0, 275, 100).size();
  QRect textArea = fromDialogUnits(7, 7, 261, 67);
  QRect okRect = fromDialogUnits(168, 79, 50, 14);
  QRect cancelRect = fromDialogUnits(218, 79, 50, 14);

  // A message too long for the text area makes the box taller rather than
  // being cut off, up to the height of the screen.
  int extra = m_label->textHeightForWidth(textArea.width()) - textArea.height();
  if (extra > 0) {
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
      const int room = screen->availableGeometry().height() - client.height() - captionHeight()
                       - borderWidth();
      extra = qMin(extra, qMax(0, room));
    }
    client.rheight() += extra;
    textArea.setHeight(textArea.height() + extra);
    okRect.translate(0, extra);
    cancelRect.translate(0, extra);
  }

  setClientSize(client);
  const QPoint origin = contentsRect().topLeft();
  m_label->setGeometry(textArea.translated(origin));
  m_ok->setGeometry(okRect.translated(origin));
  m_cancel->setGeometry(cancelRect.translated(origin));

  m_ok->setDefault(true);
  m_ok->setFocus();
  connect(m_ok, &QPushButton::clicked, this, &CZarnikMessageBox::accept);
  connect(m_cancel, &QPushButton::clicked, this, &CZarnikMessageBox::reject);
}

void CZarnikMessageBox::accept()
{
  done(AppMessageOk);
}

void CZarnikMessageBox::reject()
{
  done(AppMessageCancel);
}
