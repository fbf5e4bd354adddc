// CCodeEditor's language and theme: the mode the page finds for a file's
// name, or the one its text names, settled into the language shown, and the
// theme of the settings. Part of CCodeEditor (codeeditor.cpp);
// user-interface thread.

#include "editor/codeeditor.h"

#include "core/appsettings.h"
#include "core/contentlanguage.h"
#include "core/languagetable.h"
#include "core/textshadow.h"

QString CCodeEditor::currentThemePath()
{
  return (QStringLiteral("ace/theme/") + AppSettings().theme()).toLower();
}

void CCodeEditor::SetLanguage(const QString &name, const QString &modePath)
{
  m_languageName = name;
  Call(PageFunction::SetMode, {modePath});
}

void CCodeEditor::DetectLanguage(const QString &path)
{
  if (!parentWidget())
    return;
  // A failed call gives an empty mode id, which keeps the language.
  Call(PageFunction::DetectMode, {pathForPage(path)}, this, [this, path](const CallResult &r) {
    settleLanguage(r.ok() && r.value.typeId() == QMetaType::QString ? r.value : QVariant(QString()),
                   modeSaidByText(path));
  });
}

QString CCodeEditor::modeSaidByText(const QString &fileName) const
{
  const ShadowText &content = m_shadow->content();
  const int lines = content.lineCount();
  if (lines == 0)
    return ContentLanguage::modeIdFor(fileName, QString());
  // A vim mode line stands at the end, often with blank lines after it.
  QString last;
  for (int row = lines - 1; row > 0 && row >= lines - 4 && last.isEmpty(); --row)
    last = content.line(row).trimmed();
  return ContentLanguage::modeIdFor(fileName, content.line(0), last);
}

void CCodeEditor::settleLanguage(const QVariant &modeResult, const QString &saidModeId)
{
  const QString mode = modeResult.toString();
  QString modeId = mode.mid(mode.lastIndexOf(QLatin1Char('/')) + 1);
  // The page knows languages by the file's extension; a file whose name
  // gives none may say its own ("#!/bin/sh", a mode line).
  if (modeId == QLatin1String("text") && !saidModeId.isEmpty() && saidModeId != modeId) {
    modeId = saidModeId;
    Call(PageFunction::SetMode, {QVariant(QStringLiteral("ace/mode/") + modeId)});
  }
  if (const auto name = LanguageTable::FindName(modeId))
    m_languageName = *name;
  emit languageSettled(modeId, m_languageName);
}

void CCodeEditor::ApplyTheme()
{
  if (!pageTakesSettings())
    return; // the load sequence sets the theme
  Call(PageFunction::SetTheme, {currentThemePath()});
}
