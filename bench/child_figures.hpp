#pragma once

// A measure run in a forked child, so that its peak resident memory is its own: the parent reaps
// the child and reads the figure from the child's usage.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <utility>

namespace harvo::bench {

struct Figures {
  double ms = 0;
  double peak_mb = 0;
};

// Runs `step`, which answers its milliseconds or a negative number when it failed, in a forked
// child. The parent must hold no database connection across the fork.
template <class Step>
std::optional<Figures> in_child(Step&& step) {
  std::fflush(stdout);
  int ends[2];
  if (::pipe(ends) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    const double ms = step();
    const bool sent = ms >= 0 && ::write(ends[1], &ms, sizeof ms) == static_cast<ssize_t>(sizeof ms);
    std::fflush(stdout);
    ::_exit(sent ? 0 : 1);
  }
  ::close(ends[1]);
  Figures f;
  const bool got = pid > 0 && ::read(ends[0], &f.ms, sizeof f.ms) == static_cast<ssize_t>(sizeof f.ms);
  ::close(ends[0]);
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  f.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  return f;
}

// Runs one step in its child and prints its figures; nothing when it failed, which is said.
template <class Step>
std::optional<Figures> measured(const char* what, Step&& step) {
  const auto f = in_child(std::forward<Step>(step));
  if (f) {
    std::printf("  %-56s %9.1f ms %8.1f MB\n", what, f->ms, f->peak_mb);
  } else {
    std::printf("  %s failed\n", what);
  }
  return f;
}

}  // namespace harvo::bench
