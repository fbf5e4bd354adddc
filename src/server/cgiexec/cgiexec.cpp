// zarnik-cgi-exec: the preview server's CGI interpreter. CivetWeb runs it as
//   zarnik-cgi-exec <interpreter> <script>
// in place of the configured interpreter, because the library forks CGI
// children itself and offers no hook to run code in them. It
//   - closes every descriptor beyond 0, 1 and 2 (the editor's own leak
//     through CivetWeb's fork) and restores the default signal handling;
//   - makes a process group of its own, so that Stop and Quit end the script
//     and everything it started with one kill;
//   - runs the interpreter on the script with standard input and output
//     unchanged, and reads its standard error itself: CivetWeb reads a
//     script's standard error only when the script fails, so a script that
//     writes more than a pipe holds would block for ever. Up to MaxForwarded
//     bytes go to the editor's console through the local socket named by
//     ZARNIK_CGI_LOG, the rest is counted and dropped; writes never wait;
//   - runs php-cgi without its opcode cache, of no use to a process that
//     serves one request;
//   - reports the interpreter's exit status on that socket, unless the
//     server ended the script (SIGTERM to the group: Stop, or its client
//     has gone), which the server reports itself;
//   - removes HTTP_PROXY from the environment: it is the request's "Proxy"
//     header, which any page could set, and libraries would take it for
//     the proxy of the script's own outgoing requests.
// The interpreter dies with this process (parent-death signal); this process
// survives SIGTERM and lives as long as the interpreter does, so that the
// server finds the group through it until everything in it has ended. When
// the editor itself dies (killed, its display gone), the whole group goes
// with it: no endless script outlives the program.
//
// Records on the socket: one type byte, a 4-byte little-endian length, the
// payload. 'S' script path, 'E' standard-error bytes, 'D' count of bytes
// dropped (decimal text), 'X' "code N" or "signal N".

#include "core/childprocess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr size_t MaxForwarded = 64 * 1024;

int g_log = -1;
volatile sig_atomic_t g_ended = 0;

void onEnded(int)
{
  g_ended = 1;
}

void sendRecord(char type, const char *data, size_t size)
{
  if (g_log < 0)
    return;
  std::string record;
  record.reserve(size + 5);
  record.push_back(type);
  for (int shift = 0; shift < 32; shift += 8)
    record.push_back(static_cast<char>((size >> shift) & 0xff));
  record.append(data, size);
  // Waits at most a moment for the editor (SO_SNDTIMEO); then the log is given up.
  size_t done = 0;
  while (done < record.size()) {
    const ssize_t sent = ::send(g_log, record.data() + done, record.size() - done, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR)
      continue;
    if (sent <= 0)
      break;
    done += static_cast<size_t>(sent);
  }
  if (done != record.size()) {
    // A record cut short would garble the rest of the stream.
    ::close(g_log);
    g_log = -1;
  }
}

void sendRecord(char type, const std::string &text)
{
  sendRecord(type, text.data(), text.size());
}

int connectLog(const char *path)
{
  if (!path || !*path)
    return -1;
  sockaddr_un address{};
  if (std::strlen(path) >= sizeof address.sun_path)
    return -1;
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  // The response ends only when this process does: an editor too busy to
  // take the connection (its backlog full) costs the log, not the page.
  timeval connectTimeout{0, 300 * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &connectTimeout, sizeof connectTimeout);
  if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  timeval timeout{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  return fd;
}

void onServerGone(int)
{
  ::kill(0, SIGKILL);
}

} // namespace

