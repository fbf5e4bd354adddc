/*
 * Builds the language table with lookups in both directions, and turns the Open dialog's filter
 * from one packed text into Qt name filters. entries() derives each mode id from its name and
 * sorts by name; ModeId needs that order for its binary search, while FindName uses a hash filled
 * from the same entries. For the dialog, OpenFilterText packs the fixed list, ParseFilterText
 * splits it into pairs and NameFilters rewrites them for Qt. The shared results are function-local
 * statics, built on first use and constant afterwards, so returned references stay valid while the
 * program runs.
 */
#include "languagetable.h"

#include <QHash>

#include <algorithm>
#include <iterator>

namespace {

// Display names of the languages; the mode id follows from the name (lower
// case, blanks as '_') except for the names in kModeIdExceptions.
constexpr const char *kNames[] = {
  "ABAP", "ABC", "ADA", "ASL", "ActionScript", "Apache Conf", "Apex", "AsciiDoc",
  "Assembly x86", "AutoHotkey / AutoIt", "BatchFile", "Bro", "C and C++", "C#", "C9Search",
  "CSS", "Cirru", "Clojure", "Cobol", "CoffeeScript", "ColdFusion", "Csound", "Csound Document",
  "Csound Score", "Curly", "D", "Dart", "Diff", "Django", "Dockerfile", "Dot", "Drools", "EJS",
  "Edifact", "Eiffel", "Elixir", "Elm", "Erlang", "FSL", "FSharp", "Forth", "Fortran",
  "FreeMarker", "Gcode", "Gherkin", "Gitignore", "Glsl", "Go", "Gobstones", "GraphQLSchema",
  "Groovy", "HAML", "HTML", "HTML (Elixir)", "HTML (Ruby)", "Handlebars", "Haskell",
  "Haskell Cabal", "Hjson", "INI", "Io", "JSON", "JSONiq", "JSP", "JSSM", "JSX", "Jack", "Jade",
  "Java", "JavaScript", "Julia", "Kotlin", "LESS", "LSL", "LaTeX", "Liquid", "Lisp",
  "LiveScript", "LogiQL", "Lua", "LuaPage", "Lucene", "MATLAB", "MEL", "MIXAL", "MUSHCode",
  "Makefile", "Markdown", "Mask", "Maze", "MySQL", "NSIS", "Nix", "OCaml", "Objective-C", "PHP",
  "PHP (Blade Template)", "Pascal", "Perl", "Perl 6", "Pig", "Powershell", "Praat", "Prolog",
  "Properties", "Protobuf", "Puppet", "Python", "R", "RDoc", "RHTML", "RST", "Razor", "Red",
  "Ruby", "Rust", "SASS", "SCAD", "SCSS", "SH", "SJS", "SQL", "SQLServer", "SVG", "Scala",
  "Scheme", "Slim", "Smarty", "Soy Template", "Space", "Stylus", "Swift", "TSX", "Tcl",
  "Terraform", "Tex", "Text", "Textile", "Toml", "Twig", "Typescript", "VBScript", "VHDL",
  "Vala", "Velocity", "Verilog", "Visualforce", "Wollok", "XML", "XQuery", "YAML", "haXe",
  "pgSQL", "snippets",
};

// Names whose mode id the page knows under another spelling.
constexpr struct
{
  // Has to equal the name in kNames exactly, case included; otherwise the row has no effect and
  // the id is derived by the general rule.
  const char *name;
  const char *modeId;
} kModeIdExceptions[] = {
  {"AutoHotkey / AutoIt", "autohotkey"},
  {"C and C++", "c_cpp"},
  {"C#", "csharp"},
  {"CoffeeScript", "coffee"},
  {"Csound", "csound_orchestra"},
  {"FreeMarker", "ftl"},
  {"Go", "golang"},
  {"HTML (Elixir)", "html_elixir"},
  {"HTML (Ruby)", "html_ruby"},
  {"Objective-C", "objectivec"},
  {"PHP (Blade Template)", "php_laravel_blade"},
  {"Perl 6", "perl6"},
};

// The Open dialog's entries after "All Files", in the dialog's own order. The
// patterns are kept byte for byte, Terraform's stray blanks included, because
// the filter text is fixed.
constexpr struct
{
  // Goes into the filter text as it stands; nothing here compares it with kNames, so a renamed
  // language has to be changed in both lists.
  const char *name;
  // Separated by ';'. A '|' must not occur here, since ParseFilterText would take it as the end of
  // the field.
  const char *patterns;
} kOpenFilter[] = {
  {"ABAP", "*.abap"},
  {"ABC", "*.abc"},
  {"ActionScript", "*.as"},
  {"ADA", "*.ada;*.adb"},
  {"Apache Conf", "*.^htaccess;*.^htgroups;*.^htpasswd;*.^conf;*.htaccess;*.htgroups;*.htpasswd"},
  {"AsciiDoc", "*.asciidoc;*.adoc"},
  {"ASL", "*.dsl;*.asl"},
  {"Assembly x86", "*.asm;*.a"},
  {"AutoHotkey / AutoIt", "*.ahk"},
  {"Apex", "*.apex;*.cls;*.trigger;*.tgr"},
  {"BatchFile", "*.bat;*.cmd"},
  {"Bro", "*.bro"},
  {"C and C++", "*.cpp;*.c;*.cc;*.cxx;*.h;*.hh;*.hpp;*.ino"},
  {"C9Search", "*.c9search_results"},
  {"Cirru", "*.cirru;*.cr"},
  {"Clojure", "*.clj;*.cljs"},
  {"Cobol", "*.CBL;*.COB"},
  {"CoffeeScript", "*.coffee;*.cf;*.cson;*.^Cakefile"},
  {"ColdFusion", "*.cfm"},
  {"C#", "*.cs"},
  {"Csound Document", "*.csd"},
  {"Csound", "*.orc"},
  {"Csound Score", "*.sco"},
  {"CSS", "*.css"},
  {"Curly", "*.curly"},
  {"D", "*.d;*.di"},
  {"Dart", "*.dart"},
  {"Diff", "*.diff;*.patch"},
  {"Dockerfile", "*.^Dockerfile"},
  {"Dot", "*.dot"},
  {"Drools", "*.drl"},
  {"Edifact", "*.edi"},
  {"Eiffel", "*.e;*.ge"},
  {"EJS", "*.ejs"},
  {"Elixir", "*.ex;*.exs"},
  {"Elm", "*.elm"},
  {"Erlang", "*.erl;*.hrl"},
  {"Forth", "*.frt;*.fs;*.ldr;*.fth;*.4th"},
  {"Fortran", "*.f;*.f90"},
  {"FSharp", "*.fsi;*.fs;*.ml;*.mli;*.fsx;*.fsscript"},
  {"FSL", "*.fsl"},
  {"FreeMarker", "*.ftl"},
  {"Gcode", "*.gcode"},
  {"Gherkin", "*.feature"},
  {"Gitignore", "*.^.gitignore"},
  {"Glsl", "*.glsl;*.frag;*.vert"},
  {"Gobstones", "*.gbs"},
  {"Go", "*.go"},
  {"GraphQLSchema", "*.gql"},
  {"Groovy", "*.groovy"},
  {"HAML", "*.haml"},
  {"Handlebars", "*.hbs;*.handlebars;*.tpl;*.mustache"},
  {"Haskell", "*.hs"},
  {"Haskell Cabal", "*.cabal"},
  {"haXe", "*.hx"},
  {"Hjson", "*.hjson"},
  {"HTML", "*.html;*.htm;*.xhtml;*.vue;*.we;*.wpy"},
  {"HTML (Elixir)", "*.eex;*.html.eex"},
  {"HTML (Ruby)", "*.erb;*.rhtml;*.html.erb"},
  {"INI", "*.ini;*.conf;*.cfg;*.prefs"},
  {"Io", "*.io"},
  {"Jack", "*.jack"},
  {"Jade", "*.jade;*.pug"},
  {"Java", "*.java"},
  {"JavaScript", "*.js;*.jsm;*.jsx"},
  {"JSON", "*.json"},
  {"JSONiq", "*.jq"},
  {"JSP", "*.jsp"},
  {"JSSM", "*.jssm;*.jssm_state"},
  {"JSX", "*.jsx"},
  {"Julia", "*.jl"},
  {"Kotlin", "*.kt;*.kts"},
  {"LaTeX", "*.tex;*.latex;*.ltx;*.bib"},
  {"LESS", "*.less"},
  {"Liquid", "*.liquid"},
  {"Lisp", "*.lisp"},
  {"LiveScript", "*.ls"},
  {"LogiQL", "*.logic;*.lql"},
  {"LSL", "*.lsl"},
  {"Lua", "*.lua"},
  {"LuaPage", "*.lp"},
  {"Lucene", "*.lucene"},
  {"Makefile", "*.^Makefile;*.^GNUmakefile;*.^makefile;*.^OCamlMakefile;*.make"},
  {"Markdown", "*.md;*.markdown"},
  {"Mask", "*.mask"},
  {"MATLAB", "*.matlab"},
  {"Maze", "*.mz"},
  {"MEL", "*.mel"},
  {"MIXAL", "*.mixal"},
  {"MUSHCode", "*.mc;*.mush"},
  {"MySQL", "*.mysql"},
  {"Nix", "*.nix"},
  {"NSIS", "*.nsi;*.nsh"},
  {"Objective-C", "*.m;*.mm"},
  {"OCaml", "*.ml;*.mli"},
  {"Pascal", "*.pas;*.p"},
  {"Perl", "*.pl;*.pm"},
  {"Perl 6", "*.p6;*.pl6;*.pm6"},
  {"pgSQL", "*.pgsql"},
  {"PHP (Blade Template)", "*.blade.php"},
  {"PHP", "*.php;*.inc;*.phtml;*.shtml;*.php3;*.php4;*.php5;*.phps;*.phpt;*.aw;*.ctp;*.module"},
  {"Puppet", "*.epp;*.pp"},
  {"Pig", "*.pig"},
  {"Powershell", "*.ps1"},
  {"Praat", "*.praat;*.praatscript;*.psc;*.proc"},
  {"Prolog", "*.plg;*.prolog"},
  {"Properties", "*.properties"},
  {"Protobuf", "*.proto"},
  {"Python", "*.py"},
  {"R", "*.r"},
  {"Razor", "*.cshtml;*.asp"},
  {"RDoc", "*.Rd"},
  {"Red", "*.red;*.reds"},
  {"RHTML", "*.Rhtml"},
  {"RST", "*.rst"},
  {"Ruby", "*.rb;*.ru;*.gemspec;*.rake;*.^Guardfile;*.^Rakefile;*.^Gemfile"},
  {"Rust", "*.rs"},
  {"SASS", "*.sass"},
  {"SCAD", "*.scad"},
  {"Scala", "*.scala"},
  {"Scheme", "*.scm;*.sm;*.rkt;*.oak;*.scheme"},
  {"SCSS", "*.scss"},
  {"SH", "*.sh;*.bash;*.^.bashrc"},
  {"SJS", "*.sjs"},
  {"Slim", "*.slim;*.skim"},
  {"Smarty", "*.smarty;*.tpl"},
  {"snippets", "*.snippets"},
  {"Soy Template", "*.soy"},
  {"Space", "*.space"},
  {"SQL", "*.sql"},
  {"SQLServer", "*.sqlserver"},
  {"Stylus", "*.styl;*.stylus"},
  {"SVG", "*.svg"},
  {"Swift", "*.swift"},
  {"Tcl", "*.tcl"},
  {"Terraform", "*.tf ;*.tfvars ;*. terragrunt"},
  {"Tex", "*.tex"},
  {"Text", "*.txt"},
  {"Textile", "*.textile"},
  {"Toml", "*.toml"},
  {"TSX", "*.tsx"},
  {"Twig", "*.latte;*.twig;*.swig"},
  {"Typescript", "*.ts;*.typescript;*.str"},
  {"Vala", "*.vala"},
  {"VBScript", "*.vbs;*.vb"},
  {"Velocity", "*.vm"},
  {"Verilog", "*.v;*.vh;*.sv;*.svh"},
  {"VHDL", "*.vhd;*.vhdl"},
  {"Visualforce", "*.vfp;*.component;*.page"},
  {"Wollok", "*.wlk;*.wpgm;*.wtest"},
  {"XML", "*.xml;*.rdf;*.rss;*.wsdl;*.xslt;*.atom;*.mathml;*.mml;*.xul;*.xbl;*.xaml"},
  {"XQuery", "*.xq"},
  {"YAML", "*.yaml;*.yml"},
};

// The exceptions are tried before the rule: "C#" leaves early as "csharp", while "Apache Conf"
// matches none of them and becomes "apache_conf".
QString modeIdFor(const QString &name)
{
  for (const auto &e : kModeIdExceptions)
    if (name == QLatin1String(e.name))
      return QString::fromLatin1(e.modeId);
  QString id = name.toLower();
  id.replace(QLatin1Char(' '), QLatin1Char('_'));
  return id;
}

// The reverse index behind FindName. Mode ids have to be unique for it: if two names shared one,
// the later in table order would replace the earlier. The first call also builds entries() if that
// has not happened yet.
const QHash<QString, QString> &nameByModeId()
{
  static const QHash<QString, QString> byId = [] {
    QHash<QString, QString> h;
    for (const LanguageEntry &e : LanguageTable::entries())
      h.insert(e.modeId, e.name);
    return h;
  }();
  return byId;
}

} // namespace

