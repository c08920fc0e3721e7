#pragma once

// Another program that uses SQLite on a store beside the program under test (a backup or sync
// tool, a viewer): the machine's sqlite3 command, a process of its own, so that its locks are
// separate from the test's, with the machine's own SQLite. It opens the file, runs one statement
// and closes it; closing, it folds the log into the file and removes it when it finds no other
// program holding the file.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

extern char** environ;

namespace harvo::testing {

namespace other_program_detail {

// The other program on `file`, its standard input and output on pipes of the caller's: `to` writes
// to it, `from` reads what it prints. False when it could not be started.
inline bool start(const std::filesystem::path& file, const std::optional<std::string>& statement, pid_t& pid, int& to,
                  int& from) {
  int in[2], out[2];
  if (::pipe(in) != 0) return false;
  if (::pipe(out) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  for (const int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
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

// The other program holding `file` under its write lock (in rollback-journal mode, as a viewer
// that edits it does) until this goes.
class OtherProgramHolding {
 public:
  explicit OtherProgramHolding(const std::filesystem::path& file) {
    if (!other_program_detail::start(file, std::nullopt, pid_, to_, from_)) return;
    const std::string held = "PRAGMA journal_mode = DELETE;\nBEGIN EXCLUSIVE;\n.print held\n";
    holding_ = ::write(to_, held.data(), held.size()) == static_cast<ssize_t>(held.size()) &&
               other_program_detail::read_from(from_, "held\n").ends_with("held\n");
  }
  ~OtherProgramHolding() {
    if (pid_ <= 0) return;
    ::close(to_);  // the program ends, letting go
    ::close(from_);
    (void)other_program_detail::ended_well(pid_);
  }
  OtherProgramHolding(const OtherProgramHolding&) = delete;
  OtherProgramHolding& operator=(const OtherProgramHolding&) = delete;

  bool holding() const { return holding_; }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  bool holding_ = false;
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

}  // namespace harvo::testing
