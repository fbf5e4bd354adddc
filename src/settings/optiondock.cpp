/*
 * Fills a property grid from the stored settings and turns each edit into a profile write or a
 * language switch. The OptionId given to a row when it is built is what ties it to its setting:
 * OnPropertyChanged goes by that id and passes all but Language to OptionValues::writeFor, which
 * gives the key and the value to store. The hooks and the notifier are set after construction, and
 * until isActive is there and returns true, an edit is neither stored nor announced.
 */
#include "optiondock.h"

#include "core/appsettings.h"
#include "core/languagetable.h"
#include "core/optionvalues.h"
#include "ui/propertygrid.h"

#include <QFontDatabase>

namespace {

// These texts serve as lookup keys too: OnPropertyChanged hands the chosen one to
// LanguageTable::ModeId, so the list has to come from that same table.
QStringList languageNames()
{
  QStringList names;
  for (const LanguageEntry &e : LanguageTable::entries())
    names << e.name;
  return names;
}

// The list is built on the first call and shared by the Yes/No rows. Its texts must agree with
// what OptionValues::yesNoText returns, since that supplies the value each row starts with.
const QStringList &yesNo()
{
  static const QStringList options = {QStringLiteral("Yes"), QStringLiteral("No")};
  return options;
}

} // namespace

COptionDock::COptionDock(QWidget *parent)
  : QDockWidget(QStringLiteral("Options"), parent)
{
  setObjectName(QStringLiteral("OptionDock"));
  m_grid = new CPropertyGrid(this);
  m_grid->setObjectName(QStringLiteral("OptionGrid"));
  m_grid->setFont(QFont(QStringLiteral("Arial"), 10));
  setWidget(m_grid);

  buildTextEditorGroup();
  buildServerGroup();

  // Connected after the rows are built, so that no signal sent while the grid is being filled can
  // reach OnPropertyChanged and write settings back.
  connect(m_grid, &CPropertyGrid::propertyChanged, this, &COptionDock::OnPropertyChanged);
}

COptionDock::~COptionDock() = default;

void COptionDock::buildTextEditorGroup()
{
  AppSettings s;
  QTreeWidgetItem *g = m_grid->addGroup(QStringLiteral("Text Editor"));

  // JavaScript is a fixed starting text, not a stored setting; it stands until ShowLanguage
  // replaces it. The row is kept in m_language so that ShowLanguage can reach it without a search.
  m_language = m_grid->addListProperty(g, QStringLiteral("Language"), QStringLiteral("JavaScript"),
                                       QStringLiteral("Select one of the languages"), OptionId::Language,
                                       languageNames());
  m_grid->addListProperty(g, QStringLiteral("Theme"), s.theme(), QStringLiteral("Select one of the themes"),
                          OptionId::Theme, OptionValues::themeNames());
  // The choices are the font families Qt finds on this machine, so a stored name may be absent
  // from the list.
  m_grid->addListProperty(g, QStringLiteral("Font Name"), s.fontName(), QStringLiteral("Specifies the font name"),
                          OptionId::FontName, QFontDatabase::families());
  m_grid->addListProperty(g, QStringLiteral("Font Size"), QString::number(s.fontSize()),
                          QStringLiteral("Specifies the font size"), OptionId::FontSize,
                          OptionValues::fontSizeTexts());

  // Adds one Yes/No row to this group. The name and description are read as Latin-1, so UTF-8 text
  // beyond ASCII would come out garbled.
  auto flag = [&](const char *name, int stored, const char *description, int id) {
    m_grid->addListProperty(g, QString::fromLatin1(name), OptionValues::yesNoText(stored),
                            QString::fromLatin1(description), id, yesNo());
  };
  flag("Show Line Numbers", s.showLineNumbers(), "Show/hide line numbers on the gutter", OptionId::ShowLineNumbers);
  flag("Relative Line Numbers", s.hasRelativeLineNumbers(), "Show relative line numbers on the gutter",
       OptionId::RelativeLineNumbers);
  flag("Show Gutter", s.showGutter(), "Show/hide the gutter", OptionId::ShowGutter);
  flag("Show Print Margin", s.showPrintMargin(), "Show/hide the print margin", OptionId::ShowPrintMargin);
  flag("Highlight Active Line", s.highlightActiveLine(), "Enable this feature to highlight the current line",
       OptionId::HighlightActiveLine);
  flag("Highlight Selected Word", s.highlightSelectedWord(),
       "Enable this feature to highlight the current selection", OptionId::HighlightSelectedWord);
  flag("Enable Behaviours", s.enableBehaviours(),
       "Allows Zarnik automatically pairs special characters, like quotation marks, parenthesis, or brackets ",
       OptionId::EnableBehaviours);
  flag("Enable Auto Completion", s.enableAutoCompletion(), "Allows Zarnik predicts the rest of a word you are typing",
       OptionId::EnableAutoCompletion);
  flag("Enable Emmet", s.enableEmmet(),
       "Allows Zarnik to generate a block of code according to your keyword dynamically", OptionId::EnableEmmet);
}

