#pragma once
// CChildFrame: the document window shown as one tab of the main frame. Holds
// the document's single view and closes through the document's usual close
// flow (the save question first; a cancelled question keeps it open).
//
// Owned by the main frame's tab widget; user-interface thread only. The
// document belongs to its template and is destroyed with its frame.

#include "shell/closeapproval.h"

#include <QPointer>
#include <QWidget>

class QObject;
class CMultiDocTemplateEx;

class CChildFrame : public QWidget
{
  Q_OBJECT

public:
  CChildFrame(CMultiDocTemplateEx *docTemplate, QObject *document, QWidget *view);
  ~CChildFrame() override;

  QObject *document() const { return m_document; }
  QWidget *view() const { return m_view; }
  CMultiDocTemplateEx *docTemplate() const { return m_template; }

  // Closes without asking (used after the questions were answered already).
  void closeWithoutPrompt();

signals:
  // The frame is about to go away (after the close was accepted).
  void frameClosing(CChildFrame *frame);

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  CMultiDocTemplateEx *m_template;
  QPointer<QObject> m_document;
  QWidget *m_view;
  bool m_skipPrompt = false;
  CCloseApproval m_closeApproval;
};
