#pragma once
// ServerRequestState: what the preview server shares with the library's
// threads while one start lasts. Made before mg_start, constant but for the
// counters, the endings and the silence while the context lives; shared by
// the server, the library (its user data) and the stop's thread, and freed
// by the last of them, after mg_stop has returned. Plain C++; the endings
// and the posts take locks of their own.

#include <atomic>
#include <memory>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>

class PhpWorkerPool;

struct ServerRequestState
{
  std::string portText;
  std::string marker;   // "ZARNIK_CGI_SERVER=<pid>-<serial>", in every CGI helper's environment
  std::string root;     // the document root as the library has it
  std::string realRoot; // the same with every link resolved
  // The persistent PHP workers that serve CGI scripts, or null (plain CGI).
  std::shared_ptr<PhpWorkerPool> pool;

  // The request log's rate cap: lines listed in the current second, and
  // requests left out since the last fold line.
  std::atomic<long long> second{0};
  std::atomic<int> listedThisSecond{0};
  std::atomic<int> folded{0};
  // Requests for CGI scripts under way: the client watch looks only then.
  std::atomic<int> cgiInFlight{0};

  // Why the server ended a request's script, by the request's client
  // address and port (unique among open connections).
  enum class Ending { None, ClientGone, Stopped };

  void markEnded(const std::string &address, int port, Ending why)
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_endings[{address, port}] = why;
    m_count = m_endings.size();
  }
  Ending ending(const std::string &address, int port) const
  {
    if (m_count.load() == 0) // every request asks: no lock while there are none
      return Ending::None;
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_endings.find({address, port});
    return found == m_endings.end() ? Ending::None : found->second;
  }
  // The ending, forgotten at once (the request is over).
  Ending takeEnding(const std::string &address, int port)
  {
    if (m_count.load() == 0)
      return Ending::None;
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_endings.find({address, port});
    if (found == m_endings.end())
      return Ending::None;
    const Ending why = found->second;
    m_endings.erase(found);
    m_count = m_endings.size();
    return why;
  }

  // Everything the library's threads and the stop's thread post to the
  // application goes through here, `post` made and sent under a shared
  // lock. Once the server has given up waiting for those threads (it is
  // being destroyed; the application may be ending) `post` is not run any
  // more: nothing of Qt is used by them after that.
  template <typename Post>
  void post(Post &&post)
  {
    std::shared_lock<std::shared_mutex> lock(m_postMutex);
    if (!m_silenced)
      post();
  }
  // No post from now on; returns once none is under way.
  void silence()
  {
    std::unique_lock<std::shared_mutex> lock(m_postMutex);
    m_silenced = true;
  }

private:
  std::shared_mutex m_postMutex;
  bool m_silenced = false;
  mutable std::mutex m_mutex;
  std::map<std::pair<std::string, int>, Ending> m_endings;
  std::atomic<size_t> m_count{0};
};
