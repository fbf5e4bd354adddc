#pragma once
// CProjectTabCtrl: the project window's tab strip, drawn entirely by itself:
// a button-face band behind the tabs, a white body with a light grey outline
// below them, the selected tab white and open into the body, the others dark
// grey. The pages are its children; the view places them (see CProjectView).
// Tabs are left-aligned at their text width (ragged right).
//
// Owned by its CProjectView; user-interface thread only.

#include <QList>
#include <QString>
#include <QWidget>

class CProjectTabCtrl : public QWidget
{
  Q_OBJECT

public:
  static constexpr int ControlId = 1053;
  // Labels longer than this are cut.
  static constexpr int MaxLabel = 32;

  explicit CProjectTabCtrl(QWidget *view);

  // Inserts a text-only tab; returns its index. The first tab becomes current.
  int insertItem(int index, const QString &text);
  int count() const { return int(m_items.size()); }
  QString itemText(int index) const { return m_items.value(index); }
  // The tab's rectangle in this widget; empty for a bad index.
  QRect itemRect(int index) const;
  // One past the lowest pixel row of tab 0 (0 without tabs).
  int tabsBottom() const;

  int currentIndex() const { return m_current; }
  // Selects a tab without emitting anything.
  void setCurrentIndex(int index);

  // The display area (where pages go) of the strip if it had the window
  // rectangle `windowRect`: below the tabs and inside the border.
  QRect adjustRect(const QRect &windowRect) const;

signals:
  // The user selected another tab.
  void currentChanged(int index);

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;

private:
  QList<QString> m_items;
  int m_current = -1;
};
