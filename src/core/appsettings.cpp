/*
 * Reads and writes single profile entries, opening a fresh QSettings for each access and closing
 * it again at the end of the call. Typed accessors, mostly generated by two macros, pass a key and
 * its default to the static profile functions, which put the group in front of the key and convert
 * the stored value. Integer defaults come from one table that other callers can query too, while
 * text defaults stand in the macro lines near the end. Writers sync before they return, so the
 * next read, through a new QSettings, finds the value.
 */
#include "appsettings.h"

#include <QSettings>
#include <QThread>

#include <cstring>

namespace {

struct IntDefault
{
  const char *key;
  int value;
};

// An integer key without a row here defaults to 0, so a setting that starts switched on needs one.
// The PHP worker count has no row because its default depends on the machine.
constexpr IntDefault kIntDefaults[] = {
  {AppSettings::KeyFontSize, 14},
  {AppSettings::KeyRelativeLineNumbers, 0},
  {AppSettings::KeyShowLineNumbers, 1},
  {AppSettings::KeyShowIndents, 1},
  {AppSettings::KeyShowInvisibles, 0},
  {AppSettings::KeyShowGutter, 1},
  {AppSettings::KeyShowPrintMargin, 1},
  {AppSettings::KeyHighlightActiveLine, 1},
  {AppSettings::KeyHighlightSelectedWord, 1},
  {AppSettings::KeyEnableBehaviours, 1},
  {AppSettings::KeyEnableAutoCompletion, 1},
  {AppSettings::KeyEnableEmmet, 1},
  {AppSettings::KeyShowTokenInfo, 0},
  {AppSettings::KeyListeningPort, 8080},
  {AppSettings::KeyLivePreview, 1},
};

// The slash is QSettings' group separator: "Font Size" becomes "Profile/Font Size", which spares
// each caller a beginGroup().
QString qualified(const char *key)
{
  return QString::fromLatin1(AppSettings::Group) + QLatin1Char('/') + QString::fromLatin1(key);
}

} // namespace

QSettings AppSettings::openProfile()
{
  return QSettings(QString::fromLatin1(AppSettings::Organisation),
                   QString::fromLatin1(AppSettings::Application));
}

// Compares the characters, not the pointers, so a key built elsewhere with the same text finds its
// row.
int AppSettings::defaultInt(const char *key)
{
  for (const auto &d : kIntDefaults)
    if (std::strcmp(d.key, key) == 0)
      return d.value;
  return 0;
}

int AppSettings::profileInt(const char *key, int defaultValue)
{
  const QVariant v = openProfile().value(qualified(key));
  if (!v.isValid())
    return defaultValue;
  // toInt() also returns 0 on failure, so only the flag tells a stored 0 from bad text: "abc"
  // under "Font Size" gives 14, "0" gives 0.
  bool ok = false;
  const int n = v.toInt(&ok);
  return ok ? n : defaultValue;
}

bool AppSettings::profileIntReadable(const char *key)
{
  const QVariant v = openProfile().value(qualified(key));
  bool ok = true;
  // A missing key leaves the flag true: nothing stored is not an unreadable value.
  if (v.isValid())
    v.toInt(&ok);
  return ok;
}

QString AppSettings::profileString(const char *key, const QString &defaultValue)
{
  const QVariant v = openProfile().value(qualified(key));
  if (!v.isValid())
    return defaultValue;
  // A text with unquoted commas, as typed into the profile file by hand, comes
  // back from the INI reader as a list; toString() would make it empty.
  if (v.typeId() == QMetaType::QStringList)
    return v.toStringList().join(QLatin1Char(','));
  return v.toString();
}

void AppSettings::writeProfileInt(const char *key, int value)
{
  QSettings s = openProfile();
  s.setValue(qualified(key), value);
  s.sync();
}

void AppSettings::writeProfileString(const char *key, const QString &value)
{
  QSettings s = openProfile();
  s.setValue(qualified(key), value);
  s.sync();
}

