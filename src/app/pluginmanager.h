#pragma once
// CPluginManager: the registry of extensions. Holds the loaded extension
// objects, the map from command id (31744..32767) to an extension and its own
// command code, and defines the record by which an extension hands text back
// to a document (posted as MSG_PLUGIN_SET_TEXT / MSG_PLUGIN_APPEND_TEXT).
//
// Nothing loads extensions on this platform yet, so the registry is normally
// empty and no command of the range is issued; the interface is kept so that
// the frame's routing and the application's message handling stay complete.
// Owned by the application object; user-interface thread only.

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

class QMenu;

// One extension. Implementations are owned by the manager.
class IZarnikPlugin
{
public:
  virtual ~IZarnikPlugin() = default;
  virtual QString name() const = 0;
  // The extension's menu (may be null): its first submenu, or else its first
  // item, appears in the frame's extension list.
  virtual QMenu *menu() const = 0;
  virtual void onCommand(int code) = 0;
};

// The record an extension posts back: the text and the document it is for.
struct PluginExchangeRecord
{
  QString text;
  int docId = 0;
};

class CPluginManager
{
public:
  CPluginManager();
  ~CPluginManager();

  // Takes ownership. Returns the extension's index.
  int addPlugin(std::unique_ptr<IZarnikPlugin> plugin);
  // Maps `commandId` (must be in the extension command range) to (index, code).
  bool mapCommand(int commandId, int pluginIndex, int code);

  int count() const { return int(m_plugins.size()); }
  IZarnikPlugin *plugin(int index) const;

  // Runs the command when it is mapped; false otherwise.
  bool onCommand(int commandId);
  bool hasCommand(int commandId) const { return m_commands.contains(commandId); }

  // Deletes every extension and empties the map (at exit).
  void release();

private:
  struct Target
  {
    int index;
    int code;
  };
  std::vector<std::unique_ptr<IZarnikPlugin>> m_plugins;
  QMap<int, Target> m_commands;
};
