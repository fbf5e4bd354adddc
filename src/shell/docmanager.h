#pragma once
// CDocManagerEx: the registry of document factories and open documents, plus recent files.
// The application's document manager: keeps the document templates in
// registration order, opens paths through them (an already open path is
// activated, every other path becomes a document of the template with the
// highest confidence, the first one on a tie), makes new documents, visits
// the open documents in template and document order, and keeps the
// recent-file list.
//
// CRecentFileList: the most recently opened files, newest first, at most 10,
// kept in the user's profile under "Recent File List" ("File1".."File10") and
// written at every change.
//
// One manager, owned by the application object, which hands it to those that
// need it.
// User-interface thread only.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class CChildFrame;
class CMultiDocTemplateEx;
class CZarnikEditView;
class QWidget;

class CRecentFileList
{
public:
  explicit CRecentFileList(int maxEntries = 10);

  int maxEntries() const { return m_max; }
  const QStringList &files() const { return m_files; }

  // Reads the list from the profile (entries beyond the maximum are dropped).
  void load();
  // Puts `path` first; an equal entry further down is removed. Empty paths are ignored.
  void add(const QString &path);
  // Removes the entry at `index` (0 is the newest); out of range does nothing.
  void remove(int index);
  // The menu text of entry `index`: "&1 path" (digits 1..9, then 0 for the tenth).
  QString menuText(int index) const;

  static constexpr const char *Section = "Recent File List";

private:
  void save() const;

  int m_max;
  QStringList m_files;
};

class CDocManagerEx : public QObject
{
  Q_OBJECT

public:
  explicit CDocManagerEx(QObject *parent = nullptr);
  ~CDocManagerEx() override;

  // Takes ownership; the order of registration decides ties.
  void AddDocTemplate(CMultiDocTemplateEx *docTemplate);
  const QList<CMultiDocTemplateEx *> &templates() const { return m_templates; }
  CMultiDocTemplateEx *templateById(int resourceId) const;

  // Where new frames go and how a frame is brought forward (the main frame
  // registers both). Without a host frames stay hidden.
  void setFrameHost(std::function<void(CChildFrame *)> host, std::function<void(CChildFrame *)> activate);

  // Opens `path` (made absolute first): activates the document already open
  // under exactly this path, else opens it with the best template and adds
  // it to the recent-file list. Returns the document or nullptr on failure.
  QObject *OpenDocumentFile(const QString &path, bool addToRecent = true);
  // Opens `path` in an editor (an already open path is activated); a folder
  // or an empty path is ignored. Returns the document, or nullptr.
  QObject *OpenPathInEditor(const QString &path);
  // File New: a new untitled document of the first template that has a
  // file-new name.
  QObject *OnFileNew();
  // A new document of the first template (New Window).
  QObject *NewDocumentOfFirstTemplate();

  // Every open document, templates in registration order, documents in order.
  QList<QObject *> documents() const;
  int documentCount() const { return int(documents().size()); }
  CChildFrame *frameOf(QObject *document) const;
  QString pathOf(QObject *document) const;

  // Visits the editor views: templates in order, documents in order, the
  // view of each when it is a CZarnikEditView (others are skipped).
  void forEachEditorView(const std::function<void(CZarnikEditView *)> &visit) const;
  QList<CZarnikEditView *> editorViews() const;

  // The save question for every modified document, one after another (a
  // save answered yes is waited for); `done` gets false as soon as the user
  // cancels one. It may run before the call returns.
  void SaveAllModified(std::function<void(bool all)> done);
  // Save All: the save question for every modified document, whatever the
  // answers; `done` gets false when any was cancelled or failed.
  void SaveEveryModified(std::function<void(bool all)> done = {});
  // Closes every document window without asking.
  void CloseAllDocuments();

  CRecentFileList &recentFiles() { return m_recent; }
  void AddToRecentFileList(const QString &path) { m_recent.add(path); }

  // The open-file dialog (new style, multiple selection) with the filter of
  // the language table. Returns the chosen paths in dialog order, empty on Cancel.
  static QStringList PromptOpenFiles(QWidget *parent);

signals:
  void documentsChanged();

private:
  void askToSave(bool stopAtCancel, std::function<void(bool all)> done);

  QList<CMultiDocTemplateEx *> m_templates;
  std::function<void(CChildFrame *)> m_host;
  std::function<void(CChildFrame *)> m_activate;
  CRecentFileList m_recent;
};

