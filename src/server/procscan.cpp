/*
 * Reads the kernel's text files under /proc, and asks it over a netlink socket, to tell which
 * child processes and TCP sockets belong to this process. Sockets are found in two steps:
 * /proc/net/tcp gives the inodes for a port, and the links in /proc/self/fd turn those inodes into
 * descriptors. Children are found by walking /proc and testing the parent first, then the
 * environment. Nothing is kept between calls, so a result is a snapshot that may be out of date
 * once returned. Failures come back as an empty result or TcpUnknown.
 */
#include "server/procscan.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <set>
#include <sstream>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The whole file, or what could be read of it (a process may end meanwhile).
std::string readWhole(const std::string &path)
{
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return text;
  // Files under /proc report a size of 0, so the text is read in pieces until read gives nothing
  // more.
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    text.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return text;
}

// The parent pid from /proc/<pid>/stat; the command name may hold blanks
// and parentheses, so the fields are counted from the last ')'.
pid_t parentOf(const std::string &pidText)
{
  const std::string stat = readWhole("/proc/" + pidText + "/stat");
  // With "12 (a) b) S 7" the last ')' leaves " S 7", so the parent is 7. A process that has ended
  // gives empty text and so -1, which matches no process.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos)
    return -1;
  char state = 0;
  int parent = -1;
  if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2)
    return -1;
  return parent;
}

bool isNumber(const char *text)
{
  // Without this test an empty text would pass the loop and count as a number.
  if (!*text)
    return false;
  for (; *text; ++text)
    if (*text < '0' || *text > '9')
      return false;
  return true;
}

// One row of /proc/net/tcp. The address is the kernel's word as printed, not converted, while the
// port is already a plain number: 1F90 reads as 8080.
struct TcpEntry
{
  unsigned int localAddress = 0;
  unsigned int localPort = 0;
  unsigned int remoteAddress = 0;
  unsigned int remotePort = 0;
  unsigned int state = 0;
  unsigned long inode = 0;
};

// The IPv4 TCP sockets bound to 127.0.0.1:port.
std::vector<TcpEntry> tcpEntries(unsigned short port)
{
  std::vector<TcpEntry> entries;
  std::istringstream in(readWhole("/proc/net/tcp"));
  std::string line;
  std::getline(in, line); // header
  while (std::getline(in, line)) {
    TcpEntry entry;
    // sl local_address rem_address st tx:rx tr:tm retrnsmt uid timeout inode
    if (std::sscanf(line.c_str(), " %*d: %x:%x %x:%x %x %*s %*s %*s %*d %*d %lu", &entry.localAddress,
                    &entry.localPort, &entry.remoteAddress, &entry.remotePort, &entry.state, &entry.inode) != 6)
      continue;
    // 0100007F is 127.0.0.1 as the kernel prints it.
    if (entry.localAddress == 0x0100007F && entry.localPort == port)
      entries.push_back(entry);
  }
  return entries;
}

// Inodes of sockets bound to 127.0.0.1:port, listening or not.
std::set<unsigned long> socketInodes(unsigned short port, bool listening)
{
  std::set<unsigned long> inodes;
  for (const TcpEntry &entry : tcpEntries(port)) {
    // 0A is LISTEN; a socket with no owner (time-wait) has inode 0.
    if (entry.inode != 0 && (entry.state == 0x0A) == listening)
      inodes.insert(entry.inode);
  }
  return inodes;
}

// The value of NAME in NUL-separated "NAME=value" entries.
std::string environmentValue(const std::string &environment, const std::string &name)
{
  for (size_t at = 0; at < environment.size();) {
    const size_t end = environment.find('\0', at);
    const size_t length = (end == std::string::npos ? environment.size() : end) - at;
    // The length test keeps the '=' lookup inside this entry, and the '=' keeps a longer name with
    // the same beginning from matching. For REMOTE_PORT in "REMOTE_PORT=80", length is 14 and the
    // name 11, so 2 characters are taken from offset 12.
    if (length > name.size() && environment.compare(at, name.size(), name) == 0 && environment[at + name.size()] == '=')
      return environment.substr(at + name.size() + 1, length - name.size() - 1);
    at += length + 1;
  }
  return {};
}

} // namespace

