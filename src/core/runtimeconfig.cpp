#include "core/runtimeconfig.h"

#include <QFile>

#include <tinyxml2.h>

namespace {

// The parser hands texts over as UTF-8 (the file's own encoding; character
// references are converted to UTF-8 as well).
QString fromXml(const char *text)
{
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

  result.status = RuntimeConfigStatus::NoMatch;
  return result;
}

QString RuntimeConfigFilePath(const QString &applicationFolder)
{
  if (applicationFolder.isEmpty())
    return QString();
  return applicationFolder + QStringLiteral("/xmlconfig/runtime_config.xml");
}
