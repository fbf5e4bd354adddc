#include "server/phpworkerpool.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Time a new worker gets to listen on its socket.
constexpr int StartTimeoutMs = 5000;

std::string runtimeFolder()
{
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info;
  if (runtime && *runtime && ::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid())
    return runtime;
  return "/tmp";
}

// The last line a worker wrote to its log, for the console.
std::string lastLogLine(const std::string &path)
{
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return text;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, size_t(got));
    if (text.size() > 16384)
      text.erase(0, text.size() - 4096);
  }
  ::close(fd);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  const size_t lineStart = text.rfind('\n');
  return lineStart == std::string::npos ? text : text.substr(lineStart + 1);
}

int connectSocket(const std::string &path)
{
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path)
    return -1;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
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

std::unique_ptr<PhpWorkerPool> PhpWorkerPool::start(const std::string &phpCgi, int count, std::string &why)
{
  std::unique_ptr<PhpWorkerPool> pool(new PhpWorkerPool);
  pool->m_phpCgi = phpCgi;
  std::string folder = runtimeFolder() + "/zarnik-php-XXXXXX";
  // mkdtemp makes it 0700.
  if (!::mkdtemp(folder.data())) {
    why = std::string("cannot make a private folder for their sockets: ") + std::strerror(errno);
    return nullptr;
  }
  pool->m_folder = folder;
  count = count < 1 ? 1 : count > MaxWorkers ? MaxWorkers : count;
  for (int i = 0; i < count; ++i) {
    auto worker = std::make_unique<Worker>();
    worker->index = i;
    pool->m_workers.push_back(std::move(worker));
  }
  // All start at once; then each is waited for.
  bool started = true;
  for (auto &worker : pool->m_workers)
    started = started && pool->launch(*worker, why);
  for (auto &worker : pool->m_workers)
    started = started && pool->waitUntilListening(*worker, why);
  if (!started) {
    pool->beginStop();
    pool->finishStop();
    return nullptr;
  }
  return pool;
}

PhpWorkerPool::~PhpWorkerPool()
{
  if (!m_folder.empty()) {
    beginStop();
    finishStop();
  }
}

bool PhpWorkerPool::spawn(Worker &worker, std::string &why)
{
  return launch(worker, why) && waitUntilListening(worker, why);
}

