#pragma once
// CProjectDoc: the project document behind the "Project Settings" window. A
// project holds no data: nothing is read from or written to a project file,
// and nothing marks it modified, so closing its window never asks to save.
//
// Owned by its child frame (through the document template); user-interface
// thread only.

#include <QObject>
#include <QString>

class CProjectDoc : public QObject
{
  Q_OBJECT

public:
  explicit CProjectDoc(QObject *parent = nullptr);

  // A new project: nothing to prepare. Always true.
  bool OnNewDocument();
  // Reads nothing from the file; true when `path` is a readable file.
  bool OnOpenDocument(const QString &path);

  QString title() const { return m_title; }
  void setTitle(const QString &title);
  QString pathName() const { return m_pathName; }

  int IsModified() const { return m_modified; }
  void SetModifiedFlag(int modified = 1) { m_modified = modified; }
  // The close question: nothing is ever kept in a project, so nothing to ask.
  bool SaveModified() const { return true; }

signals:
  void titleChanged(const QString &title);

private:
  QString m_title;
  QString m_pathName;
  int m_modified = 0;
};
