#include "core/runtimeconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QSaveFile>
#include <QStringDecoder>

#include "core/appfolder.h"
#include "core/appsettings.h"

#include <tinyxml2.h>

#include <algorithm>

namespace {

// The parser hands texts over as UTF-8 (the file's own encoding; character
// references are converted to UTF-8 as well). Decoded whole: fromUtf8 would
// drop a U+FEFF that starts a text.
QString fromXml(const char *text)
{
  if (!text)
    return QString();
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  return decoder.decode(QByteArrayView(text));
}

// Whether XML can hold `text` at all: no NUL (not even as a reference) and
// no half of a surrogate pair.
bool storable(const QString &text)
{
  return !text.contains(QChar(0)) && text.isValidUtf16();
}

// Writes `utf8` so that the parser gives it back as it is: markup escaped,
// and what the parser would change written as character references (a CR
// would become LF, a text of white space alone would be dropped).
QByteArray escaped(const char *utf8, bool attribute)
{
  QByteArray out;
  for (const char *p = utf8; *p; ++p) {
    const uchar c = uchar(*p);
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"' && attribute)
      out += "&quot;";
    else if (c < 0x20 || (c == ' ' && p == utf8 && !attribute))
      out += "&#" + QByteArray::number(c) + ';';
    else
      out += char(c);
  }
  return out;
}

// A printer whose element texts and attribute values come back from the
// parser exactly. Texts among elements (indentation) print as they are.
class ExactPrinter : public tinyxml2::XMLPrinter
{
public:
  bool VisitEnter(const tinyxml2::XMLElement &element, const tinyxml2::XMLAttribute *attribute) override
  {
    const tinyxml2::XMLElement *parent = element.Parent() ? element.Parent()->ToElement() : nullptr;
    OpenElement(element.Name(), parent ? CompactMode(*parent) : false);
    for (; attribute; attribute = attribute->Next()) {
      Putc(' ');
      Write(attribute->Name());
      Write("=\"");
      Write(escaped(attribute->Value(), true).constData());
      Putc('"');
    }
    return true;
  }
  bool Visit(const tinyxml2::XMLText &text) override
  {
    const tinyxml2::XMLNode *parent = text.Parent();
    const bool elementText = parent && parent->ToElement() && parent->FirstChild() == &text && !text.NextSibling();
    if (text.CData() || !elementText)
      return XMLPrinter::Visit(text);
    PushText(""); // ends the start tag, as any text does
    Write(escaped(text.Value(), false).constData());
    return true;
  }
};


RuntimeConfigLookup loadFailure(const tinyxml2::XMLDocument &document, tinyxml2::XMLError error)
{
  RuntimeConfigLookup result;
  result.status = RuntimeConfigStatus::LoadFailed;
  result.reason = QStringLiteral("%1 (line %2)")
                    .arg(fromXml(tinyxml2::XMLDocument::ErrorIDToName(error)))
                    .arg(document.ErrorLineNum());
  return result;
}

// The lookup in a document already parsed.
RuntimeConfigLookup lookupIn(const tinyxml2::XMLDocument &document, const QString &key)
{
  RuntimeConfigLookup result;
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

bool sameLookup(const RuntimeConfigLookup &a, const RuntimeConfigLookup &b)
{
  return a.status == b.status && a.settings.executable == b.settings.executable
         && a.settings.preOptions == b.settings.preOptions && a.settings.postOptions == b.settings.postOptions;
}

} // namespace

RuntimeConfigLookup LookupRuntimeConfig(const QString &filePath, const QString &key)
{
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  const tinyxml2::XMLError loaded = document.LoadFile(QFile::encodeName(filePath).constData());
  if (loaded != tinyxml2::XML_SUCCESS)
    return loadFailure(document, loaded);
  return lookupIn(document, key);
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

namespace {

// The entries of the shipped file as text a comment can hold, each written
// as it would stand in the file, so that one copied out reads as it does
// there. Empty when the file cannot be read or has no entries.
QByteArray commentedEntries(const QString &shippedFilePath)
{
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  if (shippedFilePath.isEmpty()
      || document.LoadFile(QFile::encodeName(shippedFilePath).constData()) != tinyxml2::XML_SUCCESS)
    return QByteArray();
  const tinyxml2::XMLElement *root = document.FirstChildElement("zarnik");
  QByteArray entries;
  for (const tinyxml2::XMLElement *entry = root ? root->FirstChildElement("config") : nullptr; entry;
       entry = entry->NextSiblingElement("config")) {
    const char *mode = entry->Attribute("mode");
    entries += "  <config mode=\"" + escaped(mode ? mode : "", true) + "\">\n";
    for (const char *name : {"executable", "preoptions", "postoptions"}) {
      if (const tinyxml2::XMLElement *child = entry->FirstChildElement(name)) {
        const char *text = child->GetText();
        entries += QByteArray("    <") + name + '>' + escaped(text ? text : "", false) + "</" + name + ">\n";
      }
    }
    entries += "  </config>\n";
  }
  // A comment cannot hold "--": those dashes are written as references,
  // which read as dashes again once the entry is out of the comment.
  entries.replace("--", "&#45;&#45;");
  return entries;
}

} // namespace

QByteArray NewUserRuntimeConfig(const QString &shippedFilePath)
{
  QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<!--\n"
                    "  Your own interpreters for Run. An entry here wins over the entry with the\n"
                    "  same mode in xmlconfig/runtime_config.xml beside the program; languages\n"
                    "  without an entry here use that file. Same format as that file.\n"
                    "-->\n"
                    "<zarnik>\n";
  const QByteArray shipped = commentedEntries(shippedFilePath);
  if (!shipped.isEmpty()) {
    // As comments, not entries: an entry here would hide the program's own
    // for good, later changes to it included.
    text += "<!--\n"
            "  The interpreters that come with the program, as they were when this file\n"
            "  was made. They are in effect for every language without an entry of your\n"
            "  own. To change one, copy its <config> out of this comment, below it, and\n"
            "  edit the copy.\n\n"
            + shipped + "-->\n";
  }
  return text + "</zarnik>\n";
}

QString WriteRuntimeConfigEntry(const QString &filePath, const QString &key, const RunSettings &settings)
{
  for (const QString *text : {&key, &settings.executable, &settings.preOptions, &settings.postOptions}) {
    if (!storable(*text))
      return QStringLiteral("\"%1\" holds a NUL character or a broken character, which the file cannot hold").arg(*text);
  }
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  const QByteArray nativePath = QFile::encodeName(filePath);
  if (QFileInfo::exists(filePath)) {
    if (document.LoadFile(nativePath.constData()) != tinyxml2::XML_SUCCESS)
      return QStringLiteral("%1 cannot be read (line %2)").arg(filePath).arg(document.ErrorLineNum());
  } else {
    const QByteArray made = NewUserRuntimeConfig(RuntimeConfigFilePath(ApplicationFolder()));
    document.Parse(made.constData(), size_t(made.size()));
  }
  tinyxml2::XMLElement *root = document.FirstChildElement("zarnik");
  if (!root)
    root = document.InsertEndChild(document.NewElement("zarnik"))->ToElement();
  // What every other entry says now, to be said again by the file written.
  QList<QPair<QString, RuntimeConfigLookup>> others;
  for (const tinyxml2::XMLElement *e = root->FirstChildElement("config"); e; e = e->NextSiblingElement("config")) {
    const QString mode = fromXml(e->Attribute("mode"));
    if (mode != key)
      others.append({mode, lookupIn(document, mode)});
  }

  const QByteArray keyText = key.toUtf8();
  tinyxml2::XMLElement *entry = root->FirstChildElement("config");
  while (entry && fromXml(entry->Attribute("mode")) != key)
    entry = entry->NextSiblingElement("config");
  if (entry) {
    entry->DeleteChildren();
  } else {
    entry = document.NewElement("config");
    entry->SetAttribute("mode", keyText.constData());
    root->InsertEndChild(entry);
  }
  const auto child = [&](const char *name, const QString &text) {
    tinyxml2::XMLElement *element = document.NewElement(name);
    element->SetText(text.toUtf8().constData());
    entry->InsertEndChild(element);
  };
  child("executable", settings.executable);
  child("preoptions", settings.preOptions);
  child("postoptions", settings.postOptions);

  ExactPrinter printer;
  document.Print(&printer);
  // The parser takes some markup that it then prints in a form it refuses
  // or reads otherwise: a file that would not say what it said is left as
  // it is rather than written.
  tinyxml2::XMLDocument printed(true, tinyxml2::PRESERVE_WHITESPACE);
  bool same = printed.Parse(printer.CStr(), size_t(std::max(0, printer.CStrSize() - 1))) == tinyxml2::XML_SUCCESS;
  RuntimeConfigLookup expected;
  expected.status = RuntimeConfigStatus::Found;
  expected.settings = settings;
  same = same && sameLookup(lookupIn(printed, key), expected);
  for (qsizetype i = 0; same && i < others.size(); ++i)
    same = sameLookup(lookupIn(printed, others.at(i).first), others.at(i).second);
  if (!same)
    return QStringLiteral("%1 holds markup that would change if it were written again; add the entry by hand")
      .arg(filePath);
  if (!QDir().mkpath(QFileInfo(filePath).absolutePath()))
    return QStringLiteral("the folder of %1 cannot be made").arg(filePath);
  QSaveFile file(filePath);
  if (!file.open(QIODevice::WriteOnly))
    return QStringLiteral("%1: %2").arg(filePath, file.errorString());
  file.write(printer.CStr(), printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0);
  if (!file.commit())
    return QStringLiteral("%1: %2").arg(filePath, file.errorString());
  return QString();
}
