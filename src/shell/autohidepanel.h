#pragma once
// CAutoHidePanel: the panel an auto-hidden pane slides out in, over the
// window's documents, from the edge its tab sits on. It holds the pane's
// content under a caption of its own (the pane's title, the lying pin that
// docks the pane again, close) and hands the content back when it slides
// in. One pane at a time.
//
// Made and owned by CAutoHidePanes, a child of the main window, above its
// other children. User-interface thread only.

#include <QFrame>
#include <QPointer>

class CPaneTitleBar;
class QDockWidget;
class QPropertyAnimation;
class QVBoxLayout;

class CAutoHidePanel : public QFrame
{
  Q_OBJECT

public:
  static constexpr int SlideMs = 150;

  explicit CAutoHidePanel(QWidget *window);

  // Puts `content`, the widget of `pane`, under the caption and slides out
  // from `edge` until the panel covers `target` (window coordinates).
  void slideOut(QDockWidget *pane, QWidget *content, Qt::DockWidgetArea edge, const QRect &target);
  // Hides the panel at once and gives its content back (nullptr when none).
  QWidget *takeContent();

  QDockWidget *pane() const { return m_pane; }
  QWidget *content() const { return m_content; }
  CPaneTitleBar *caption() const { return m_caption; }
  // The panel has come out all the way.
  bool isOut() const;

signals:
  void pinClicked();
  void closeClicked();
  // The mouse left the panel.
  void mouseLeft();

protected:
  void leaveEvent(QEvent *event) override;

private:
  QVBoxLayout *m_layout;
  QPropertyAnimation *m_slide;
  QPointer<QDockWidget> m_pane;
  QPointer<QWidget> m_content;
  CPaneTitleBar *m_caption = nullptr;
  QRect m_target;
};