// The getter looks up the table default at each call; neither accessor limits the range of the
// value.
#define ZARNIK_INT_SETTING(getter, setter, key)                                                    \
  int AppSettings::getter() const { return profileInt(key, defaultInt(key)); }                     \
  void AppSettings::setter(int v) { writeProfileInt(key, v); }
#define ZARNIK_STRING_SETTING(getter, setter, key, def)                                            \
  QString AppSettings::getter() const { return profileString(key, def); }                          \
  void AppSettings::setter(const QString &v) { writeProfileString(key, v); }

ZARNIK_STRING_SETTING(theme, setTheme, KeyTheme, QStringLiteral("Tomorrow"))
ZARNIK_STRING_SETTING(fontName, setFontName, KeyFontName, QStringLiteral("Arial"))
ZARNIK_INT_SETTING(fontSize, setFontSize, KeyFontSize)
ZARNIK_INT_SETTING(hasRelativeLineNumbers, setHasRelativeLineNumbers, KeyRelativeLineNumbers)
ZARNIK_INT_SETTING(showLineNumbers, setShowLineNumbers, KeyShowLineNumbers)
ZARNIK_INT_SETTING(showIndents, setShowIndents, KeyShowIndents)
ZARNIK_INT_SETTING(showInvisibles, setShowInvisibles, KeyShowInvisibles)
ZARNIK_INT_SETTING(showGutter, setShowGutter, KeyShowGutter)
ZARNIK_INT_SETTING(showPrintMargin, setShowPrintMargin, KeyShowPrintMargin)
ZARNIK_INT_SETTING(highlightActiveLine, setHighlightActiveLine, KeyHighlightActiveLine)
ZARNIK_INT_SETTING(highlightSelectedWord, setHighlightSelectedWord, KeyHighlightSelectedWord)
ZARNIK_INT_SETTING(enableBehaviours, setEnableBehaviours, KeyEnableBehaviours)
ZARNIK_INT_SETTING(enableAutoCompletion, setEnableAutoCompletion, KeyEnableAutoCompletion)
ZARNIK_INT_SETTING(enableEmmet, setEnableEmmet, KeyEnableEmmet)
ZARNIK_INT_SETTING(showTokenInfo, setShowTokenInfo, KeyShowTokenInfo)
ZARNIK_INT_SETTING(listeningPort, setListeningPort, KeyListeningPort)
ZARNIK_INT_SETTING(livePreview, setLivePreview, KeyLivePreview)

int AppSettings::defaultPhpWorkers()
{
  // Keeps the thread count within 1 to 8: 4 stays 4, 16 becomes 8.
  return qBound(1, QThread::idealThreadCount(), 8);
}
int AppSettings::phpWorkers() const
{
  // The bounds apply to the default alone; a stored 0 or 20 is returned as it is.
  return profileInt(KeyPhpWorkers, defaultPhpWorkers());
}
void AppSettings::setPhpWorkers(int v)
{
  writeProfileInt(KeyPhpWorkers, v);
}
ZARNIK_STRING_SETTING(rootDirectory, setRootDirectory, KeyRootDirectory, QString())
ZARNIK_STRING_SETTING(cgiBinPath, setCgiBinPath, KeyCgiBinPath, QString())
ZARNIK_STRING_SETTING(cgiPattern, setCgiPattern, KeyCgiPattern, QStringLiteral("**.cgi$|**.pl$|**.php$"))
ZARNIK_STRING_SETTING(indexFiles, setIndexFiles, KeyIndexFiles,
                      QStringLiteral("index.xhtml,index.html,index.htm,index.cgi,index.shtml,index.php"))
ZARNIK_STRING_SETTING(updateHost, setUpdateHost, KeyUpdateHost, QString())
ZARNIK_STRING_SETTING(downloadPage, setDownloadPage, KeyDownloadPage, QString())
ZARNIK_STRING_SETTING(tutorialsPage, setTutorialsPage, KeyTutorialsPage, QString())