void COptionDock::buildServerGroup()
{
  AppSettings s;
  QTreeWidgetItem *g = m_grid->addGroup(QStringLiteral("Server"));

  m_grid->addPathProperty(g, QStringLiteral("CGI Interpreter"), s.cgiBinPath(),
                          QStringLiteral("Select the Common Gateway Interpreter(Ex: For PHP this is the php-cgi.exe)"),
                          OptionId::CgiInterpreter, false);
  // Four digits allow ports up to 9999. Test on Browser accepts only a port whose text is exactly
  // four characters long, so 1000 to 9999 suits both.
  m_grid->addDigitsProperty(g, QStringLiteral("Listening Port"), QString::number(s.listeningPort()),
                            QStringLiteral("Enter the listening port number"), OptionId::ListeningPort, PortDigits);
  m_grid->addTextProperty(g, QStringLiteral("CGI Pattern"), s.cgiPattern(),
                          QStringLiteral("Use the pattern to specify the files to be treated as CGI files"),
                          OptionId::CgiPattern);
  m_grid->addTextProperty(g, QStringLiteral("Index Files"), s.indexFiles(),
                          QStringLiteral("Specify the files to be treated as the default files"), OptionId::IndexFiles);
  m_grid->addPathProperty(g, QStringLiteral("Root Directory"), s.rootDirectory(),
                          QStringLiteral("Select a directory to become the root directory to serve the documents"),
                          OptionId::RootDirectory, true);
  m_grid->addListProperty(g, QStringLiteral("Live Preview"), OptionValues::yesNoText(s.livePreview()),
                          QStringLiteral("Reload the preview window when a document under the root directory is saved"),
                          OptionId::LivePreview, yesNo());
  // The final 2 is the number of digits, which limits the row to 99 workers.
  m_grid->addDigitsProperty(g, QStringLiteral("PHP Workers"), QString::number(s.phpWorkers()),
                            QStringLiteral("Persistent PHP processes that serve PHP pages when the CGI interpreter is "
                                           "php-cgi (0: a new php-cgi for every request)"),
                            OptionId::PhpWorkers, 2);
}

// Rereads the interpreter row alone, because a server start may have stored an interpreter it
// found on this machine. The other rows keep what they show.
void COptionDock::refreshServerValues()
{
  if (CGridProperty *interpreter = m_grid->findProperty(OptionId::CgiInterpreter))
    m_grid->setValue(interpreter, AppSettings().cgiBinPath());
}

// Replaces both hooks together. Passing an empty set stops edits from being stored, because
// OnPropertyChanged returns early without isActive.
void COptionDock::setActiveEditorHooks(ActiveEditorHooks hooks)
{
  m_activeEditor = std::move(hooks);
}

void COptionDock::setOptionsChangedNotifier(std::function<void()> notifier)
{
  m_notifyOptionsChanged = std::move(notifier);
}

void COptionDock::ShowLanguage(const QString &name)
{
  m_grid->setValue(m_language, name);
}

// The mode id goes unused because the row lists display names.
void COptionDock::onLanguageSettled(const QString &, const QString &languageName)
{
  ShowLanguage(languageName);
}

void COptionDock::OnPropertyChanged(CGridProperty *property)
{
  if (!property)
    return;
  // The first test matters: calling an empty std::function throws.
  if (!m_activeEditor.isActive || !m_activeEditor.isActive())
    return; // the grid keeps showing the choice, but nothing is stored or applied

  const QString text = property->value();
  if (property->data() == OptionId::Language) {
    // Only the active document changes language; nothing is stored.
    if (m_activeEditor.setLanguage)
      m_activeEditor.setLanguage(text, QStringLiteral("ace/mode/") + LanguageTable::ModeId(text));
  } else if (const std::optional<OptionWrite> w = OptionValues::writeFor(property->data(), text)) {
    // The key decides whether the text is stored as a number or as a string. When writeFor gives
    // no result, nothing is written, yet the notifier below still runs.
    if (w->isInt)
      AppSettings::writeProfileInt(w->key, w->intValue);
    else
      AppSettings::writeProfileString(w->key, w->text);
  }

  // Comes after the write, so that editors rereading their settings find the new value. It runs
  // after a language switch too.
  if (m_notifyOptionsChanged)
    m_notifyOptionsChanged();
}