int main(int argc, char **argv)
{
  ChildProcess::closeExtraDescriptors();
  ChildProcess::resetSignals();
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <interpreter> <script>\n", argv[0]);
    return 2;
  }
  ::setpgid(0, 0);
  // The editor's serving thread forked us; its end (the program died or the
  // server stopped) ends the group.
  const pid_t server = ::getppid();
  ::signal(SIGHUP, onServerGone);
  ::prctl(PR_SET_PDEATHSIG, SIGHUP);
  if (::getppid() != server)
    onServerGone(SIGHUP);

  // The markers are for this helper only; the script gets the rest.
  const char *logPath = std::getenv("ZARNIK_CGI_LOG");
  const std::string logPathCopy = logPath ? logPath : "";
  ::unsetenv("ZARNIK_CGI_LOG");
  ::unsetenv("ZARNIK_CGI_SERVER");
  ::unsetenv("HTTP_PROXY");

  int errPipe[2];
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    std::perror("zarnik-cgi-exec: pipe");
    return 1;
  }
  // Stop sends SIGTERM to the whole group. This process stays until the
  // interpreter has ended, so that the group can still be found and killed
  // when the script ignores it; civetweb ends it with SIGKILL. Caught from
  // before the fork: a stop may come at any moment.
  struct sigaction onTerm{};
  onTerm.sa_handler = onEnded;
  onTerm.sa_flags = SA_RESTART;
  sigemptyset(&onTerm.sa_mask);
  ::sigaction(SIGTERM, &onTerm, nullptr);
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("zarnik-cgi-exec: fork");
    return 1;
  }
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
      ::_exit(1);
    ::signal(SIGTERM, SIG_DFL);
    ::dup2(errPipe[1], STDERR_FILENO);
    // php-cgi lives for this one request: setting up its opcode cache
    // (and throwing it away) costs more than it saves.
    const char *name = std::strrchr(argv[1], '/');
    name = name ? name + 1 : argv[1];
    char noCacheFlag[] = "-d";
    char noCache[] = "opcache.enable=0";
    char *const phpArguments[] = {argv[1], noCacheFlag, noCache, argv[2], nullptr};
    char *const arguments[] = {argv[1], argv[2], nullptr};
    ::execv(argv[1], std::strncmp(name, "php-cgi", 7) == 0 ? phpArguments : arguments);
    const std::string message = std::string("zarnik-cgi-exec: cannot run ") + argv[1] + ": " + std::strerror(errno) + "\n";
    const ssize_t ignored = ::write(STDERR_FILENO, message.data(), message.size());
    (void)ignored;
    ::_exit(127);
  }
  ::close(errPipe[1]);
  // Standard output stays open here until the exit status has been
  // reported: CivetWeb ends this process as soon as the output ends.
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, STDIN_FILENO);
    ::close(null);
  }

  g_log = connectLog(logPathCopy.c_str());
  sendRecord('S', std::string(argv[2]));

  size_t forwarded = 0;
  size_t dropped = 0;
  char buffer[16384];
  const auto forward = [&](size_t got) {
    const size_t room = forwarded < MaxForwarded ? MaxForwarded - forwarded : 0;
    const size_t take = got < room ? got : room;
    if (take > 0 && g_log >= 0) {
      sendRecord('E', buffer, take);
      forwarded += take;
      dropped += got - take;
    } else {
      dropped += got;
    }
  };
  // Until the interpreter has ended; a child it left behind with the same
  // standard error does not keep the request waiting.
  int status = 0;
  bool ended = false;
  bool errorOpen = true;
  while (!ended) {
    if (errorOpen) {
      pollfd watch{errPipe[0], POLLIN, 0};
      if (::poll(&watch, 1, 50) > 0) {
        const ssize_t got = ::read(errPipe[0], buffer, sizeof buffer);
        if (got > 0)
          forward(static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
          errorOpen = false;
      }
    }
    const pid_t done = ::waitpid(child, &status, errorOpen ? WNOHANG : 0);
    if (done == child)
      ended = true;
    else if (done < 0 && errno != EINTR)
      break;
  }
  // What the interpreter wrote just before it ended.
  ::fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
  for (;;) {
    const ssize_t got = ::read(errPipe[0], buffer, sizeof buffer);
    if (got <= 0)
      break;
    forward(static_cast<size_t>(got));
  }
  ::close(errPipe[0]);
  if (dropped > 0)
    sendRecord('D', std::to_string(dropped));
  // A script the server ended is reported by the server.
  if (!g_ended) {
    if (WIFSIGNALED(status))
      sendRecord('X', "signal " + std::to_string(WTERMSIG(status)));
    else
      sendRecord('X', "code " + std::to_string(WEXITSTATUS(status)));
  }
  if (g_log >= 0)
    ::close(g_log);
  ::close(STDOUT_FILENO);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
