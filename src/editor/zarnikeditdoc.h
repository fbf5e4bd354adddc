#pragma once
// CZarnikEditDoc: the document of one source file. Names the file, writes it,
// decides when it counts as modified and carries a process-wide unique id by
// which other parts find it again. It holds no text: the text lives in the
// editor page of its one view (CZarnikEditView), which reads the file itself
// when its page has loaded.
//
// Made by the source document template together with its view; the template
// (document manager) owns it, the child frame owns the view. The document
// only points at its view. User-interface thread only.
//
// Saving is a job (CSaveJob): the text is asked of the editor and the
// window takes input while the page answers; a save asked while another of
// the same document runs waits for it and then takes the newer text. It
// writes the text in the encoding the file was read in (UTF-8 for a new
// document; a U+FEFF kept at the start of UTF-8 text is written back as a
// mark). When the text holds characters that encoding cannot store, the
// user is offered UTF-8 instead of losing them. A file that was not read
// exactly (bytes its encoding does not hold) is written only after the user
// agreed that its bytes will change. The file is written so that
// it stays what it was (core/filesave.h): replaced atomically, or written in
// place after a backup copy when replacing would break a hard link or change
// its owner; a failed write leaves it as it was. A read-only file is not
// made writable: Save says so and offers Save As.
//
// A file whose content is not text (an image, a program) is opened only
// when the user agrees, and is never saved before the user typed into it.
//
// What it needs from outside (the file change monitor, the runtime
// configuration, the save and encoding prompts) is handed in when it is made
// (Services); without it the document works on its own.

#include "core/textencoding.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class CCodeEditor;
class IEditorHandle;
class CSaveJob;
class CZarnikEditView;
class QWidget;

class CZarnikEditDoc : public QObject
{
  Q_OBJECT

public:
  struct Services;
  // `services` must outlive the document; nullptr: nothing outside, the
  // default dialogs.
  explicit CZarnikEditDoc(const Services *services = nullptr, QObject *parent = nullptr);
  ~CZarnikEditDoc() override;

  // 1 for the first document made in this process, then counting up by one
  // for each document made, whether it opened or not; never reused.
  int GetUniqueDocId() const { return m_uniqueDocId; }
  // Every live document in the order they were made.
  static QList<CZarnikEditDoc *> allDocuments();
  // The live document with this id, or nullptr.
  static CZarnikEditDoc *findByUniqueId(int id);

  // The view registers itself when it is made (a document has one view).
  void setView(CZarnikEditView *view);
  CZarnikEditView *view() const;
  CCodeEditor *editor() const;
  // The same editor by its narrow face, for the parts that only act on it.
  IEditorHandle *editorHandle() const;

  // Full path (empty for a new document) and title (the file name, or the
  // template's untitled name such as "Source1").
  QString pathName() const { return m_pathName; }
  QString title() const { return m_title; }
  // Sets the path and makes the title its file name.
  void setPathName(const QString &path);
  void setTitle(const QString &title);

  // Modified when the text differs from what was last loaded, reloaded or
  // saved, as far as the undo history can tell: the page's undo position
  // is not the save mark (CCodeEditor::MarkClean), as the page last told.
  // Undoing back to the mark clears it, redoing away sets it again. While
  // the page's state is unknown (it does not answer, or a lost page is
  // restored, which loses the mark) the document counts as modified, so
  // that closing it asks.
  bool isModified() const;