const QVector<LanguageEntry> &LanguageTable::entries()
{
  static const QVector<LanguageEntry> table = [] {
    QVector<LanguageEntry> t;
    t.reserve(int(std::size(kNames)));
    // A new name may stand anywhere in kNames, because the sort after this loop establishes the
    // order that ModeId relies on.
    for (const char *name : kNames) {
      const QString n = QString::fromLatin1(name);
      t.append({n, modeIdFor(n)});
    }
    // QString's operator< compares UTF-16 code units, which is the table order.
    std::sort(t.begin(), t.end(),
              [](const LanguageEntry &a, const LanguageEntry &b) { return a.name < b.name; });
    return t;
  }();
  return table;
}

QString LanguageTable::ModeId(const QString &displayName)
{
  const QVector<LanguageEntry> &t = entries();
  // The comparison has to agree with the one used for sorting, or the binary search may miss
  // entries that exist.
  const auto it = std::lower_bound(
    t.begin(), t.end(), displayName,
    [](const LanguageEntry &e, const QString &n) { return e.name < n; });
  // lower_bound gives the first name that is not less than the one asked for, which may be a
  // different one: "Jav" lands on "Java". Only the equality test tells a hit from such a
  // neighbour, and a name after the last entry gives end().
  return (it != t.end() && it->name == displayName) ? it->modeId : QString();
}

