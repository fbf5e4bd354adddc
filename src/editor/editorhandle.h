#pragma once
// IEditorHandle: the narrow face of one document's editor, for the parts that
// act on an editor without owning it (run, server, search, text tools, the
// crash journal). It names what they use: the document's path, id and
// language, the page's last told state (caret, selection, line count), the
// text as a job and the host's copy of it, inserting, moving the caret, the
// page functions they call, and the few things the editor tells. No web
// engine type appears here, so those parts compile and link without it.
//
// CCodeEditor implements it (the view behind the face); a handle lives as
// long as its editor: hold it in an EditorHandlePtr, which turns null once
// the editor is destroyed. User-interface thread only, like the editor.

#include "core/shadowtext.h"
#include "core/textencoding.h"
#include "editor/editorcallchannel.h"
#include "editor/editorstate.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QObject;

class IEditorHandle
{
public:
  using CallKind = CEditorCallChannel::Kind;
  using CallResult = CEditorCallChannel::Result;
  using CallCallback = CEditorCallChannel::Callback;
  using Failure = CEditorCallChannel::Failure;

  virtual ~IEditorHandle() = default;

  // The editor as an object: a context for connections and callbacks, whose
  // destruction ends the handle.
  virtual QObject *object() = 0;

  // --- The document -------------------------------------------------------
  virtual QString GetFilePath() const = 0;
  virtual int uniqueDocId() const = 0;
  // The display name of the language settled last ("Text" at first).
  virtual QString GetLanguageName() const = 0;
  // The encoding the file was read in and whether the read was exact; saves
  // write the text back in it.
  virtual SourceEncoding encoding() const = 0;
  virtual bool decodeExact() const = 0;
  virtual void setEncoding(const SourceEncoding &encoding, bool exact = true) = 0;
  // The style the file's lines end in, which saves write every break in,
  // and the file's breaks as read while they were mixed (none otherwise).
  virtual LineEnd lineEnd() const = 0;
  virtual LineEndCount mixedLineEnds() const = 0;
  // `read`: the file's breaks as read, or none (a save, a conversion).
  virtual void setLineEnd(LineEnd lineEnd, LineEndCount read = {}) = 0;

  // --- State: the page's last word (caret, selection, line count) ---------
  virtual const EditorState &state() const = 0;
  // "%d lines in this document.", or empty before the page told its count.
  virtual QString GetLineCountText() const = 0;
  // Where the page is in its life.
  virtual PageState pageState() const = 0;

  // --- Text ---------------------------------------------------------------
  // The text as a job takes it: as it is once every key passed to the page
  // so far has reached it, with the undo revision it is at. Kept as the
  // host's copy's lines when the page vouches for the copy, else as the
  // page's own text.
  struct TextSnapshot
  {
    ShadowText content; // the host's copy, or empty when `whole` holds the text
    QString newline;
    QString whole;
    bool fromHostCopy = false;
    int revision = -1; // the page's undo revision, -1 when not known
    QString text() const { return fromHostCopy ? content.join(newline) : whole; }
  };
  using TextCallback = std::function<void(const std::optional<TextSnapshot> &text, Failure why)>;
  // Asks for the text; a job call, so it waits while the page works. `done`
  // gets std::nullopt and the reason when it failed; it is skipped when
  // `context` is gone.
  virtual void requestText(QObject *context, TextCallback done) = 0;
  // Replaces the text only if the page's text is still at undo `revision`;
  // `done` learns whether it was (false also when the page failed).
  virtual void ReplaceTextAt(const QString &text, int revision, QObject *context,
                             std::function<void(bool replaced)> done) = 0;
  // Replaces the text (the undo history is kept). Posted.
  virtual void SetText(const QString &text) = 0;
  // Reads the file again, in `as` or else the encoding found in it; without
  // `keepHistory` the undo history is reset. `done` learns whether the file
  // could be read.
  virtual void ReloadFile(const std::optional<SourceEncoding> &as, bool keepHistory,
                          std::function<void(bool read)> done = {}) = 0;
  // The host's copy of the page's text and its line separator, shared rather
  // than joined: cheap here, joined by whoever reads it (on any thread).
  struct ShadowSnapshot
  {
    ShadowText content;
    QString newline;
    QString text() const { return content.join(newline); }
  };
  virtual ShadowSnapshot shadowSnapshot() const = 0;

  // --- Inserting and the caret (posted, in order) -------------------------
  virtual void InsertAtCursor(const QString &text) = 0;
  // `text` on every line from the caret's to the last: at the caret's column
  // (shorter lines padded with blanks), or at each line's end.
  virtual void InsertTextOnLines(const QString &text, bool atCursorColumn) = 0;
  virtual void InsertNumbersOnLines(int start, int step, int width) = 0;
  // `line` 1-based, `column` 0-based; the page clamps both.
  virtual void GoToLine(int line, int column) = 0;

  // --- Page functions ----------------------------------------------------
  // Find All and Replace All in this document, by the options of a page's
  // search box (a replace's with "replacement"): the rows come through the
  // search calls (connectSearchCalls) before `done` gets the answer. Jobs:
  // they wait while the page works.
  virtual void FindAllMatches(const QVariantMap &options, QObject *context, CallCallback done) = 0;
  virtual void ReplaceAllMatches(const QVariantMap &options, QObject *context, CallCallback done) = 0;
  // Shows a result of Find All: `line` from 1, `column` from 0.
  virtual void GoToResult(int line, int column) = 0;
  // Test on Browser: opens or reuses the page's preview window and, unless
  // `address` is empty, points it there.
  virtual void OpenPreview(const QString &address) = 0;
  // Forgets the undo history: the text counts as just loaded.
  virtual void ResetUndo() = 0;

  // --- What the editor tells ----------------------------------------------
  // Each call of `slot` lasts as long as `context` does.
  // The page reported a change of its text.
  virtual QMetaObject::Connection onTextChanged(QObject *context, std::function<void()> slot) = 0;
  // Runs `then` once the page shows the document: at once when it does,
  // else after its load sequence (the page is started if it was not).
  virtual void whenLoaded(QObject *context, std::function<void()> then) = 0;
  // The page's search box: "Find in files" and "Replace in files" hand over
  // their options (JSON text); a search run in the page hands back its rows
  // before its call is answered.
  struct SearchCalls
  {
    std::function<void(const QString &options)> findAll;
    std::function<void(const QString &options)> replaceAll;
    std::function<void(const QString &rows)> rows;
  };
  virtual void connectSearchCalls(QObject *context, SearchCalls calls) = 0;

protected:
  IEditorHandle() = default;
  IEditorHandle(const IEditorHandle &) = delete;
  IEditorHandle &operator=(const IEditorHandle &) = delete;
};

// A handle that turns null once its editor is destroyed: QPointer for the
// interface.
class EditorHandlePtr
{
public:
  EditorHandlePtr() = default;
  EditorHandlePtr(IEditorHandle *handle) : m_object(handle ? handle->object() : nullptr), m_handle(handle) {}

  IEditorHandle *get() const { return m_object ? m_handle : nullptr; }
  operator IEditorHandle *() const { return get(); }
  IEditorHandle *operator->() const { return get(); }
  // The editor's object, or nullptr once it is gone (a context for callbacks).
  QObject *object() const { return m_object; }

private:
  QPointer<QObject> m_object;
  IEditorHandle *m_handle = nullptr;
};
