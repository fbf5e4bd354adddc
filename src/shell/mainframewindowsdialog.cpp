// The main frame's "Windows" dialog (Window > Windows...): the open
// documents in tab order, to activate one or close it.
// Part of CMainFrame (see mainframe.h); user-interface thread only.

#include "shell/mainframe.h"

#include "shell/childframe.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Runs a modal dialog over a snapshot of the open child frames and either activates or closes the
// frame picked. List row and index into `frames` are the same number, and both outcomes rely on
// that. Activation waits until exec() has returned Accepted, while closing happens inside the
// button's handler, which then rejects the dialog.
void CMainFrame::showWindowsDialog()
{
  QDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Windows"));
  auto *layout = new QVBoxLayout(&dialog);
  auto *list = new QListWidget(&dialog);
  const QList<CChildFrame *> frames = childFrames();
  for (CChildFrame *frame : frames)
    list->addItem(tabTextOf(frame));
  // Without an active frame indexOf gives -1, which leaves no row current; the row checks below
  // cover that case.
  list->setCurrentRow(int(frames.indexOf(activeChildFrame())));
  layout->addWidget(list);
  auto *buttons = new QDialogButtonBox(&dialog);
  QPushButton *activate = buttons->addButton(QStringLiteral("&Activate"), QDialogButtonBox::AcceptRole);
  QPushButton *closeWindow = buttons->addButton(QStringLiteral("&Close Window(s)"), QDialogButtonBox::ActionRole);
  buttons->addButton(QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  connect(closeWindow, &QPushButton::clicked, &dialog, [&] {
    const int row = list->currentRow();
    if (row >= 0 && row < frames.size() && frames.at(row))
      frames.at(row)->close();
    // Ending with Rejected skips the activation below, so the frame just closed is not touched
    // again.
    dialog.reject();
  });
  Q_UNUSED(activate);
  if (dialog.exec() == QDialog::Accepted) {
    const int row = list->currentRow();
    if (row >= 0 && row < frames.size())
      ActivateFrameOf(frames.at(row));
  }
}