bool PhpWorkerPool::launch(Worker &worker, std::string &why)
{
  worker.socketPath = m_folder + "/worker-" + std::to_string(++m_serial) + ".sock";
  const std::string logPath = m_folder + "/worker-" + std::to_string(worker.index) + ".log";
  // Everything the child needs is made before the fork: after it only
  // async-signal-safe calls are allowed in this threaded process.
  std::vector<std::string> arguments = {m_phpCgi, "-b", worker.socketPath, "-d", "opcache.validate_timestamps=1",
                                        "-d", "opcache.revalidate_freq=0"};
  std::vector<std::string> environment = {"PHP_FCGI_CHILDREN=0",
                                          "PHP_FCGI_MAX_REQUESTS=" + std::to_string(MaxRequests)};
  if (const char *path = std::getenv("PATH"))
    environment.push_back(std::string("PATH=") + path);
  std::vector<char *> argv;
  for (std::string &argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char *> envp;
  for (std::string &entry : environment)
    envp.push_back(entry.data());
  envp.push_back(nullptr);
  const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  if (pid < 0) {
    why = std::string("cannot start php-cgi: ") + std::strerror(errno);
    ::close(log);
    ::close(null);
    return false;
  }
  if (pid == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
      ::_exit(127);
    struct sigaction standard{};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
      ::sigaction(signal, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(log >= 0 ? log : null, STDERR_FILENO);
    // Nothing of the editor's: its descriptors are not all close-on-exec.
    ::syscall(SYS_close_range, 3U, ~0U, 0U);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(log);
  ::close(null);
  worker.pid = pid;
  worker.requests = 0;
  return true;
}

bool PhpWorkerPool::waitUntilListening(Worker &worker, std::string &why)
{
  const std::string logPath = m_folder + "/worker-" + std::to_string(worker.index) + ".log";
  const pid_t pid = worker.pid;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(StartTimeoutMs);
  while (Clock::now() < deadline) {
    worker.fd = connectSocket(worker.socketPath);
    if (worker.fd >= 0)
      return true;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      worker.pid = -1;
      const std::string line = lastLogLine(logPath);
      why = "php-cgi ended at start (" + describeExit(status) + ")" + (line.empty() ? "" : ": " + line);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  why = "php-cgi did not listen on its socket within 5 s";
  reap(worker, 0);
  return false;
}

std::string PhpWorkerPool::reap(Worker &worker, int waitMs)
{
  if (worker.fd >= 0) {
    ::close(worker.fd);
    worker.fd = -1;
  }
  std::string ended;
  if (worker.pid > 0) {
    const pid_t group = worker.pid;
    int status = 0;
    // A process that ended by itself is given a moment to be reaped, so
    // that its way of ending can be told.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    pid_t done = 0;
    while ((done = ::waitpid(group, &status, WNOHANG)) == 0 && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (done == group) {
      ended = describeExit(status);
    } else {
      ::kill(-group, SIGKILL);
      while (::waitpid(group, &status, 0) < 0 && errno == EINTR) {
      }
    }
    // Whatever its scripts started in its group goes too.
    ::kill(-group, SIGKILL);
    worker.pid = -1;
  }
  if (!worker.socketPath.empty())
    ::unlink(worker.socketPath.c_str());
  return ended;
}

PhpWorkerPool::Worker *PhpWorkerPool::acquire(const std::string &firstPart, bool &sent,
                                              const std::function<bool()> &keepWaiting)
{
  sent = false;
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_stopping)
    return nullptr;
  for (auto &worker : m_workers) {
    if (!worker->busy && worker->fd >= 0) {
      worker->busy = true;
      return worker.get();
    }
  }
  Waiter waiter;
  waiter.firstPart = &firstPart;
  m_waiting.push_back(&waiter);
  for (;;) {
    waiter.given.wait_for(lock, std::chrono::milliseconds(400));
    if (waiter.worker) {
      sent = waiter.sent;
      return waiter.worker;
    }
    if (m_stopping || (keepWaiting && !keepWaiting())) {
      m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), &waiter));
      return nullptr;
    }
  }
}

std::string PhpWorkerPool::release(Worker *worker, bool replace, int waitMs)
{
  if (!worker)
    return {};
  std::string ended;
  // One at the end of its requests ends after the last: replaced too. (One
  // that ends by itself between requests is found by the next request.)
  if (worker->requests >= MaxRequests)
    replace = true;
  if (replace && !m_stopping) {
    ended = reap(*worker, waitMs);
    std::string why;
    if (!spawn(*worker, why))
      worker->fd = -1; // left out of the pool; the others go on
  }
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_waiting.empty() || m_stopping || worker->fd < 0) {
    worker->busy = false;
    return ended;
  }
  // Straight to the oldest waiting request, whose beginning goes out now:
  // the worker need not wait for that request's thread to wake.
  Waiter *next = m_waiting.front();
  m_waiting.pop_front();
  lock.unlock();
  const std::string &bytes = *next->firstPart;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t sentNow = ::send(worker->fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sentNow < 0 && errno == EINTR)
      continue;
    if (sentNow <= 0)
      break;
    done += size_t(sentNow);
  }
  lock.lock();
  next->worker = worker;
  // Cut short, it is not sent: the request's own thread finds the worker gone.
  next->sent = done == bytes.size();
  next->given.notify_one();
  return ended;
}

void PhpWorkerPool::endProcess(Worker *worker, int graceMs)
{
  if (!worker || worker->pid <= 0)
    return;
  const pid_t group = worker->pid;
  ::kill(-group, SIGTERM);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(graceMs);
  int status = 0;
  while (Clock::now() < deadline) {
    if (::waitpid(group, &status, WNOHANG) == group) {
      worker->pid = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Whatever the script started in its group goes too.
  ::kill(-group, SIGKILL);
}

void PhpWorkerPool::beginStop()
{
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
    for (Waiter *waiter : m_waiting)
      waiter->given.notify_one();
    // php-cgi takes SIGTERM for "end after this request" (it only cuts a
    // sleep short), so a busy worker would finish its script: Stop means
    // now for those. An idle one ends at once either way.
    for (auto &worker : m_workers) {
      if (worker->pid > 0)
        ::kill(-worker->pid, worker->busy ? SIGKILL : SIGTERM);
    }
  }
}

void PhpWorkerPool::killAll()
{
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto &worker : m_workers) {
    if (worker->pid > 0)
      ::kill(-worker->pid, SIGKILL);
  }
}

void PhpWorkerPool::finishStop()
{
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(StopGraceMs);
  for (auto &worker : m_workers) {
    int status = 0;
    while (worker->pid > 0 && Clock::now() < deadline) {
      if (::waitpid(worker->pid, &status, WNOHANG) == worker->pid)
        worker->pid = -1;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reap(*worker, 0);
  }
  if (!m_folder.empty()) {
    for (auto &worker : m_workers)
      ::unlink((m_folder + "/worker-" + std::to_string(worker->index) + ".log").c_str());
    ::rmdir(m_folder.c_str());
    m_folder.clear();
  }
}

std::string PhpWorkerPool::describeExit(int status)
{
  if (WIFSIGNALED(status))
    return "signal " + std::to_string(WTERMSIG(status));
  return "code " + std::to_string(WEXITSTATUS(status));
}
