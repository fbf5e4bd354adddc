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
};

// Direct children of this process whose environment holds `marker`
// ("NAME=value"), as the CGI helper's does.
std::vector<CgiChild> findChildrenWithMarker(const std::string &marker);

// Descriptors of this process for TCP sockets bound to 127.0.0.1:`port`:
// the listening one(s) when `listening`, otherwise every other state.
std::vector<int> socketsOnLocalPort(unsigned short port, bool listening);

} // namespace ProcScan
