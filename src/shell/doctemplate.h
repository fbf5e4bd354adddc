#pragma once
// CMultiDocTemplateEx: the factory for one kind of document (model QObject, view QWidget, tab).
// A document template: makes documents of one class with their child frame
// (the tab) and view, names new ones from its document string, and
// answers whether it takes a path (an already open path exactly, otherwise
// any path as a foreign type, since no template has a filter extension).
//
// The document class is described by a DocumentClass record, so the
// templates stay independent of the document classes themselves. Owned by
// the document manager; user-interface thread only.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CChildFrame;

// What a template needs of its document class.
struct DocumentClass
{
  // A new, empty document object (not yet opened); nullptr on failure.
  std::function<QObject *()> create;
  // The document's view, made before the document opens a file.
  std::function<QWidget *(QObject *document, QWidget *parent)> createView;
  // The new-document and open-document steps; false ends the creation.
  std::function<bool(QObject *document)> onNewDocument;
  std::function<bool(QObject *document, const QString &path)> onOpenDocument;
  // The document's full path (empty for a new document) and title.
  std::function<QString(QObject *document)> pathName;
  std::function<QString(QObject *document)> title;
  std::function<void(QObject *document, const QString &title)> setTitle;
  // The save question for a modified document, after any save under way;
  // `done` gets false when the user cancels or the save failed. It may run
  // before saveModified returns.
  std::function<void(QObject *document, std::function<void(bool mayClose)> done)> saveModified;
  // Optional: whether the document is modified (for the tab's marker).
  std::function<bool(QObject *document)> isModified;
};

class CMultiDocTemplateEx : public QObject
{
  Q_OBJECT

public:
  // How sure a template is that it should open a path, lowest first.
  enum Confidence { noAttempt = 0, maybeAttemptForeign = 1, maybeAttemptNative = 2, yesAttemptForeign = 3, yesAttemptNative = 4, yesAlreadyOpen = 5 };
  // Parts of the document string.
  enum DocStringIndex { windowTitle = 0, docName = 1, fileNewName = 2, filterName = 3, filterExt = 4, regFileTypeId = 5, regFileTypeName = 6 };

  // `docString` is the newline-separated string of the resource
  // (e.g. "\nSource\nSource File\n\n\nZarnikEdit.Document\nZarnikEdit.Document").
  CMultiDocTemplateEx(int resourceId, const QString &docString, DocumentClass documentClass, QObject *parent = nullptr);
  ~CMultiDocTemplateEx() override;

  int resourceId() const { return m_resourceId; }
  const DocumentClass &documentClass() const { return m_class; }

  // The index-th part of the document string; every "*" is removed from the
  // filter extension. A missing part is empty. Always succeeds.
  bool GetDocString(QString &out, int index) const;
  QString docString(int index) const;

  // Confidence for opening `path`; `openDocument` gets the document already
  // open under exactly this path (case-sensitive), else nullptr.
  Confidence MatchDocType(const QString &path, QObject *&openDocument) const;

  // Opens `path` as a new document, or makes a new untitled document when
  // `path` is empty ("Source1", "Source2", ...). The frame is handed to
  // `frameHost` before the document opens its file. Returns the document or
  // nullptr when it failed (the half-made document is discarded).
  QObject *OpenDocumentFile(const QString &path, const std::function<void(CChildFrame *)> &frameHost);

  // The open documents in the order they were made.
  QList<QObject *> documents() const;
  CChildFrame *frameOf(QObject *document) const;
  QWidget *firstViewOf(QObject *document) const;

signals:
  void documentAdded(QObject *document);
  void documentRemoved(QObject *document);

private:
  void onFrameClosing(CChildFrame *frame);

  int m_resourceId;
  QStringList m_parts;
  DocumentClass m_class;
  int m_untitledCount = 0;
  QList<QPointer<CChildFrame>> m_frames; // one per document, in creation order
};

