#include "core/contentlanguage.h"

#include "core/languagetable.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <utility>

namespace ContentLanguage {

namespace {

QString baseName(const QString &path)
{
  const qsizetype slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return path.mid(slash + 1);
}

using Names = std::initializer_list<const char *>;

// A lookup from names to the mode id each group of names stands for.
QHash<QString, QString> lookup(std::initializer_list<std::pair<const char *, Names>> groups)
{
  QHash<QString, QString> map;
  for (const auto &group : groups) {
    for (const char *name : group.second)
      map.insert(QString::fromLatin1(name), QString::fromLatin1(group.first));
  }
  return map;
}

QString withoutByteOrderMark(const QString &line)
{
  return line.startsWith(QChar(0xFEFF)) ? line.mid(1) : line;
}

// Names without an extension that stand for one language, matched exactly.
QString modeIdForName(const QString &name)
{
  static const QHash<QString, QString> names = lookup({
    {"makefile", {"Makefile", "makefile", "GNUmakefile", "BSDmakefile", "Makefile.am", "Makefile.in", "Kbuild"}},
    {"dockerfile", {"Dockerfile", "dockerfile", "Containerfile"}},
    {"groovy", {"Jenkinsfile"}},
    {"ruby", {"Gemfile", "Rakefile", "Guardfile", "Vagrantfile", "Podfile", "Brewfile", "Capfile", "Fastfile",
              "Berksfile", "Thorfile", "Dangerfile"}},
    {"sh", {".bashrc", ".bash_profile", ".bash_logout", ".bash_aliases", ".profile", ".zshrc", ".zshenv", ".zprofile",
            ".zlogin", ".zlogout", ".kshrc", ".mkshrc", ".xinitrc", ".xsession", "PKGBUILD", "APKBUILD"}},
    {"python", {"SConstruct", "SConscript"}},
    {"gitignore", {".gitignore", ".dockerignore"}},
    {"ini", {".editorconfig", ".gitconfig", ".gitmodules"}},
  });
  if (const auto it = names.constFind(name); it != names.constEnd())
    return *it;
  // "Dockerfile.dev", "Containerfile.build".
  for (const char *prefix : {"Dockerfile.", "Containerfile."}) {
    if (name.startsWith(QLatin1String(prefix)))
      return QStringLiteral("dockerfile");
  }
  return QString();
}

// The program a "#!" line runs: its first word, or for "env" the first word
// after env's options and variable settings ("-S" splits the rest, as env
// does).
QString shebangProgram(const QString &line)
{
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  const QStringList words = line.mid(2).split(blanks, Qt::SkipEmptyParts);
  if (words.isEmpty())
    return QString();
  if (baseName(words.first()) != QLatin1String("env"))
    return words.first();
  for (qsizetype i = 1; i < words.size(); ++i) {
    const QString &word = words.at(i);
    if (word == QLatin1String("-S") || word == QLatin1String("--split-string") || word == QLatin1String("--"))
      continue;
    if (word.startsWith(QLatin1String("-S")))
      return word.mid(2);
    if (word.startsWith(QLatin1String("--split-string=")))
      return word.section(QLatin1Char('='), 1);
    if (word.startsWith(QLatin1Char('-'))) {
      // The options that take a value of their own.
      if (word == QLatin1String("-u") || word == QLatin1String("-C") || word == QLatin1String("--unset")
          || word == QLatin1String("--chdir"))
        ++i;
      continue;
    }
    if (word.contains(QLatin1Char('=')))
      continue; // NAME=value
    return word;
  }
  return QString();
}

// A mode name of an Emacs or vim mode line ("python", "shell-script", "cpp").
QString modeIdForModeName(QString name)
{
  name = name.trimmed().toLower();
  if (name.endsWith(QLatin1String("-mode")))
    name.chop(5);
  static const QHash<QString, QString> aliases = lookup({
    {"sh", {"bash", "zsh", "ksh", "shell", "shell-script"}},
    {"c_cpp", {"c", "c++", "cpp", "cc"}},
    {"javascript", {"js", "js2", "node"}},
    {"typescript", {"ts"}},
    {"python", {"py", "python3"}},
    {"ruby", {"rb"}},
    {"perl", {"cperl", "pl"}},
    {"makefile", {"make", "makefile-gmake", "makefile-bsdmake", "makefile-automake"}},
    {"golang", {"go"}},
    {"markdown", {"md", "gfm"}},
    {"yaml", {"yml"}},
    {"xml", {"nxml"}},
    {"lisp", {"emacs-lisp", "elisp", "common-lisp"}},
    {"csharp", {"cs"}},
    {"objectivec", {"objc"}},
    {"dockerfile", {"docker"}},
    {"ini", {"conf", "conf-unix", "dosini"}},
  });
  if (const auto it = aliases.constFind(name); it != aliases.constEnd())
    return *it;
  return LanguageTable::FindName(name) ? name : QString();
}

// "-*- mode: python -*-", "-*- coding: utf-8; mode: ruby -*-", "-*- perl -*-".
QString emacsModeLine(const QString &line)
{
  const QLatin1String marker("-*-");
  const qsizetype open = line.indexOf(marker);
  const qsizetype close = open < 0 ? -1 : line.indexOf(marker, open + 3);
  if (close < 0)
    return QString();
  const QString inner = line.mid(open + 3, close - open - 3);
  if (!inner.contains(QLatin1Char(':')))
    return modeIdForModeName(inner);
  for (const QString &setting : inner.split(QLatin1Char(';'))) {
    if (setting.section(QLatin1Char(':'), 0, 0).trimmed().compare(QLatin1String("mode"), Qt::CaseInsensitive) == 0)
      return modeIdForModeName(setting.section(QLatin1Char(':'), 1));
  }
  return QString();
}

// "vim: set ft=perl :", "# vi: filetype=sh", "vim600: syntax=python".
QString vimModeLine(const QString &line)
{
  static const QRegularExpression modeLine(QStringLiteral("(?:^|\\s)(?:vim?|ex)(?:[<=>]?\\d+)?:\\s*(.*)$"));
  static const QRegularExpression separators(QStringLiteral("[\\s:]+"));
  const QRegularExpressionMatch match = modeLine.match(line);
  if (!match.hasMatch())
    return QString();
  for (const QString &option : match.captured(1).split(separators, Qt::SkipEmptyParts)) {
    const QString key = option.section(QLatin1Char('='), 0, 0);
    if (key == QLatin1String("ft") || key == QLatin1String("filetype") || key == QLatin1String("syntax")
        || key == QLatin1String("syn"))
      return modeIdForModeName(option.section(QLatin1Char('='), 1));
  }
  return QString();
}

QString modeIdForFirstLine(const QString &line)
{
  if (line.startsWith(QLatin1String("#!"))) {
    const QString found = modeIdForInterpreter(shebangProgram(line));
    if (!found.isEmpty())
      return found;
  }
  const QString start = line.trimmed();
  if (start.startsWith(QLatin1String("<?php"), Qt::CaseInsensitive))
    return QStringLiteral("php");
  if (start.startsWith(QLatin1String("<?xml")))
    return QStringLiteral("xml");
  if (start.startsWith(QLatin1String("<!DOCTYPE html"), Qt::CaseInsensitive)
      || start.startsWith(QLatin1String("<html"), Qt::CaseInsensitive))
    return QStringLiteral("html");
  const QString emacs = emacsModeLine(line);
  return emacs.isEmpty() ? vimModeLine(line) : emacs;
}

} // namespace

QString modeIdForInterpreter(const QString &program)
{
  static const QHash<QString, QString> interpreters = lookup({
    {"sh", {"sh", "bash", "dash", "ash", "zsh", "ksh", "mksh", "busybox"}},
    {"python", {"python", "pypy"}},
    {"perl", {"perl"}},
    {"perl6", {"perl6", "raku", "rakudo"}},
    {"ruby", {"ruby", "jruby"}},
    {"javascript", {"node", "nodejs"}},
    {"php", {"php", "php-cgi"}},
    {"lua", {"lua", "luajit"}},
    {"tcl", {"tclsh", "wish", "expect"}},
    {"makefile", {"make"}},
    {"groovy", {"groovy"}},
    {"r", {"Rscript"}},
  });
  const QString name = baseName(program);
  if (const auto it = interpreters.constFind(name); it != interpreters.constEnd())
    return *it;
  // "python3.11", "perl5.36", "lua5.4", "tclsh8.6", "php8.2".
  static const QRegularExpression versioned(QStringLiteral("^([A-Za-z-]+?)[-.]?\\d+(?:\\.\\d+)*$"));
  const QRegularExpressionMatch match = versioned.match(name);
  return match.hasMatch() ? interpreters.value(match.captured(1)) : QString();
}

QString modeIdFor(const QString &fileName, const QString &firstLine, const QString &lastLine)
{
  const QString name = baseName(fileName);
  if (name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
    return QString();
  const QString byName = modeIdForName(name);
  if (!byName.isEmpty())
    return byName;
  const QString byFirstLine = modeIdForFirstLine(withoutByteOrderMark(firstLine));
  if (!byFirstLine.isEmpty() || lastLine.isEmpty())
    return byFirstLine;
  return vimModeLine(lastLine);
}

QString modeIdForText(const QString &fileName, const QString &text)
{
  qsizetype firstEnd = text.indexOf(QLatin1Char('\n'));
  if (firstEnd < 0)
    firstEnd = text.size();
  QString first = text.left(firstEnd);
  if (first.endsWith(QLatin1Char('\r')))
    first.chop(1);
  // The last line with something on it, when there is more than one line.
  QString last;
  qsizetype end = text.size();
  while (end > firstEnd && text.at(end - 1).isSpace())
    --end;
  if (end > firstEnd) {
    const qsizetype lastStart = text.lastIndexOf(QLatin1Char('\n'), end - 1) + 1;
    last = text.mid(lastStart, end - lastStart);
  }
  return modeIdFor(fileName, first, last);
}

} // namespace ContentLanguage
