#pragma once

// A folder shown at a second place through bindfs (FUSE), with the options given: a disk that a
// program of its own serves, as a network share is, whose rules (its modes, its owners) are set by
// its mount. A lock taken through one mount of it is not seen through another, as on a share that
// two machines mount. Needs bindfs and the right to mount; a test without them is skipped.

#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace harvo::testing {

class BindfsMount {
 public:
  // Shows `backing` at `folder`, with bindfs's `options` ("" for none).
  BindfsMount(const std::filesystem::path& backing, std::filesystem::path folder, const std::string& options)
      : folder_(std::move(folder)) {
    std::vector<const char*> argv{"bindfs"};
    if (!options.empty()) argv.insert(argv.end(), {"-o", options.c_str()});
    argv.insert(argv.end(), {backing.c_str(), folder_.c_str(), nullptr});
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "bindfs", nullptr, nullptr, const_cast<char**>(argv.data()), environ) != 0) return;
    int status = 0;
    mounted_ = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  ~BindfsMount() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  BindfsMount(const BindfsMount&) = delete;
  BindfsMount& operator=(const BindfsMount&) = delete;

  bool mounted() const { return mounted_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
};

}  // namespace harvo::testing
