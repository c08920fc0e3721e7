#pragma once

// Another program that has a database file open (a database viewer, a sync tool): a program of its
// own that runs statements on it through SQLite and keeps its connection, and with it every lock
// SQLite holds, until the test lets it go. And what a process other than this one sees of the
// locks on a file.

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "db/child_process.hpp"

namespace harvo::testing {

class AnotherProgram {
 public:
  // Runs `sql` on `file` in a program of its own (Python's SQLite) and keeps the connection open,
  // a transaction that `sql` began included.
  AnotherProgram(const std::filesystem::path& file, const std::string& sql) {
    static constexpr const char* kScript =
        "import sqlite3, sys\n"
        "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
        "c.executescript(sys.argv[2])\n"
        "print('ready', flush=True)\n"
        "sys.stdin.read()\n";
    int to_it[2], from_it[2];
    if (::pipe2(to_it, O_CLOEXEC) != 0) return;
    if (::pipe2(from_it, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_it[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_it[1], 1);
    const std::string path = file.string();
    char* argv[] = {const_cast<char*>("python3"), const_cast<char*>("-c"), const_cast<char*>(kScript),
                    const_cast<char*>(path.c_str()), const_cast<char*>(sql.c_str()), nullptr};
    if (::posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_it[0]);
    ::close(from_it[1]);
    stdin_ = to_it[1];
    char said[6] = {};
    std::size_t got = 0;
    while (pid_ > 0 && got < sizeof said) {
      const ssize_t n = ::read(from_it[0], said + got, sizeof said - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    ::close(from_it[0]);
    ready_ = std::string_view(said, got) == "ready\n";
  }
  ~AnotherProgram() { let_go(); }
  AnotherProgram(const AnotherProgram&) = delete;
  AnotherProgram& operator=(const AnotherProgram&) = delete;

  // Whether the statements ran and the connection is held.
  bool ready() const { return ready_; }

  // Ends the program, as a program that is closed lets go of its locks.
  void let_go() {
    if (stdin_ >= 0) ::close(stdin_);
    stdin_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  bool ready_ = false;
};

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
