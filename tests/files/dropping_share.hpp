#pragma once

// A folder shown from elsewhere, as a network share is: bindfs (FUSE) over a folder of its own,
// run in the foreground by the test so that its connection can drop for real. Once its process is
// killed, the mount point answers every call with ENOTCONN ("transport endpoint is not
// connected"), and every file opened there stays cut off, as with a share whose server went away.
// Needs bindfs and the right to mount; a test without them is skipped.

#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

extern char** environ;

namespace harvo::testing {

class DroppingShare {
 public:
  // Shows `backing` at `folder`.
  DroppingShare(std::filesystem::path backing, std::filesystem::path folder)
      : backing_(std::move(backing)), folder_(std::move(folder)) {
    connect();
  }
  ~DroppingShare() {
    drop();
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  DroppingShare(const DroppingShare&) = delete;
  DroppingShare& operator=(const DroppingShare&) = delete;

  bool connected() const { return pid_ > 0; }

  // The connection drops: the share's process is killed, and its mount stays, answering nothing.
  void drop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  // The share connected again: the dead mount goes, and a new one takes its place.
  bool reconnect() {
    drop();
    if (mounted_ && ::umount2(folder_.c_str(), MNT_DETACH) == 0) mounted_ = false;
    return connect();
  }

 private:
  bool connect() {
    const char* argv[] = {"bindfs", "-f", backing_.c_str(), folder_.c_str(), nullptr};
    if (::posix_spawnp(&pid_, "bindfs", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      pid_ = -1;
      return false;
    }
    // Mounted once the folder lies on a disk other than its parent's.
    for (int tries = 0; tries < 500; ++tries) {
      struct stat at {}, parent {};
      if (::stat(folder_.c_str(), &at) == 0 && ::stat(folder_.parent_path().c_str(), &parent) == 0 &&
          at.st_dev != parent.st_dev) {
        mounted_ = true;
        return true;
      }
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    drop();
    return false;
  }

  std::filesystem::path backing_;
  std::filesystem::path folder_;
  pid_t pid_ = -1;
  bool mounted_ = false;
};

// A data folder `name` on a share of `root`/server mounted at `root`/share, whose connection has
// dropped: answers the folder's path through the share, or nothing where no share could be mounted.
// `share` keeps the dead mount for as long as the caller needs it.
inline std::optional<std::filesystem::path> folder_on_a_dropped_share(const std::filesystem::path& root,
                                                                      const std::string& name,
                                                                      std::optional<DroppingShare>& share) {
  std::filesystem::create_directories(root / "server" / name);
  std::filesystem::create_directories(root / "share");
  share.emplace(root / "server", root / "share");
  if (!share->connected()) return std::nullopt;
  share->drop();
  return root / "share" / name;
}

}  // namespace harvo::testing
