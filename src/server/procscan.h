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

// The kernel's TCP states that tcpState reports.
constexpr int TcpEstablished = 1;
constexpr int TcpCloseWait = 8; // the peer has closed its side
constexpr int TcpNotFound = 0;  // no such connection (closed, or reset by the peer)
constexpr int TcpUnknown = -1;  // the kernel could not be asked

// Direct children of this process whose environment holds `marker`
// ("NAME=value"), as the CGI helper's does.
std::vector<CgiChild> findChildrenWithMarker(const std::string &marker);

// Descriptors of this process for TCP sockets bound to 127.0.0.1:`port`:
// the listening one(s) when `listening`, otherwise every other state.
std::vector<int> socketsOnLocalPort(unsigned short port, bool listening);

// The state of the one TCP connection from `remoteAddress`:`remotePort`
// (dotted quad) to 127.0.0.1:`localPort`, asked of the kernel for exactly
// that connection (sock_diag), so that other connections coming and going
// meanwhile cannot hide it, as they can from a read of /proc/net/tcp.
int tcpState(unsigned short localPort, const std::string &remoteAddress, int remotePort);

} // namespace ProcScan
