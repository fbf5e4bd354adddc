/*
 * Looks up and writes interpreter entries in an XML file through tinyxml2. A lookup goes from the
 * root element to the first entry with the key and ends at the first stage that fails, with a
 * status for that stage. A write loads the same format, or starts from the built-in empty text,
 * changes the tree in memory and then replaces the file as a whole. Nothing is kept between calls,
 * so the file itself carries a written entry to the next lookup.
 */
#include "core/runtimeconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "core/appsettings.h"

#include <tinyxml2.h>

namespace {

// The parser hands texts over as UTF-8 (the file's own encoding; character
// references are converted to UTF-8 as well).
QString fromXml(const char *text)
{
  // tinyxml2 gives null for a missing attribute or an element without text. The null QString made
  // here compares equal to an empty one, so an entry without "mode" matches an empty key.
  return text ? QString::fromUtf8(text) : QString();
}

} // namespace

RuntimeConfigLookup LookupRuntimeConfig(const QString &filePath, const QString &key)
{
  RuntimeConfigLookup result;
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  const QByteArray nativePath = QFile::encodeName(filePath);
  const tinyxml2::XMLError loaded = document.LoadFile(nativePath.constData());
  if (loaded != tinyxml2::XML_SUCCESS) {
    result.status = RuntimeConfigStatus::LoadFailed;
    result.reason = QStringLiteral("%1 (line %2)")
                        .arg(fromXml(tinyxml2::XMLDocument::ErrorIDToName(loaded)))
                        .arg(document.ErrorLineNum());
    return result;
  }

  const tinyxml2::XMLElement *root = document.FirstChildElement("zarnik");
  if (!root) {
    result.status = RuntimeConfigStatus::NoRoot;
    result.reason = QStringLiteral("no <zarnik> element at document level");
    return result;
  }
  const tinyxml2::XMLElement *entry = root->FirstChildElement("config");
  if (!entry) {
    result.status = RuntimeConfigStatus::NoEntries;
    result.reason = QStringLiteral("no <config> entry");
    return result;
  }

  for (; entry; entry = entry->NextSiblingElement("config")) {
    if (fromXml(entry->Attribute("mode")) != key)
      continue;
    const tinyxml2::XMLElement *executable = entry->FirstChildElement("executable");
    const tinyxml2::XMLElement *preOptions = entry->FirstChildElement("preoptions");
    const tinyxml2::XMLElement *postOptions = entry->FirstChildElement("postoptions");
    if (!executable || !preOptions || !postOptions) {
      // The first matching entry decides, even when it is incomplete.
      result.status = RuntimeConfigStatus::IncompleteEntry;
      // Names only the first child missing in this fixed order: an entry lacking both preoptions
      // and postoptions reports "preoptions".
      result.reason = QStringLiteral("the entry for \"%1\" at line %2 lacks <%3>")
                          .arg(key)
                          .arg(entry->GetLineNum())
                          .arg(QLatin1String(!executable   ? "executable"
                                             : !preOptions ? "preoptions"
                                                           : "postoptions"));
      return result;
    }
    result.status = RuntimeConfigStatus::Found;
    result.settings.executable = fromXml(executable->GetText());
    result.settings.preOptions = fromXml(preOptions->GetText());
    result.settings.postOptions = fromXml(postOptions->GetText());
    return result;
  }

  // Reached when there are entries but none has the key. The reason stays empty here, so callers
  // have to tell this case by the status.
  result.status = RuntimeConfigStatus::NoMatch;
  return result;
}

QString RuntimeConfigFilePath(const QString &applicationFolder)
{
  if (applicationFolder.isEmpty())
    return QString();
  return applicationFolder + QStringLiteral("/xmlconfig/runtime_config.xml");
}

QString UserRuntimeConfigFilePath()
{
  const QString settingsFile = AppSettings::openProfile().fileName();
  return QFileInfo(settingsFile).absolutePath() + QStringLiteral("/runtime_config.xml");
}

QByteArray EmptyUserRuntimeConfig()
{
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!--\n"
         "  Your own interpreters for Run. An entry here wins over the entry with the\n"
         "  same mode in xmlconfig/runtime_config.xml beside the program; languages\n"
         "  without an entry here use that file. Same format as that file.\n"
         "-->\n"
         "<zarnik>\n"
         "</zarnik>\n";
}

QString WriteRuntimeConfigEntry(const QString &filePath, const QString &key, const RunSettings &settings)
{
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  const QByteArray nativePath = QFile::encodeName(filePath);
  if (QFileInfo::exists(filePath)) {
    // A file that exists but does not parse ends the call here. Going on would replace the user's
    // hand-edited text with a nearly empty document.
    if (document.LoadFile(nativePath.constData()) != tinyxml2::XML_SUCCESS)
      return QStringLiteral("%1 cannot be read (line %2)").arg(filePath).arg(document.ErrorLineNum());
  } else {
    const QByteArray empty = EmptyUserRuntimeConfig();
    document.Parse(empty.constData(), size_t(empty.size()));
  }
  tinyxml2::XMLElement *root = document.FirstChildElement("zarnik");
  if (!root)
    root = document.InsertEndChild(document.NewElement("zarnik"))->ToElement();

  const QByteArray keyText = key.toUtf8();
  tinyxml2::XMLElement *entry = root->FirstChildElement("config");
  // Has to match as LookupRuntimeConfig does: exact text, a missing "mode" read as empty, first
  // match taken. Otherwise the entry changed would not be the one a lookup finds.
  while (entry && QString::fromUtf8(entry->Attribute("mode") ? entry->Attribute("mode") : "") != key)
    entry = entry->NextSiblingElement("config");
  if (entry) {
    // Keeps the element, its attributes and its place among the entries, but drops everything
    // inside it, comments included.
    entry->DeleteChildren();
  } else {
    entry = document.NewElement("config");
    entry->SetAttribute("mode", keyText.constData());
    // These white-space nodes are the entry's indentation and line end; the document owns every
    // node it creates and frees them itself.
    root->InsertEndChild(document.NewText("  "));
    root->InsertEndChild(entry);
    root->InsertEndChild(document.NewText("\n"));
  }
  const auto child = [&](const char *name, const QString &text) {
    entry->InsertEndChild(document.NewText("\n    "));
    tinyxml2::XMLElement *element = document.NewElement(name);
    // SetText copies the characters into the document, so the temporary UTF-8 array may end with
    // this statement.
    element->SetText(text.toUtf8().constData());
    entry->InsertEndChild(element);
  };
  // All three are written even when empty, because a lookup reports an entry lacking one of them
  // as incomplete.
  child("executable", settings.executable);
  child("preoptions", settings.preOptions);
  child("postoptions", settings.postOptions);
  entry->InsertEndChild(document.NewText("\n  "));

  tinyxml2::XMLPrinter printer;
  document.Print(&printer);
  // QSaveFile does not create folders, so this has to come before open; mkpath also succeeds when
  // the folder is already there.
  if (!QDir().mkpath(QFileInfo(filePath).absolutePath()))
    return QStringLiteral("the folder of %1 cannot be made").arg(filePath);
  QSaveFile file(filePath);
  if (!file.open(QIODevice::WriteOnly))
    return QStringLiteral("%1: %2").arg(filePath, file.errorString());
  // CStrSize counts the closing NUL, which must not reach the file: a size of 100 writes 99 bytes.
  file.write(printer.CStr(), printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0);
  // The target is replaced only here. An earlier failed write makes commit fail too, which is why
  // the result of write is not looked at.
  if (!file.commit())
    return QStringLiteral("%1: %2").arg(filePath, file.errorString());
  return QString();
}
