#pragma once

// Another program that uses SQLite on a file beside the program under test (a backup or sync tool,
// a database viewer): the machine's sqlite3 command, a process of its own, so that its locks are
// separate from the test's, with the machine's own SQLite. Closing the file, it folds the log into
// it and removes it when it finds no other program holding the file. And what a process other than
// this one sees of the locks on a file.

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "db/child_process.hpp"

extern char** environ;

namespace harvo::testing {

namespace other_program_detail {

// The other program on `file`, its standard input and output on pipes of the caller's: `to` writes
// to it, `from` reads what it prints. False when it could not be started. No other program started
// meanwhile gets the pipes: each ends when the caller closes its own.
inline bool start(const std::filesystem::path& file, const std::optional<std::string>& statement, pid_t& pid, int& to,
                  int& from) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return false;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::string program = "sqlite3", batch = "-batch", bail = "-bail", wait = "-cmd", timeout = ".timeout 5000",
              path = file.string(), sql = statement.value_or("");
  char* argv[] = {program.data(), batch.data(), bail.data(), wait.data(), timeout.data(), path.data(),
                  statement ? sql.data() : nullptr, nullptr};
  const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  to = in[1];
  from = out[0];
  if (spawned == 0) return true;
  ::close(to);
  ::close(from);
  return false;
}

// What the program prints up to the end of its output, or up to and with `until` when given.
inline std::string read_from(int from, const std::optional<std::string>& until = std::nullopt) {
  std::string text;
  char c = 0;
  for (;;) {
    const ssize_t n = ::read(from, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text += c;
    if (until && text.ends_with(*until)) return text;
  }
}

inline bool ended_well(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace other_program_detail

// The other program, having run `sql` on `file`, keeping the file open, and with it every lock
// SQLite holds (a transaction that `sql` began included), until it lets go.
class OtherProgram {
 public:
  OtherProgram(const std::filesystem::path& file, const std::string& sql) {
    if (!other_program_detail::start(file, std::nullopt, pid_, to_, from_)) return;
    const std::string script = sql + ";\n.print ready\n";
    ready_ = ::write(to_, script.data(), script.size()) == static_cast<ssize_t>(script.size()) &&
             other_program_detail::read_from(from_, "ready\n").ends_with("ready\n");
  }
  ~OtherProgram() { let_go(); }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  // Whether the statements ran and the file is held.
  bool ready() const { return ready_; }

  // Ends the program, as a program that is closed lets go of its locks.
  void let_go() {
    if (pid_ <= 0) return;
    ::close(to_);
    ::close(from_);
    (void)other_program_detail::ended_well(pid_);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  bool ready_ = false;
};

// What `sql` prints, run on `file` by the other program (the first column of every row, one a
// line); nothing when it could not run it.
inline std::optional<std::string> other_program_runs(const std::filesystem::path& file, const std::string& sql) {
  pid_t pid = -1;
  int to = -1, from = -1;
  if (!other_program_detail::start(file, sql, pid, to, from)) return std::nullopt;
  ::close(to);
  std::string text = other_program_detail::read_from(from);
  ::close(from);
  if (!other_program_detail::ended_well(pid)) return std::nullopt;
  return text;
}

// Whether a process other than this one finds a lock on bytes [start, start + length) of `file`;
// nothing when it cannot ask.
inline std::optional<bool> locked_for_others(const std::filesystem::path& file, off_t start, off_t length) {
  auto seen = number_from_child([&]() -> std::int64_t {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = length;
    if (::fcntl(fd, F_GETLK, &probe) != 0) return -1;
    return probe.l_type == F_UNLCK ? 0 : 1;
  });
  if (!seen || *seen < 0) return std::nullopt;
  return *seen == 1;
}

}  // namespace harvo::testing
