#pragma once
// What the preview server finds of its own in /proc: its CGI children (to end
// them at Stop) and the sockets on its port (to wake the library's accept
// loop, and to close what the library left open). Linux only.
//
// Plain functions without Qt objects, safe on any thread.

#include <string>
#include <vector>

#include <sys/types.h>

namespace ProcScan {

struct CgiChild
{
  pid_t pid = 0;
  std::string script; // the script the CGI helper runs, as CivetWeb named it
  // The request's client, from the helper's REMOTE_ADDR and REMOTE_PORT.
  std::string remoteAddress;
  int remotePort = 0;
};

// A TCP connection accepted on a local port, as /proc/net/tcp shows it.
struct Connection
{
  std::string remoteAddress; // dotted quad
  int remotePort = 0;
  int state = 0; // the kernel's TCP state: 1 established, 8 close-wait (the peer has closed)
};
constexpr int TcpEstablished = 1;

// Direct children of this process whose environment holds `marker`
// ("NAME=value"), as the CGI helper's does.
std::vector<CgiChild> findChildrenWithMarker(const std::string &marker);

// Descriptors of this process for TCP sockets bound to 127.0.0.1:`port`:
// the listening one(s) when `listening`, otherwise every other state.
std::vector<int> socketsOnLocalPort(unsigned short port, bool listening);

// Every connection to 127.0.0.1:`port` that is not listening, owned by any
// process.
std::vector<Connection> connectionsOnLocalPort(unsigned short port);

} // namespace ProcScan
