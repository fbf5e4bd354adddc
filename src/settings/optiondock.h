#pragma once
// COptionDock: the "Options" pane. One property grid in two groups, "Text
// Editor" and "Server", showing the stored settings; a value changed in the
// grid is written to the profile at once (no Apply step) and every open editor
// is then told to re-apply its settings. The Language row is not a setting: it
// shows the language of the document last loaded and, when changed, switches
// the active document's editor to that language's mode.
//
// The grid is filled once, at construction, from the stored settings; later
// changes made elsewhere are not reloaded. Owned by the main frame, which
// docks it at the right; user-interface thread only.
//
// The frame provides two things through seams: the active editor (whether an
// editor view is active, without which a change stays in the grid but nothing
// is stored, and how to switch its language mode) and the notification that
// sends command 32949 to every editor (NotifyViewsOptionsChanged).

#include <QDockWidget>

#include <functional>

class CGridProperty;
class CPropertyGrid;

class COptionDock : public QDockWidget
{
  Q_OBJECT

public:
  // The pane's control id in the frame's layout.
  static constexpr int ControlId = 372;
  // Port numbers have at most four digits in the grid.
  static constexpr int PortDigits = 4;

  explicit COptionDock(QWidget *parent = nullptr);
  ~COptionDock() override;

  struct ActiveEditorHooks
  {
    std::function<bool()> isActive;
    // Switches the active editor to `languageName`, whose page mode is `modePath`.
    std::function<void(const QString &languageName, const QString &modePath)> setLanguage;
  };
  void setActiveEditorHooks(ActiveEditorHooks hooks);
  void setOptionsChangedNotifier(std::function<void()> notifier);

  // Shows a language display name in the Language row (no other effect).
  // Called after a document's language has been settled.
  void ShowLanguage(const QString &name);
  // Shows the server settings as stored now (the program may store some itself).
  void refreshServerValues();

  CPropertyGrid *grid() const { return m_grid; }
  CGridProperty *languageProperty() const { return m_language; }

public slots:
  // For CCodeEditor::languageSettled(modeId, languageName): ShowLanguage(languageName).
  void onLanguageSettled(const QString &modeId, const QString &languageName);
  // A value the user changed in the grid: store it, or switch the active
  // editor's language, then have every editor re-apply its settings.
  void OnPropertyChanged(CGridProperty *property);

private:
  void buildTextEditorGroup();
  void buildServerGroup();

  CPropertyGrid *m_grid = nullptr;
  CGridProperty *m_language = nullptr; // owned by the grid
  ActiveEditorHooks m_activeEditor;
  std::function<void()> m_notifyOptionsChanged;
};
