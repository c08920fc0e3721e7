#pragma once

// Work done as another user of the machine ("nobody"), for real: in a child process that has
// dropped root for that user's ids, as a second person logged in to the same machine would act.
// Only root may become another user; without root a test is skipped.

#include <grp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <new>
#include <optional>
#include <string>

#include "db/child_process.hpp"

namespace harvo::testing {

constexpr uid_t kAnotherUser = 65534;   // nobody
constexpr gid_t kAnotherGroup = 65534;  // nogroup

inline bool may_act_as_another_user() { return ::geteuid() == 0; }

namespace detail {
inline bool become_another_user() {
  return ::setgroups(0, nullptr) == 0 && ::setresgid(kAnotherGroup, kAnotherGroup, kAnotherGroup) == 0 &&
         ::setresuid(kAnotherUser, kAnotherUser, kAnotherUser) == 0;
}
}  // namespace detail

// Runs `body` (answering a text) as the other user; answers that text, or nothing when the process
// could not become that user or died.
template <class Body>
std::optional<std::string> text_as_another_user(Body&& body) {
  return text_from_child([&]() -> std::string {
    if (!detail::become_another_user()) ::_exit(1);
    return body();
  });
}

// Runs `body` (answering whether it did what it was to do) as the other user; answers that.
template <class Body>
bool as_another_user(Body&& body) {
  return text_as_another_user([&]() -> std::string { return body() ? "done" : "not done"; }) == "done";
}

// Runs `body` as the other user in a process that `body` may kill, as a program of that user's dies;
// answers whether it was killed.
template <class Body>
bool killed_as_another_user(Body&& body) {
  return killed_in_child([&] {
    if (!detail::become_another_user()) ::_exit(1);
    body();
  });
}

// The other user at work beside the test until it is stopped: `step` runs again and again in that
// user's process, and answers whether it did what it tries to. A step is never cut short: the
// process ends between two.
class AnotherUserAtWork {
 public:
  template <class Step>
  explicit AnotherUserAtWork(Step&& step)
      : shared_(static_cast<Shared*>(
            ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))) {
    if (shared_ == MAP_FAILED) return;
    new (shared_) Shared{};
    pid_ = ::fork();
    if (pid_ != 0) return;
    if (!detail::become_another_user()) ::_exit(1);
    while (!shared_->stop) {
      if (step()) ++shared_->done;
    }
    ::_exit(0);
  }
  ~AnotherUserAtWork() {
    stop();
    if (shared_ != MAP_FAILED) ::munmap(shared_, sizeof(Shared));
  }
  AnotherUserAtWork(const AnotherUserAtWork&) = delete;
  AnotherUserAtWork& operator=(const AnotherUserAtWork&) = delete;

  bool started() const { return pid_ > 0; }
  // Ends the work after the step under way.
  void stop() {
    if (pid_ <= 0) return;
    shared_->stop = true;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  // How often `step` did what it tries to.
  long done() const { return shared_ == MAP_FAILED ? 0 : shared_->done.load(); }

 private:
  struct Shared {
    std::atomic<long> done{0};
    std::atomic<bool> stop{false};
  };
  Shared* shared_;
  pid_t pid_ = -1;
};

}  // namespace harvo::testing
