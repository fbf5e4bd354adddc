#pragma once
// AppSettings: the editor and preview-server settings in the user's profile,
// QSettings("Torvane Labs", "Zarnik"), group "Profile" (an INI file under
// $XDG_CONFIG_HOME on Linux, the registry on Windows).
//
// Holds no values: every getter reads the profile anew and every setter writes
// at once, so a change is seen by the next read anywhere. A missing or
// unreadable value gives the default. Integer flags count as on only when they
// equal 1 (isOn). User-interface thread only. Cheap to construct; the
// application keeps one, but any instance sees the same profile.

#include <QSettings>
#include <QString>

class AppSettings
{
public:
  // Key names exactly as stored (some keep their historic spelling).
  static constexpr const char *KeyTheme = "Theme";
  static constexpr const char *KeyFontName = "Font Name";
  static constexpr const char *KeyFontSize = "Font Size";
  static constexpr const char *KeyRelativeLineNumbers = "Has Relative Line Numbers";
  static constexpr const char *KeyShowLineNumbers = "Show Line Numbers";
  static constexpr const char *KeyShowIndents = "Show Indents";
  static constexpr const char *KeyShowInvisibles = "Show Invisibles";
  static constexpr const char *KeyShowGutter = "Show Gutter";
  static constexpr const char *KeyShowPrintMargin = "Show Print Marging";
  static constexpr const char *KeyHighlightActiveLine = "Highlight Active Line";
  static constexpr const char *KeyHighlightSelectedWord = "Highligt Selected Word";
  static constexpr const char *KeyEnableBehaviours = "Enable Behaviours";
  static constexpr const char *KeyEnableAutoCompletion = "Enable Auto Completion";
  static constexpr const char *KeyEnableEmmet = "Enable Emmet";
  static constexpr const char *KeyShowTokenInfo = "Show Token Info";
  static constexpr const char *KeyEnableSnippets = "Enable Snippets";
  static constexpr const char *KeyListeningPort = "Listening Port";
  static constexpr const char *KeyRootDirectory = "Root Directory";
  static constexpr const char *KeyCgiBinPath = "CGI Bin Path";
  static constexpr const char *KeyCgiPattern = "CGI Pattern";
  static constexpr const char *KeyIndexFiles = "Index Files";
  // Persistent PHP processes that serve PHP pages when the CGI interpreter is
  // php-cgi; 0: a new php-cgi for every request. Default: the number of
  // cores, at most 8.
  static constexpr const char *KeyPhpWorkers = "PHP Workers";
  // 1: saving a document under the server's root reloads the preview window.
  static constexpr const char *KeyLivePreview = "Live Preview";
  // The update check and the tutorials: full addresses, empty by default.
  // An empty "Update Host" switches the check off.
  static constexpr const char *KeyUpdateHost = "Update Host";
  static constexpr const char *KeyDownloadPage = "Download Page";
  static constexpr const char *KeyTutorialsPage = "Tutorials Page";

  static constexpr const char *Organisation = "Torvane Labs";
  static constexpr const char *Application = "Zarnik";
  static constexpr const char *Group = "Profile";

  // The profile itself, for the sections beside "Profile" (window layout,
  // recent files). The one place that names where settings live.
  static QSettings openProfile();

  // Generic access by key, used by the typed accessors and the options pane.
  static int profileInt(const char *key, int defaultValue);
  // False when the profile holds a value for `key` that is not an integer
  // (a hand-edited file): profileInt gives the default for it.
  static bool profileIntReadable(const char *key);
  static QString profileString(const char *key, const QString &defaultValue);
  static void writeProfileInt(const char *key, int value);
  static void writeProfileString(const char *key, const QString &value);
  // Default of an integer key (0 for unknown keys).
  static int defaultInt(const char *key);
  // True only for the stored value 1.
  static bool isOn(int value) { return value == 1; }

  QString theme() const;
  void setTheme(const QString &v);
  QString fontName() const;
  void setFontName(const QString &v);
  int fontSize() const;
  void setFontSize(int v);
  int hasRelativeLineNumbers() const;
  void setHasRelativeLineNumbers(int v);
  int showLineNumbers() const;
  void setShowLineNumbers(int v);
  int showIndents() const;
  void setShowIndents(int v);
  int showInvisibles() const;
  void setShowInvisibles(int v);
  int showGutter() const;
  void setShowGutter(int v);
  int showPrintMargin() const;
  void setShowPrintMargin(int v);
  int highlightActiveLine() const;
  void setHighlightActiveLine(int v);
  int highlightSelectedWord() const;
  void setHighlightSelectedWord(int v);
  int enableBehaviours() const;
  void setEnableBehaviours(int v);
  int enableAutoCompletion() const;
  void setEnableAutoCompletion(int v);
  int enableEmmet() const;
  void setEnableEmmet(int v);
  int showTokenInfo() const;
  void setShowTokenInfo(int v);
  int listeningPort() const;
  void setListeningPort(int v);
  int livePreview() const;
  void setLivePreview(int v);
  int phpWorkers() const;
  void setPhpWorkers(int v);
  static int defaultPhpWorkers();
  QString rootDirectory() const;
  void setRootDirectory(const QString &v);
  QString cgiBinPath() const;
  void setCgiBinPath(const QString &v);
  QString cgiPattern() const;
  void setCgiPattern(const QString &v);
  QString indexFiles() const;
  void setIndexFiles(const QString &v);
  QString updateHost() const;
  void setUpdateHost(const QString &v);
  QString downloadPage() const;
  void setDownloadPage(const QString &v);
  QString tutorialsPage() const;
  void setTutorialsPage(const QString &v);
};