std::optional<QString> LanguageTable::FindName(const QString &modeId)
{
  const auto &byId = nameByModeId();
  const auto it = byId.constFind(modeId);
  if (it == byId.constEnd())
    return std::nullopt;
  return *it;
}

const QString &LanguageTable::OpenFilterText()
{
  static const QString text = [] {
    QString s = QStringLiteral("All Files (*.*)|*.*|");
    for (const auto &f : kOpenFilter) {
      const QLatin1String name(f.name);
      const QLatin1String patterns(f.patterns);
      // The patterns appear twice, once for display and once as the field the dialog uses: "ABAP
      // (*.abap) | *.abap|". The blanks around the middle bar belong to the fixed text, and
      // ParseFilterText trims them away.
      s += name + QLatin1String(" (") + patterns + QLatin1String(") | ") + patterns
           + QLatin1Char('|');
    }
    // The last entry already ended with a bar, so this one makes the closing "||", which
    // ParseFilterText sees as an empty display text.
    s += QLatin1Char('|');
    return s;
  }();
  return text;
}

QVector<FileTypeFilter> LanguageTable::ParseFilterText(const QString &filter)
{
  QVector<FileTypeFilter> result;
  const QStringList fields = filter.split(QLatin1Char('|'));
  // Fields are taken in pairs, and the bound leaves out a display text that has no partner. "A
  // (*.a)|*.a||" splits into "A (*.a)", "*.a" and two empty fields: the first pair becomes an
  // entry and the second ends the loop.
  for (int i = 0; i + 1 < fields.size(); i += 2) {
    const QString display = fields.at(i).trimmed();
    if (display.isEmpty())
      break;
    const QString patterns = fields.at(i + 1).trimmed();
    QString name = display;
    // The suffix is rebuilt from the patterns rather than found by its parenthesis, because a name
    // can have parentheses of its own: "HTML (Ruby) (*.erb;*.rhtml;*.html.erb)" loses only the
    // last group and stays "HTML (Ruby)".
    const QString shown = QLatin1String(" (") + patterns + QLatin1Char(')');
    if (display.endsWith(shown))
      name.chop(shown.size());
    result.append({name, patterns});
  }
  return result;
}

// Gives one string for each parsed entry, in the same order, so an index into this list also fits
// the list from ParseFilterText. An entry without usable patterns is kept as "Name ()" and does
// not shift the ones after it.
QStringList LanguageTable::NameFilters(const QString &filter)
{
  QStringList result;
  for (const FileTypeFilter &f : ParseFilterText(filter)) {
    QStringList patterns;
    for (const QString &p : f.patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      // Trimming matters for Terraform, whose "*.tf ;*.tfvars ;*. terragrunt" becomes "*.tf",
      // "*.tfvars" and "*. terragrunt"; only the inner blank of the last one remains. A part made
      // of blanks alone gets past SkipEmptyParts and is dropped by the next test.
      const QString pattern = p.trimmed();
      if (pattern.isEmpty())
        continue;
      patterns.append(pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
    }
    result.append(f.name + QLatin1String(" (") + patterns.join(QLatin1Char(' '))
                  + QLatin1Char(')'));
  }
  return result;
}

// Converted once and then shared, so opening the dialog again does not parse the whole filter text
// anew.
const QStringList &LanguageTable::OpenNameFilters()
{
  static const QStringList filters = NameFilters(OpenFilterText());
  return filters;
}
