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
//   - reports the interpreter's exit status on that socket.
// The interpreter dies with this process (parent-death signal); this process
// ignores SIGTERM and lives as long as the interpreter does, so that the
// server finds the group through it until everything in it has ended.
//
// Records on the socket: one type byte, a 4-byte little-endian length, the
// payload. 'S' script path, 'E' standard-error bytes, 'D' count of bytes
// dropped (decimal text), 'X' "code N" or "signal N".

#include "core/childprocess.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr size_t MaxForwarded = 256 * 1024;

int g_log = -1;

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
  // Never wait for the editor: a full socket drops the record.
  const ssize_t sent = ::send(g_log, record.data(), record.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (sent != static_cast<ssize_t>(record.size())) {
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
  if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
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

  // The markers are for this helper only; the script gets the rest.
  const char *logPath = std::getenv("ZARNIK_CGI_LOG");
  const std::string logPathCopy = logPath ? logPath : "";
  ::unsetenv("ZARNIK_CGI_LOG");
  ::unsetenv("ZARNIK_CGI_SERVER");

  int errPipe[2];
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    std::perror("zarnik-cgi-exec: pipe");
    return 1;
  }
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
    ::dup2(errPipe[1], STDERR_FILENO);
    char *const arguments[] = {argv[1], argv[2], nullptr};
    ::execv(argv[1], arguments);
    const std::string message = std::string("zarnik-cgi-exec: cannot run ") + argv[1] + ": " + std::strerror(errno) + "\n";
    const ssize_t ignored = ::write(STDERR_FILENO, message.data(), message.size());
    (void)ignored;
    ::_exit(127);
  }
  ::close(errPipe[1]);
  // Stop sends SIGTERM to the whole group. This process stays until the
  // interpreter has ended, so that the group can still be found and killed
  // when the script ignores it; civetweb ends it with SIGKILL.
  ::signal(SIGTERM, SIG_IGN);
  // The interpreter alone holds the request's pipes now, so CivetWeb sees
  // their end as soon as the interpreter is done with them.
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }

  g_log = connectLog(logPathCopy.c_str());
  sendRecord('S', std::string(argv[2]));

  size_t forwarded = 0;
  size_t dropped = 0;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(errPipe[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    const size_t room = forwarded < MaxForwarded ? MaxForwarded - forwarded : 0;
    const size_t take = static_cast<size_t>(got) < room ? static_cast<size_t>(got) : room;
    if (take > 0 && g_log >= 0) {
      sendRecord('E', buffer, take);
      forwarded += take;
    }
    dropped += static_cast<size_t>(got) - (g_log >= 0 ? take : 0);
  }
  ::close(errPipe[0]);

  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (dropped > 0)
    sendRecord('D', std::to_string(dropped));
  if (WIFSIGNALED(status))
    sendRecord('X', "signal " + std::to_string(WTERMSIG(status)));
  else
    sendRecord('X', "code " + std::to_string(WEXITSTATUS(status)));
  if (g_log >= 0)
    ::close(g_log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