  // New document: nothing to do beyond the base.
  bool OnNewDocument() { return true; }
  // Checks that `path` can be read, sets the path, points the view's editor
  // at the file (it reads it when its page has loaded) and starts watching
  // the file's folder. A file whose content is not text is opened only when
  // the user agrees. False when the file cannot be opened for reading, the
  // user declined (openDeclined()) or there is no view; the caller reports
  // the failure.
  bool OnOpenDocument(const QString &path);
  // The last OnOpenDocument failed because the user declined to open a file
  // that is not text: nothing to report.
  bool openDeclined() const { return m_openDeclined; }
  // The file was sniffed as not being text and opened on the user's word.
  bool isBinary() const { return m_binary; }
  // How a save ended.
  enum class SaveStatus { Saved, Failed, Cancelled, ReadOnly };
  // Every save tells `done` whether the file was written: false when it was
  // cancelled or failed (the user has been told why). It runs once the save
  // is over, or before the call returns when nothing is to be written (a
  // prompt cancelled, a refusal).
  using SaveDone = std::function<void(bool saved)>;
  // Save (path or prompt), Save As (empty path, replace) and Save a Copy As
  // (empty path, no replace). See the .cpp for the steps.
  void DoSave(const QString &path, bool replace = true, SaveDone done = {});
  // Save: the document's path, or a prompt when it has none or its file is
  // missing; a read-only file is told and Save As offered.
  void DoFileSave(SaveDone done = {});
  // Save with Encoding: writes the document's file (asking for a name when
  // it has none) in `encoding`, which becomes the document's.
  void SaveWithEncoding(const SourceEncoding &encoding, SaveDone done = {});
  // Reopen with Encoding: reads the file again in `encoding`. An unmodified
  // document counts as just opened; a modified one keeps its undo history,
  // so nothing typed is lost. False without a file; a file that cannot be
  // read is told once the read has failed.
  bool ReopenWithEncoding(const SourceEncoding &encoding);
  // The encoding the document's file is read and written in.
  SourceEncoding encoding() const;
  void SaveAs(SaveDone done = {}) { DoSave(QString(), true, std::move(done)); }
  void SaveCopyAs(SaveDone done = {}) { DoSave(QString(), false, std::move(done)); }
  // A save of this document runs or waits.
  bool isSaving() const;
  // For the status bar while a save runs: "Saving…", or "Saving… (the
  // editor is busy)" while its page is silent; empty otherwise.
  QString saveStatusText() const;
  // Runs `then` once no save of this document runs or waits (at once when
  // none does). A save waiting on a silent page asks about it now.
  void whenSavesDone(std::function<void()> then);
  // The close question, once any save under way is over: an unmodified
  // document passes; a modified one asks "Save changes to <path or
  // title>?" (yes saves through DoFileSave, no passes, cancel refuses).
  // `done` learns whether the document may close.
  void SaveModified(std::function<void(bool mayClose)> done);
  // Save All: SaveModified on every given document in order, whatever the
  // answers; `done` learns whether every one was saved or passed.
  static void SaveAll(const QList<CZarnikEditDoc *> &documents, std::function<void(bool all)> done = {});
  // The document's file was renamed to `path` by this program (the file
  // browser): the document follows it (path, title, the editor's path and
  // language), and the file as it is now counts as seen by the monitor.
  void FollowRename(const QString &path);
  // The file was changed by another program and the user accepted: the
  // editor reloads it, keeping the undo history (so it stays modified).
  void ReloadFromDisk();
  // Runtime configuration lookup for the editor's language (the mode id
  // after load and save, the display name for Run).
  void LoadRuntimeConfig(const QString &key);

  // --- What the document needs from outside -----------------------------
  struct FileMonitorHooks
  {
    std::function<void(const QString &path)> watch; // the folder of path
    // Before each write of `path`: the change it makes is our own.
    std::function<void(const QString &path)> ignoreNextChange;
    // After a write of `path` that failed: nothing of ours will change it.
    std::function<void(const QString &path)> cancelIgnore;
    // Right after our own write of `path` succeeded: its state now is ours.
    std::function<void(const QString &path)> written;
  };
  // Looks `key` up for `document` (CLanguageSpecificConfigManager).
  using RuntimeConfigLoader = std::function<void(CZarnikEditDoc *document, const QString &key)>;

