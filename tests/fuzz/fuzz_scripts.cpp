// The script templates that carry a text between single quotes, evaluated
// by node: whatever the text (quotes, backslashes, line ends, U+2028, NUL,
// half surrogate pairs), the quoted text the script hands on is the
// original. Covers QuoteForScript, QuoteScriptPath, appendText,
// insertAtCursor, insertTextOnLines (both kinds) and browserNavigateScript.
//
// One node process evaluates every script in one context with stand-ins for
// the editor and the preview window, which record the texts they are given.
// Texts cross the pipe as hexadecimal UTF-16 units, so nothing is decoded
// on the way.
#include "fuzzinput.h"

#include "core/editorscripts.h"

#include <QStringDecoder>
#include <QStringList>

#include <csignal>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

const char kEvaluator[] = R"JS(
const vm = require('vm');
const readline = require('readline');
const unhex = (h) => { let s = ''; for (let i = 0; i + 4 <= h.length; i += 4) s += String.fromCharCode(parseInt(h.substr(i, 4), 16)); return s; };
const hex = (s) => { let h = ''; for (let i = 0; i < s.length; i++) h += s.charCodeAt(i).toString(16).padStart(4, '0'); return h; };
const got = [];
const session = {
  insert: (pos, text) => { got.push(String(text)); },
  getLength: () => 3,
  getLine: () => '',
  doc: { getAllLines: () => ['', '', ''] },
};
const context = vm.createContext({
  editor: { session, getCursorPosition: () => ({ row: 0, column: 0 }) },
  logWindow: { location: {}, closed: false },
  got,
});
readline.createInterface({ input: process.stdin }).on('line', (line) => {
  got.length = 0;
  context.logWindow.location = {};
  let reply;
  try {
    vm.runInContext(unhex(line), context);
    if (context.logWindow.location.href !== undefined) got.push(String(context.logWindow.location.href));
    reply = 'OK' + got.map((t) => ' ' + hex(t)).join('');
  } catch (e) {
    reply = 'ERR ' + hex(String(e));
  }
  process.stdout.write(reply + '\n');
});
)JS";

class Node
{
public:
  Node()
  {
    int toNode[2], fromNode[2];
    FUZZ_CHECK(::pipe2(toNode, O_CLOEXEC) == 0 && ::pipe2(fromNode, O_CLOEXEC) == 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toNode[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromNode[1], 1);
    posix_spawn_file_actions_addclose(&actions, toNode[1]);
    posix_spawn_file_actions_addclose(&actions, fromNode[0]);
    char *argv[] = {const_cast<char *>("node"), const_cast<char *>("-e"), const_cast<char *>(kEvaluator), nullptr};
    FUZZ_CHECK(posix_spawnp(&m_pid, "node", &actions, nullptr, argv, environ) == 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toNode[0]);
    ::close(fromNode[1]);
    m_in = toNode[1];
    m_out = fromNode[0];
    std::signal(SIGPIPE, SIG_IGN);
  }
  ~Node()
  {
    ::close(m_in);
    ::close(m_out);
    ::waitpid(m_pid, nullptr, 0);
  }

  // The texts the script gave the stand-ins, in order; std::nullopt when it
  // threw (a quoting fault: the text broke out of its quotes).
  std::optional<QStringList> run(const QString &script)
  {
    static const char digits[] = "0123456789abcdef";
    std::string line;
    line.reserve(size_t(script.size()) * 4 + 1);
    for (const QChar c : script) {
      const char16_t u = c.unicode();
      for (int shift = 12; shift >= 0; shift -= 4)
        line += digits[(u >> shift) & 0xf];
    }
    line += '\n';
    // The fuzzer's timer interrupts reads and writes (EINTR): they go on.
    for (size_t done = 0; done < line.size();) {
      const ssize_t n = ::write(m_in, line.data() + done, line.size() - done);
      FUZZ_CHECK(n > 0 || errno == EINTR);
      done += size_t(std::max<ssize_t>(n, 0));
    }
    std::string reply;
    for (;;) {
      const size_t end = m_buffer.find('\n');
      if (end != std::string::npos) {
        reply = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        break;
      }
      char chunk[65536];
      const ssize_t n = ::read(m_out, chunk, sizeof chunk);
      FUZZ_CHECK(n > 0 || (n < 0 && errno == EINTR)); // node lives as long as this process
      if (n > 0)
        m_buffer.append(chunk, size_t(n));
    }
    FUZZ_CHECK(reply.rfind("OK", 0) == 0 || reply.rfind("ERR ", 0) == 0);
    if (reply.rfind("ERR ", 0) == 0) {
      std::fprintf(stderr, "node: %s\n", qPrintable(units(QString::fromStdString(reply.substr(3))).value(0)));
      return std::nullopt;
    }
    return units(QString::fromStdString(reply.substr(2)));
  }

private:
  // " <hex> <hex>...": one text after each blank, empty ones included.
  static QStringList units(const QString &reply)
  {
    QStringList out;
    const QStringList pieces = reply.split(QLatin1Char(' '));
    for (qsizetype p = 1; p < pieces.size(); ++p) {
      QString text;
      for (qsizetype i = 0; i + 4 <= pieces.at(p).size(); i += 4)
        text += QChar(char16_t(pieces.at(p).mid(i, 4).toUShort(nullptr, 16)));
      out << text;
    }
    return out;
  }

  pid_t m_pid = 0;
  int m_in = -1;
  int m_out = -1;
  std::string m_buffer;
};

Node &node()
{
  static Node n;
  return n;
}

void expect(const QString &script, const QStringList &texts)
{
  const std::optional<QStringList> got = node().run(script);
  FUZZ_CHECK(got.has_value());
  FUZZ_CHECK(*got == texts);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  using namespace EditorScripts;
  FuzzInput in(data, size);
  const QString text = in.units(1024);
  const auto quoted = [](const QString &inner) -> QString { return QStringLiteral("got.push('") + inner + QStringLiteral("');"); };

  expect(quoted(QuoteForScript(text)), {text});
  expect(quoted(QuoteScriptPath(text)), {QString(text).replace(QLatin1Char('\\'), QLatin1Char('/'))});
  expect(appendText(text), {text});
  expect(insertAtCursor(text), {text});
  // The stand-in editor has three lines and its cursor on the first.
  expect(insertTextOnLines(QuoteForScript(text), false), {text, text, text});
  expect(insertTextOnLines(QuoteForScript(text), true), {text, text, text});
  // A file name is percent-encoded from UTF-8, which holds no half pair.
  if (text.isValidUtf16()) {
    const std::optional<QStringList> href = node().run(browserWindowScript() + browserNavigateScript(QStringLiteral("8080"), text));
    FUZZ_CHECK(href && href->size() == 1);
    const QString prefix = QStringLiteral("http://127.0.0.1:8080//");
    FUZZ_CHECK(href->first().startsWith(prefix));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom); // keeps a leading U+FEFF
    FUZZ_CHECK(utf8.decode(QByteArray::fromPercentEncoding(href->first().mid(prefix.size()).toLatin1())) == text);
  }
  return 0;
}
