#pragma once

// Work done as another user of the machine, as a second account on a shared PC, or the program run
// by a user who is not root. Only root may act as another user: where the tests run as root, the
// work runs in a child process as `nobody`; where they do not, nothing can stand for another user,
// and `available()` says so.

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

namespace harvo::testing {

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

struct AnotherUser {
  static bool available() { return ::geteuid() == 0; }

  // Runs `body` in a child process as `nobody` and answers the number it returns (0 to 255), or
  // nothing when the child could not become that user or ended otherwise.
  template <class Body>
  static std::optional<int> run(Body&& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setresgid(kNoGroup, kNoGroup, kNoGroup) != 0 ||
          ::setresuid(kNobody, kNobody, kNobody) != 0) {
        ::_exit(255);
      }
      ::_exit(body() & 0xff);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 255) {
      return std::nullopt;
    }
    return WEXITSTATUS(status);
  }

  // Gives `path` (not following a link) to `nobody`.
  static bool give(const std::filesystem::path& path) { return ::lchown(path.c_str(), kNobody, kNoGroup) == 0; }
};

}  // namespace harvo::testing
