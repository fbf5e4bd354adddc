/*
 * Creates document, view and frame as one unit for a kind of document and tracks them through the
 * frames. What differs between kinds comes from the callbacks in the document class, several of
 * which may be absent. An open adds the frame to the list, shows it, then loads the content and
 * announces the document; a closing frame leaves the list before the removal is announced.
 */
#include "shell/doctemplate.h"

#include "shell/childframe.h"

CMultiDocTemplateEx::CMultiDocTemplateEx(int resourceId, const QString &docString, DocumentClass documentClass, QObject *parent)
  : QObject(parent), m_resourceId(resourceId), m_parts(docString.split(QLatin1Char('\n'))), m_class(std::move(documentClass))
{
}

CMultiDocTemplateEx::~CMultiDocTemplateEx() = default;

// A missing part comes out empty, which is what callers test for. The filter loses its stars so
// that it can be compared with path endings: "*.a;*.b" becomes ".a;.b".
bool CMultiDocTemplateEx::GetDocString(QString &out, int index) const
{
  out = (index >= 0 && index < m_parts.size()) ? m_parts.at(index) : QString();
  if (index == filterExt)
    out.remove(QLatin1Char('*'));
  return true;
}

QString CMultiDocTemplateEx::docString(int index) const
{
  QString out;
  GetDocString(out, index);
  return out;
}

CMultiDocTemplateEx::Confidence CMultiDocTemplateEx::MatchDocType(const QString &path, QObject *&openDocument) const
{
  openDocument = nullptr;
  for (QObject *document : documents()) {
    // Compared with case, unlike the extensions below.
    if (m_class.pathName && m_class.pathName(document) == path) {
      openDocument = document;
      return yesAlreadyOpen;
    }
  }
  if (docString(filterExt).isEmpty())
    return yesAttemptForeign;
  // A template with a filter extension takes the paths ending in it.
  const QStringList extensions = docString(filterExt).split(QLatin1Char(';'), Qt::SkipEmptyParts);
  // With ".a;.b", the path "/x/FILE.B" matches on the second pass.
  for (const QString &extension : extensions) {
    if (path.endsWith(extension, Qt::CaseInsensitive))
      return yesAttemptNative;
  }
  return yesAttemptForeign;
}

QObject *CMultiDocTemplateEx::OpenDocumentFile(const QString &path, const std::function<void(CChildFrame *)> &frameHost)
{
  if (!m_class.create)
    return nullptr;
  QObject *document = m_class.create();
  if (!document)
    return nullptr;
  QWidget *view = m_class.createView ? m_class.createView(document, nullptr) : nullptr;
  auto *frame = new CChildFrame(this, document, view);
  connect(frame, &CChildFrame::frameClosing, this, &CMultiDocTemplateEx::onFrameClosing);
  m_frames.append(frame);

  // The frame is shown before the document opens its file: the document
  // reaches its editor through the view.
  if (frameHost)
    frameHost(frame);
  bool ok;
  if (path.isEmpty()) {
    // Untitled documents are numbered per template, counting every new one.
    const QString name = docString(docName);
    // The count never goes down: after Page1 and Page2, closing Page1 still makes the next one
    // Page3.
    ++m_untitledCount;
    if (m_class.setTitle)
      m_class.setTitle(document, name.isEmpty() ? QStringLiteral("Untitled") : name + QString::number(m_untitledCount));
    // A missing new-document callback counts as success, whereas a missing open callback below
    // counts as failure.
    ok = !m_class.onNewDocument || m_class.onNewDocument(document);
  } else {
    ok = m_class.onOpenDocument && m_class.onOpenDocument(document, path);
  }
  if (!ok) {
    // The frame is taken off the list and disconnected before it is deleted, so no removal is
    // announced for a document that was never announced as added.
    m_frames.removeAll(frame);
    disconnect(frame, nullptr, this, nullptr);
    delete frame; // takes the view and the document with it
    return nullptr;
  }
  emit documentAdded(document);
  return document;
}

QList<QObject *> CMultiDocTemplateEx::documents() const
{
  QList<QObject *> result;
  for (const QPointer<CChildFrame> &frame : m_frames) {
    if (frame && frame->document())
      result.append(frame->document());
  }
  return result;
}

CChildFrame *CMultiDocTemplateEx::frameOf(QObject *document) const
{
  for (const QPointer<CChildFrame> &frame : m_frames) {
    if (frame && frame->document() == document)
      return frame;
  }
  return nullptr;
}

QWidget *CMultiDocTemplateEx::firstViewOf(QObject *document) const
{
  CChildFrame *frame = frameOf(document);
  return frame ? frame->view() : nullptr;
}

void CMultiDocTemplateEx::onFrameClosing(CChildFrame *frame)
{
  QObject *document = frame->document();
  // Off the list first, so that receivers of documentRemoved no longer find the document in
  // documents(). The pointer is still valid during the signal, because the frame deletes its
  // document only in its destructor.
  m_frames.removeAll(frame);
  if (document)
    emit documentRemoved(document);
}

