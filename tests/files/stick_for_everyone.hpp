#pragma once

// A stick formatted for other systems (exFAT) that the administrator mounted for everyone, as a
// desktop does: every file and folder shows as root's, mode 0777, whoever made it, and the system
// lets only root set a mode there (any other user's chmod is refused with EPERM), as on a network
// share mounted the same way. Made for real: an image file on a loop device, formatted by
// mkfs.exfat and mounted by the exFAT driver (exfat-fuse) with uid=0,gid=0,umask=000. Needs those
// tools, a free loop device and the right to mount; a test without them is skipped.

#include <fcntl.h>
#include <linux/loop.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace harvo::testing {

class StickForEveryone {
 public:
  // The stick's image is `image` (made here, of a few MiB); the stick shows at `folder`.
  StickForEveryone(const std::filesystem::path& image, std::filesystem::path folder) : folder_(std::move(folder)) {
    constexpr off_t kBytes = 64 << 20;
    const int img = ::open(image.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (img < 0) return;
    const bool formatted = ::ftruncate(img, kBytes) == 0 && run({"mkfs.exfat", image.string()});
    const int loop = formatted ? attach(img) : -1;
    ::close(img);
    if (loop < 0) return;
    // The loop device lets go of the image once the driver no longer holds it.
    mounted_ = run({"mount.exfat-fuse", "-o", "uid=0,gid=0,umask=000", device_, folder_.string()});
    ::close(loop);
  }
  // Lazily, so that files still open there (a store's connection) do not keep it.
  ~StickForEveryone() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  StickForEveryone(const StickForEveryone&) = delete;
  StickForEveryone& operator=(const StickForEveryone&) = delete;

  bool mounted() const { return mounted_; }

 private:
  // Runs a tool quietly; answers whether it ended well.
  static bool run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    ::posix_spawn_file_actions_init(&quiet);
    ::posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool spawned = ::posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ) == 0;
    ::posix_spawn_file_actions_destroy(&quiet);
    int status = 0;
    return spawned && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // Puts the image on a free loop device, which goes when its last user closes it; answers the
  // device opened, or -1. Another test may take the same device in the meantime: the next is tried.
  int attach(int img) {
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) return -1;
    int loop = -1;
    for (int attempt = 0; attempt < 8 && loop < 0; ++attempt) {
      const int n = ::ioctl(control, LOOP_CTL_GET_FREE);
      if (n < 0) break;
      device_ = "/dev/loop" + std::to_string(n);
      loop = ::open(device_.c_str(), O_RDWR | O_CLOEXEC);
      if (loop < 0) continue;
      loop_config config{};
      config.fd = static_cast<__u32>(img);
      config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
      if (::ioctl(loop, LOOP_CONFIGURE, &config) != 0) {
        ::close(loop);
        loop = -1;
      }
    }
    ::close(control);
    return loop;
  }

  std::filesystem::path folder_;
  std::string device_;
  bool mounted_ = false;
};

}  // namespace harvo::testing
