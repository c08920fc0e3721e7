#pragma once

// A measure run in a forked child, so that its peak resident memory is its own: the parent reaps
// the child and reads the figure from the child's usage.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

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

// A measure by name: `run` answers its milliseconds, or a negative number when it failed.
struct Step {
  const char* what;
  std::function<double()> run;
};

// Runs each step `runs` times, the steps in turns, each run in a child of its own, so that a load on
// the machine that comes and goes weighs on every step alike, and prints each step's median and
// best runs and its largest peak. A step of which any run failed has no figures, which is said.
inline std::vector<std::optional<Figures>> medians_in_turns(int runs, const std::vector<Step>& steps) {
  std::vector<std::vector<Figures>> each(steps.size());
  std::vector<bool> failed(steps.size(), false);
  for (int turn = 0; turn < runs; ++turn) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      if (failed[i]) continue;
      const auto f = in_child(steps[i].run);
      if (f) {
        each[i].push_back(*f);
      } else {
        failed[i] = true;
      }
    }
  }
  std::vector<std::optional<Figures>> medians;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (failed[i]) {
      std::printf("  %s failed\n", steps[i].what);
      medians.emplace_back();
      continue;
    }
    std::vector<Figures>& f = each[i];
    std::ranges::sort(f, {}, &Figures::ms);
    const double peak = std::ranges::max(f, {}, &Figures::peak_mb).peak_mb;
    std::printf("  %-44s median %7.1f ms, best %7.1f ms %8.1f MB\n", steps[i].what, f[f.size() / 2].ms, f.front().ms,
                peak);
    medians.push_back(Figures{f[f.size() / 2].ms, peak});
  }
  return medians;
}

}  // namespace harvo::bench
