#pragma once
// What a program we start may inherit from us: standard input, output and
// error only, with the default signal handling. The editor process holds many
// descriptors (the web engine's sockets and shared memory among them) that
// are not all close-on-exec, and its threads may block signals a child needs
// (SIGTERM, by which Stop ends it).
//
// For the forked child between fork() and exec(): everything here is
// async-signal-safe (system calls only, no allocation), so it may run in the
// child of a multi-threaded process. Header-only so that the small CGI exec
// helper uses it without linking Qt.

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ChildProcess {

namespace detail {

// Calls `apply(fd)` for every open descriptor >= `from`, reading /proc/self/fd
// with raw getdents64 (opendir would allocate).
template <typename Apply>
inline bool forEachDescriptor(int from, Apply apply) noexcept
{
  const int dir = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, "/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir < 0)
    return false;
  alignas(8) char buffer[4096];
  for (;;) {
    const long read = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
    if (read <= 0)
      break;
    for (long offset = 0; offset < read;) {
      const auto *entry = reinterpret_cast<const struct dirent64 *>(buffer + offset);
      offset += entry->d_reclen;
      int fd = 0;
      const char *name = entry->d_name;
      if (*name < '0' || *name > '9')
        continue;
      for (; *name >= '0' && *name <= '9'; ++name)
        fd = fd * 10 + (*name - '0');
      if (fd >= from && fd != dir)
        apply(fd);
    }
  }
  ::close(dir);
  return true;
}

} // namespace detail

// Marks every descriptor from 3 up close-on-exec, so exec() leaves the new
// program only 0, 1 and 2. Descriptors stay open until the exec, which keeps
// a launcher's own error-report pipe working when the exec fails.
inline void markExtraDescriptorsCloseOnExec() noexcept
{
#ifdef SYS_close_range
  constexpr unsigned int CloseRangeCloexec = 1u << 2; // CLOSE_RANGE_CLOEXEC, Linux 5.11
  if (::syscall(SYS_close_range, 3u, ~0u, CloseRangeCloexec) == 0)
    return;
#endif
  detail::forEachDescriptor(3, [](int fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && !(flags & FD_CLOEXEC))
      ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  });
}

// Closes every descriptor from 3 up, at once.
inline void closeExtraDescriptors() noexcept
{
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, 3u, ~0u, 0u) == 0)
    return;
#endif
  detail::forEachDescriptor(3, [](int fd) { ::close(fd); });
}

// Unblocks every signal and gives the ones a parent may ignore (SIGPIPE,
// SIGCHLD, SIGTERM, SIGINT, SIGHUP) their default action again.
inline void resetSignals() noexcept
{
  for (int signal : {SIGPIPE, SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGQUIT})
    ::signal(signal, SIG_DFL);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

} // namespace ChildProcess
