#pragma once
// CZarnikEditView: the view of one source document. Holds the document's
// editor page host (CCodeEditor) filling it, receives the editing, search,
// format, print, run and server commands while it is the active view, turns
// each into an editor operation or hands it to the part that owns it, and
// gives each command its enabled and checked state.
//
// Owned by the document's child frame; the document (CZarnikEditDoc) lives
// with its template and is only pointed at. User-interface thread only.
//
// Routing: installCommands() registers the view's own commands (editing,
// format, search box, print, word wrap and the display toggles) with the
// command registry; each runs on the active view through OnCommand and takes
// its state from commandEnabled / commandChecked. Commands that belong to
// other parts (Run, server, text tools, Close All, Save All) are registered
// by those parts.

#include "core/runsettings.h"
#include "editor/zarnikeditdoc.h"

#include <QMarginsF>
#include <QPointer>
#include <QWidget>

#include <functional>

class CCodeEditor;
class IEditorHandle;
class CNoticeBar;
class CommandRegistry;
class QPrinter;

class CZarnikEditView : public QWidget
{
  Q_OBJECT

public:
  // Makes the editor (its page starts loading at once) and registers the
  // view with `document`.
  explicit CZarnikEditView(CZarnikEditDoc *document, QWidget *parent = nullptr);
  ~CZarnikEditView() override;

  CCodeEditor *GetEditor() const { return m_editor; }
  // The same editor by its narrow face, for the parts that only act on it.
  IEditorHandle *editorHandle() const;
  CZarnikEditDoc *document() const { return m_document; }

  // Run settings of the document's language: written by the runtime
  // configuration lookup, read by Run. Empty at creation.
  RunSettings runSettings;

  // Editor line wrapping as last set by Word Wrap; true at creation (the
  // page starts wrapped). Not stored.
  bool wordWrap() const { return m_wordWrap; }
  // Margins for printing: 720 twips (half an inch) on each side, in points.
  QMarginsF printMargins() const { return m_printMargins; }

  // The active editor view, or nullptr (the frame's GetActiveEditorView).
  using ActiveViewProvider = std::function<CZarnikEditView *()>;
  // Registers the view's commands (commandIds()) and the document's Save,
  // Save As, Reopen with Encoding and Save with Encoding: each acts on the
  // view `activeView` gives and is disabled without one.
  static void installCommands(CommandRegistry &registry, ActiveViewProvider activeView);

  // True for every command id this view answers itself.
  static bool handlesCommand(int id);
  static QList<int> commandIds();
  // Runs command `id`; false when the view does not handle it.
  bool OnCommand(int id);
  bool commandEnabled(int id);
  bool commandChecked(int id);

  // Pushes every editor setting to the page (command 32949, and after each
  // load and language detection).
  void ApplySettings();

  // Prints `text` (the editor's whole text) on `printer` with the view's margins.
  void printText(QPrinter *printer, const QString &text);

signals:
  // A language settled (after a load or a save under a new name); told
  // before the settings and the runtime configuration follow it.
  void languageShown(const QString &languageName);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  void onLanguageSettled(const QString &modeId, const QString &languageName);
  // The bars over the editor while its text was not read exactly, and
  // while its file's line ends are mixed.
  void showInexactRead();
  // Shows `bar` (made once, named `name`) with `text`, or removes it when
  // `text` is empty.
  void showBar(QPointer<CNoticeBar> &bar, const QString &name, const QString &text);
  void print(bool preview);
  void printText(const QString &text, bool preview);

  QPointer<CZarnikEditDoc> m_document;
  CCodeEditor *m_editor = nullptr;
  QPointer<CNoticeBar> m_inexactBar;
  QPointer<CNoticeBar> m_mixedLineEndsBar;
  bool m_wordWrap = true;
  QMarginsF m_printMargins;
};
