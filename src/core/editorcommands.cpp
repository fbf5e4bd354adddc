/*
 * Turns enum values, settings keys and language names into the exact texts the editor page
 * expects. The two option functions read one constant table, kOptions: one looks up a row, the
 * other lists the keys in row order. The rest are fixed mappings or string building, and a lookup
 * that finds nothing gives an empty text.
 */
#include "core/editorcommands.h"

#include "core/appsettings.h"

#include <QUrl>

namespace EditorCommands {

namespace {

struct OptionEntry
{
  const char *settingKey;
  const char *editorOption;
};

// In the order of the settings push.
const OptionEntry kOptions[] = {
  {AppSettings::KeyRelativeLineNumbers, "relativeLineNumbers"},
  {AppSettings::KeyShowLineNumbers, "showLineNumbers"},
  {AppSettings::KeyShowIndents, "displayIndentGuides"},
  {AppSettings::KeyShowInvisibles, "showInvisibles"},
  {AppSettings::KeyShowGutter, "showGutter"},
  {AppSettings::KeyShowPrintMargin, "printMargin"},
  {AppSettings::KeyHighlightActiveLine, "highlightActiveLine"},
  {AppSettings::KeyHighlightSelectedWord, "highlightSelectedWord"},
  {AppSettings::KeyEnableBehaviours, "behavioursEnabled"},
  {AppSettings::KeyEnableAutoCompletion, "enableLiveAutocompletion"},
  {AppSettings::KeyEnableEmmet, "enableEmmet"},
};

} // namespace

QString documentCommand(Clipboard command)
{
  switch (command) {
  case Clipboard::Copy:
    return QStringLiteral("Copy");
  case Clipboard::Cut:
    return QStringLiteral("Cut");
  case Clipboard::Paste:
    return QStringLiteral("Paste");
  case Clipboard::SelectAll:
    return QStringLiteral("selectAll");
  }
  return {};
}

// Only Select All has a name of its own here; the other three come from documentCommand, so a
// change to their names there changes both.
QString documentCommandState(Clipboard command)
{
  return command == Clipboard::SelectAll ? QStringLiteral("SelectAll") : documentCommand(command);
}

QString optionName(const QString &settingKey)
{
  // The key must match a row exactly, upper and lower case included.
  for (const OptionEntry &entry : kOptions) {
    if (settingKey == QLatin1String(entry.settingKey))
      return QLatin1String(entry.editorOption);
  }
  return {};
}

QList<QString> settingsPushKeys()
{
  QList<QString> keys;
  // Row order becomes the order of the returned keys, so moving a row in kOptions moves the
  // setting in the push.
  for (const OptionEntry &entry : kOptions)
    keys.append(QLatin1String(entry.settingKey));
  return keys;
}

QString fontSizeValue(int pixels)
{
  return QString::number(pixels) + QStringLiteral("px");
}

QString beautifyKind(const QString &languageName)
{
  if (languageName == QLatin1String("HTML") || languageName == QLatin1String("PHP"))
    return QStringLiteral("html");
  if (languageName == QLatin1String("JavaScript"))
    return QStringLiteral("js");
  if (languageName == QLatin1String("CSS"))
    return QStringLiteral("css");
  return {};
}

// The name "a b#1.html" goes in as "a%20b%231.html". The encoded text is pure ASCII, so fromLatin1
// loses nothing.
QString previewAddress(const QString &portText, const QString &fileName)
{
  // Percent-encoded so that '#', '?' or '%' in a name still reach the file.
  return QStringLiteral("http://127.0.0.1:") + portText + QStringLiteral("//")
         + QString::fromLatin1(QUrl::toPercentEncoding(fileName));
}

} // namespace EditorCommands