namespace ProcScan {

std::vector<CgiChild> findChildrenWithMarker(const std::string &marker)
{
  std::vector<CgiChild> children;
  const pid_t self = ::getpid();
  DIR *proc = ::opendir("/proc");
  if (!proc)
    return children;
  while (const dirent *entry = ::readdir(proc)) {
    if (!isNumber(entry->d_name) || parentOf(entry->d_name) != self)
      continue;
    const std::string base = std::string("/proc/") + entry->d_name;
    const std::string environment = readWhole(base + "/environ");
    // Entries are NUL-terminated "NAME=value" texts.
    bool marked = false;
    for (size_t at = 0; at < environment.size();) {
      const size_t end = environment.find('\0', at);
      const size_t length = (end == std::string::npos ? environment.size() : end) - at;
      // The whole entry must equal the marker: "A=1" does not match "A=12".
      if (environment.compare(at, length, marker) == 0) {
        marked = true;
        break;
      }
      at += length + 1;
    }
    if (!marked)
      continue;
    CgiChild child;
    child.pid = static_cast<pid_t>(std::atoi(entry->d_name));
    child.remoteAddress = environmentValue(environment, "REMOTE_ADDR");
    // A missing REMOTE_PORT becomes 0, which tcpState answers with TcpUnknown.
    child.remotePort = std::atoi(environmentValue(environment, "REMOTE_PORT").c_str());
    // The helper's command line: helper, interpreter, script.
    const std::string commandLine = readWhole(base + "/cmdline");
    std::vector<std::string> words;
    for (size_t at = 0; at < commandLine.size();) {
      const size_t end = commandLine.find('\0', at);
      // "helper\0php\0a.php\0" gives three words: the closing NUL brings `at` to the end, so no
      // empty word follows and the last one is the script.
      words.push_back(commandLine.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos)
        break;
      at = end + 1;
    }
    if (!words.empty())
      child.script = words.back();
    children.push_back(child);
  }
  ::closedir(proc);
  return children;
}

// The numbers returned are the process's own descriptors, not duplicates: closing one closes it
// for whoever opened it.
std::vector<int> socketsOnLocalPort(unsigned short port, bool listening)
{
  std::vector<int> fds;
  const std::set<unsigned long> inodes = socketInodes(port, listening);
  if (inodes.empty())
    return fds;
  DIR *dir = ::opendir("/proc/self/fd");
  if (!dir)
    return fds;
  while (const dirent *entry = ::readdir(dir)) {
    if (!isNumber(entry->d_name))
      continue;
    char target[128];
    const std::string path = std::string("/proc/self/fd/") + entry->d_name;
    // readlink writes no terminator, so one byte is kept free for it.
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    if (length <= 0)
      continue;
    target[length] = '\0';
    unsigned long inode = 0;
    // A socket's link reads like "socket:[4821]"; links to files and pipes do not match and are
    // passed over.
    if (std::sscanf(target, "socket:[%lu]", &inode) == 1 && inodes.count(inode))
      fds.push_back(std::atoi(entry->d_name));
  }
  ::closedir(dir);
  return fds;
}

int tcpState(unsigned short localPort, const std::string &remoteAddress, int remotePort)
{
  in_addr remote{};
  // The range test comes before the cast to unsigned short below, which would turn 65536 into 0.
  if (::inet_pton(AF_INET, remoteAddress.c_str(), &remote) != 1 || remotePort <= 0 || remotePort > 65535)
    return TcpUnknown;
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0)
    return TcpUnknown;
  struct
  {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  // Without the dump flag the kernel looks up this one connection and sends a single answer, so
  // one recv is enough.
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.request.sdiag_family = AF_INET;
  message.request.sdiag_protocol = IPPROTO_TCP;
  // One bit per state, all set, so no state is filtered out.
  message.request.idiag_states = ~0U;
  message.request.id.idiag_sport = htons(localPort);
  message.request.id.idiag_dport = htons(static_cast<unsigned short>(remotePort));
  message.request.id.idiag_src[0] = htonl(INADDR_LOOPBACK);
  message.request.id.idiag_dst[0] = remote.s_addr;
  // Both halves set to "no cookie" make the kernel match by addresses and ports alone.
  message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  int state = TcpUnknown;
  if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel) ==
      ssize_t(sizeof message)) {
    alignas(nlmsghdr) char answer[8192];
    const ssize_t got = ::recv(fd, answer, sizeof answer, 0);
    auto *reply = reinterpret_cast<nlmsghdr *>(answer);
    if (got > 0 && NLMSG_OK(reply, size_t(got))) {
      if (reply->nlmsg_type == SOCK_DIAG_BY_FAMILY) {
        state = static_cast<const inet_diag_msg *>(NLMSG_DATA(reply))->idiag_state;
      } else if (reply->nlmsg_type == NLMSG_ERROR) {
        // The kernel sends errors as negative errno values: -ENOENT becomes ENOENT here and means
        // TcpNotFound, while another error, such as a refusal, tells nothing about the connection.
        const int error = -static_cast<const nlmsgerr *>(NLMSG_DATA(reply))->error;
        state = error == ENOENT ? TcpNotFound : TcpUnknown;
      }
    }
  }
  ::close(fd);
  return state;
}

} // namespace ProcScan
