#pragma once
// CSaveJob: one save of a document's text, as a job: it asks the editor for
// the text (CCodeEditor::requestText), and the window takes input while the
// page answers. While the page shows signs of life (it answered or sent
// anything lately) the job waits, however long the page works; when it has
// been silent longer than silenceLimit(), or is gone, the user is asked:
// wait, write the host's copy of the text as it was when the page was last
// heard from, or cancel. The copy is offered only when it is in step with
// the page; a copy known to be out of step is never written.
//
// Made and owned by the document (CZarnikEditDoc), one at a time; emits
// finished() once. User-interface thread only.

#include "core/textencoding.h"
#include "editor/codeeditor.h"
#include "editor/zarnikeditdoc.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QTimer;

class CSaveJob : public QObject
{
  Q_OBJECT

public:
  using Status = CZarnikEditDoc::SaveStatus;

  // `ownFile`: `path` is, or becomes, the document's file (not a copy).
  CSaveJob(CZarnikEditDoc *document, const QString &path, const SourceEncoding &encoding, bool ownFile);
  ~CSaveJob() override;

  void start();
  QString path() const { return m_path; }
  // "Saving…", or "Saving… (the editor is busy)" while the page is silent.
  QString statusText() const;
  // Close or Exit met this save: a page silent for a while is asked about
  // at once rather than after the whole limit.
  void askIfSilent();

  // How long a page may stay silent while a save waits before the user is
  // asked, in milliseconds (10000 unless set; tests shorten it).
  static void setSilenceLimit(int ms);
  static int silenceLimit();

signals:
  // The save ended: the file was written (Saved) or not; `why` says why
  // not (empty when the user cancelled). The undo revision of the text
  // written is `revision`, -1 when unknown (the host's copy was written).
  void finished(CZarnikEditDoc::SaveStatus status, const QString &why, int revision);
  void statusChanged();

private:
  void onText(const std::optional<CCodeEditor::TextSnapshot> &text, CEditorCallChannel::Failure why);
  void onTick();
  qint64 silenceMs() const;
  void ask(bool pageGone);
  void write(const CCodeEditor::TextSnapshot &text);
  void finish(Status status, const QString &why, int revision = -1);

  QPointer<CZarnikEditDoc> m_document;
  QPointer<CCodeEditor> m_editor;
  QString m_path;
  SourceEncoding m_encoding;
  bool m_ownFile = true;
  QTimer *m_tick = nullptr;
  QElapsedTimer m_waitingSince; // since the text was asked for, or the user chose to wait
  qint64 m_limitMs = 0;         // silence until the question, doubled by each wait
  bool m_busyShown = false;
  bool m_asking = false;
  bool m_done = false;
  // What came while the question was open.
  std::optional<CCodeEditor::TextSnapshot> m_arrived;
  std::optional<CEditorCallChannel::Failure> m_arrivedFailure;
};
