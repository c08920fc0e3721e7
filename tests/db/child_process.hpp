#pragma once

// Work done in a child process that may be killed part-way, the way a program dies: the test
// then looks at what the files say, as the next start of the program would.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "db/backups.hpp"
#include "db/connection.hpp"
#include "db/open_store.hpp"
#include "db/step_hook.hpp"

namespace harvo::testing {

// Runs `body` in a forked child, which ends with exit code 0 when `body` returns; answers
// whether the child was killed instead. The caller must hold no open database connection.
template <class Body>
bool killed_in_child(Body&& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Runs `body` in a forked child and answers the text it returns, or nothing when the child did not
// end that way. For work done as another user, say, whose rights the test itself keeps.
template <class Body>
std::optional<std::string> text_from_child(Body&& body) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return std::nullopt;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_ends[0]);
    const std::string text = body();
    const bool sent = ::write(pipe_ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; pid > 0 && (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// Runs `body` in a forked child and answers the number it returns, or nothing when the child did
// not end that way. For what only a process of its own can tell, such as its peak memory.
template <class Body>
std::optional<std::int64_t> number_from_child(Body&& body) {
  auto bytes = text_from_child([&] {
    const std::int64_t number = body();
    return std::string(reinterpret_cast<const char*>(&number), sizeof number);
  });
  if (!bytes || bytes->size() != sizeof(std::int64_t)) return std::nullopt;
  std::int64_t number = 0;
  std::memcpy(&number, bytes->data(), sizeof number);
  return number;
}

// The step at which a child dies (see die_at).
template <class Step>
struct DyingStep {
  static inline Step step{};
  static void reached(Step s) {
    if (s == step) std::raise(SIGKILL);
  }
};

// From now on the process dies, as a killed program does, when a change to the files reaches
// `step` (db/step_hook.hpp). Meant for a child of killed_in_child.
template <class Step>
void die_at(Step step) {
  DyingStep<Step>::step = step;
  db::StepHook<Step>::set(&DyingStep<Step>::reached);
}

// Opens the store file, runs `sql` and dies: what `sql` committed then lies only in the file's
// log, and no connection is left to fold it in.
inline bool write_then_die(const std::filesystem::path& file, const std::string& sql) {
  return killed_in_child([&] {
    auto c = db::open_and_migrate(file);
    if (!c || !c->exec("PRAGMA wal_autocheckpoint = 0") || !c->exec(sql)) return;
    std::raise(SIGKILL);
  });
}

// A store whose first row ('前の人') is in its file and whose last row ('ログの人') is only in its
// log, as a program killed during ordinary work leaves it.
inline void make_store_with_log(const std::filesystem::path& file) {
  {
    auto c = db::open_and_migrate(file);
    ASSERT_TRUE(c && c->exec("INSERT INTO staff (name) VALUES ('前の人')"));
  }
  ASSERT_TRUE(write_then_die(file, "INSERT INTO staff (name) VALUES ('ログの人')"));
  ASSERT_GT(std::filesystem::file_size(db::wal_path(file)), 0u);
}

}  // namespace harvo::testing
