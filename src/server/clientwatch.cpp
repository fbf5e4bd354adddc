#include "server/clientwatch.h"

#include "server/procscan.h"
#include "server/serverstate.h"

#include <chrono>
#include <csignal>
#include <map>
#include <set>
#include <utility>

CgiClientWatch::CgiClientWatch(std::shared_ptr<ServerRequestState> state, unsigned short port)
  : m_state(std::move(state)), m_port(port)
{
  m_thread = std::thread([this] { run(); });
}

CgiClientWatch::~CgiClientWatch()
{
  requestQuit();
  m_thread.join();
}

void CgiClientWatch::requestQuit()
{
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_quit = true;
  }
  m_wake.notify_all();
}

void CgiClientWatch::run()
{
  using Clock = std::chrono::steady_clock;
  // Helpers sent SIGTERM, with the time their grace ends.
  std::map<pid_t, Clock::time_point> ending;
  // Helpers whose connection looked gone at the last look: ended when it
  // still does at the next one, so that no passing state ends a script.
  std::set<pid_t> suspects;
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!m_quit) {
    m_wake.wait_for(lock, std::chrono::milliseconds(ending.empty() && suspects.empty() ? IntervalMs : 150));
    if (m_quit)
      break;
    if (m_state->cgiInFlight.load() <= 0 && ending.empty())
      continue;

    const Clock::time_point now = Clock::now();
    std::set<pid_t> present;
    std::set<pid_t> stillSuspect;
    for (const ProcScan::CgiChild &child : ProcScan::findChildrenWithMarker(m_state->marker)) {
      present.insert(child.pid);
      if (ending.count(child.pid) || child.remotePort == 0)
        continue;
      // A half-closed connection counts as gone, as for other servers: a
      // browser that gives up closes its side. Established, or not known
      // (the kernel cannot be asked): the script runs on.
      const int state = ProcScan::tcpState(m_port, child.remoteAddress, child.remotePort);
      if (state != ProcScan::TcpCloseWait && state != ProcScan::TcpNotFound)
        continue;
      if (!suspects.count(child.pid)) {
        stillSuspect.insert(child.pid);
        continue;
      }
      m_state->markEnded(child.remoteAddress, child.remotePort, ServerRequestState::Ending::ClientGone);
      ::kill(-child.pid, SIGTERM);
      ending[child.pid] = now + std::chrono::milliseconds(GraceMs);
    }
    suspects = std::move(stillSuspect);
    for (auto it = ending.begin(); it != ending.end();) {
      // The helper has gone once the library has reaped it; its group may
      // still hold what the script started, so the grace runs out anyway.
      if (now >= it->second) {
        ::kill(-it->first, SIGKILL);
        it = ending.erase(it);
      } else if (!present.count(it->first) && ::kill(-it->first, 0) != 0) {
        it = ending.erase(it);
      } else {
        ++it;
      }
    }
  }
}
