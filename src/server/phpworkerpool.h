#pragma once
// PhpWorkerPool: persistent PHP processes that serve PHP pages over
// FastCGI, so that a request costs a round trip instead of a PHP start-up.
//
// Each worker is one `php-cgi -b <socket>` with PHP_FCGI_CHILDREN=0 (it
// serves its own socket, one request at a time) and its own process group,
// so that the server always knows which process runs which request: a
// script whose client has gone, or a request the user stops, ends exactly
// that process, and a crash is the crash of that request. The sockets lie
// in a private folder of mode 0700: php-cgi makes its socket 0777 whatever
// the umask, so the folder is what keeps other users out. The server keeps
// one connection open to each worker (FastCGI keep-connection). A worker is
// replaced after MaxRequests requests (its own PHP_FCGI_MAX_REQUESTS, which
// bounds what a leaking extension can hold), when it crashed, and when the
// server ended its script. Saved files are seen at once:
// opcache.validate_timestamps=1 and opcache.revalidate_freq=0.
//
// Made on the user-interface thread at Start; acquire and release run on
// the library's serving threads (a mutex and a condition guard the workers);
// beginStop on the user-interface thread, finishStop on the stop's thread.
// Workers die with the thread that started them (parent-death signal), so
// none outlives the editor.

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class PhpWorkerPool
{
public:
  static constexpr int MaxRequests = 1000;
  static constexpr int MaxWorkers = 64;
  // Time the workers get to end after SIGTERM at Stop before SIGKILL.
  static constexpr int StopGraceMs = 700;

  struct Worker
  {
    int index = 0;
    pid_t pid = -1;
    int fd = -1; // the server's connection to it
    std::string socketPath;
    int requests = 0;
    bool busy = false;
  };

  ~PhpWorkerPool();

  // Starts `count` workers of the php-cgi at `phpCgi` and connects to each.
  // Null, with the reason in `why`, when they cannot be started (the
  // server then runs PHP through plain CGI).
  static std::unique_ptr<PhpWorkerPool> start(const std::string &phpCgi, int count, std::string &why);

  int size() const { return int(m_workers.size()); }
  // The private folder of the sockets.
  const std::string &folder() const { return m_folder; }

  // A free worker, waiting while all are busy. `firstPart` is the
  // request's beginning: when the worker comes from a request that just
  // ended, the thread that ended it sends firstPart at once (the worker
  // starts without waiting for this thread to wake), and `sent` says so.
  // `keepWaiting` is asked about every 400 ms (the client may have gone
  // meanwhile); null when it says no or the pool is stopping.
  Worker *acquire(const std::string &firstPart, bool &sent, const std::function<bool()> &keepWaiting);
  // Gives `worker` back, or to the first request waiting. `replace`: its
  // process is ended (if it still runs after `waitMs`) and a new one started
  // in its place. Returns how the old one ended by itself ("signal 11"), or
  // "" when it was killed or goes on.
  std::string release(Worker *worker, bool replace, int waitMs = 0);
  // Ends a busy worker's process group now (SIGTERM, SIGKILL after
  // graceMs), from the thread that serves its request; release(worker,
  // true) follows.
  static void endProcess(Worker *worker, int graceMs);

  // Stop: no more requests are given out; SIGTERM to idle workers, SIGKILL
  // to busy ones. The requests under way end with their connections.
  void beginStop();
  bool stopping() const { return m_stopping; }
  // SIGKILL to every worker's group, when the grace is over; safe while
  // requests still use them (nothing is closed or reaped).
  void killAll();
  // SIGKILL to whatever is left after the grace, reaps the workers and
  // removes the folder. Waits at most StopGraceMs plus a moment.
  void finishStop();

  // The way a worker ended, once reaped: "code N" or "signal N".
  static std::string describeExit(int status);

private:
  PhpWorkerPool() = default;
  // Starts the worker's process and waits until it listens.
  bool spawn(Worker &worker, std::string &why);
  bool launch(Worker &worker, std::string &why);
  bool waitUntilListening(Worker &worker, std::string &why);
  // Closes the connection and ends the process: see release.
  std::string reap(Worker &worker, int waitMs);

  struct Waiter
  {
    const std::string *firstPart = nullptr;
    Worker *worker = nullptr;
    bool sent = false;
    std::condition_variable given;
  };

  std::string m_phpCgi;
  std::deque<Waiter *> m_waiting; // oldest first
  std::string m_folder;
  std::vector<std::unique_ptr<Worker>> m_workers;
  int m_serial = 0;
  std::mutex m_mutex;
  std::atomic<bool> m_stopping{false};
};