  // The save prompt: caption ("Save As" or "Save Copy As") and proposed name
  // in, chosen path out (empty for Cancel). Defaults to a file dialog.
  using SavePrompt = std::function<QString(QWidget *parent, const QString &caption, const QString &proposal)>;
  enum SaveAnswer { AnswerYes, AnswerNo, AnswerCancel };
  // The save question. Defaults to a Yes / No / Cancel message box.
  using SaveQuestion = std::function<SaveAnswer(QWidget *parent, const QString &text)>;
  // The question of a save whose page is silent or lost: wait (offered
  // unless the page is gone), save the host's copy (offered when it is in
  // step) or cancel. Defaults to a message box with those buttons.
  enum BusyAnswer { BusyWait, BusySaveCopy, BusyCancel };
  using BusyPageQuestion =
    std::function<BusyAnswer(QWidget *parent, const QString &text, bool copyOffered, bool waitOffered)>;
  BusyAnswer askBusyPage(const QString &text, bool copyOffered, bool waitOffered) const;

  // The encoding prompt of Reopen with Encoding and Save with Encoding:
  // caption, the choices and the current one in, the chosen index out (-1
  // for Cancel). Defaults to a list dialog.
  using EncodingPrompt = std::function<int(QWidget *parent, const QString &caption, const QStringList &choices, int current)>;

  // Everything above, handed in at construction (the application's
  // documentServices()). A member left empty does nothing; an empty prompt
  // or question shows its default dialog. Read when used, so a change
  // applies to the documents made already.
  struct Services
  {
    FileMonitorHooks monitor;
    RuntimeConfigLoader runtimeConfig;
    SavePrompt savePrompt;
    SaveQuestion saveQuestion;
    BusyPageQuestion busyPageQuestion;
    EncodingPrompt encodingPrompt;
  };
  // Asks for an encoding among ChoosableEncodings(); std::nullopt on Cancel.
  std::optional<SourceEncoding> promptEncoding(const QString &caption) const;

  // What the document's bar says while its text was not read exactly in
  // `encoding` (CCodeEditor::decodeExact()).
  static QString inexactReadText(const SourceEncoding &encoding);
  // What the document's bar says while its file's line ends, as `read`, are
  // mixed; saving writes them all as `lineEnd`.
  static QString mixedLineEndsText(const LineEndCount &read, LineEnd lineEnd);

  static QString saveAsCaption();     // "Save As"
  static QString saveCopyAsCaption(); // "Save Copy As"

signals:
  void pathNameChanged(const QString &path);
  void titleChanged(const QString &title);
  void modifiedChanged(bool modified);
  // After a Save or Save As took the new name (the recent-file list follows).
  void documentSaved(const QString &path);
  // A save started or ended, or its status text changed.
  void savingChanged();

private:
  friend class CSaveJob;
  struct PendingSave
  {
    QString path;
    bool replace = true;
    std::optional<SourceEncoding> encoding;
    bool prompted = false; // the name came from the save prompt
    QList<SaveDone> done;
  };
  // Encodes `text` and writes it to `path`; the reason in `why` when it
  // was not written. `ownFile`: `path` is, or becomes, the document's file
  // (not a copy).
  SaveStatus writeDocument(const QString &path, SourceEncoding encoding, bool ownFile, const QString &text,
                           QString *why);
  // The questions before saving a file that was not read exactly, or whose
  // line ends were mixed.
  bool agreesToInexactSave();
  void saveTo(const QString &path, bool replace, const std::optional<SourceEncoding> &encoding, SaveDone done);
  void runNextSave();
  void onSaveFinished(const PendingSave &save, bool existedBefore, SaveStatus status, const QString &why);
  QWidget *dialogParent() const;
  QString proposedName(bool replace) const;
  void refreshModified();

  int m_uniqueDocId;
  const Services *m_services;
  QPointer<CZarnikEditView> m_view;
  QString m_pathName;
  QString m_title;
  bool m_modified = false;      // the last known "not at the save mark"
  bool m_shownModified = false; // what modifiedChanged last told
  bool m_binary = false;
  bool m_openDeclined = false;
  CSaveJob *m_save = nullptr;        // the save that runs
  QList<PendingSave> m_pendingSaves; // saves asked meanwhile, in order
  QList<std::function<void()>> m_afterSaves;
};
