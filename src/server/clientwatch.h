#pragma once
// CgiClientWatch: ends CGI scripts whose client has gone. The library has no
// word for a client that leaves while a script works: its serving thread
// waits on the script's output, so an endless script would hold a worker
// and a core until Stop. The watch looks from outside instead: while CGI
// requests are under way it finds the CGI helpers among our children, each
// of which names its request's client (REMOTE_ADDR, REMOTE_PORT), and asks
// the kernel for the state of that one connection. A helper whose
// connection is no longer established (the client closed it, or reset it)
// at two looks in a row has its process group ended: SIGTERM, then SIGKILL after GraceMs. The
// request is marked in the shared state, so that its log line says why and
// the library's complaint about the missing answer is not shown.
//
// Owned by CBuiltInServer for one start; runs on a thread of its own, which
// the destructor stops and joins.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct ServerRequestState;

class CgiClientWatch
{
public:
  // Between looks while CGI requests are under way.
  static constexpr int IntervalMs = 400;
  // Time a script gets to end after SIGTERM before SIGKILL.
  static constexpr int GraceMs = 1500;

  CgiClientWatch(std::shared_ptr<ServerRequestState> state, unsigned short port);
  // Joins the thread (it may be in the middle of a look).
  ~CgiClientWatch();

  // Tells the thread to end after its current look, without waiting.
  void requestQuit();

  CgiClientWatch(const CgiClientWatch &) = delete;
  CgiClientWatch &operator=(const CgiClientWatch &) = delete;

private:
  void run();

  std::shared_ptr<ServerRequestState> m_state;
  unsigned short m_port;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_quit = false;
  std::thread m_thread;
};
