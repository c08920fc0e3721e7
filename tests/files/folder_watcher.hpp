#pragma once

// Acts on every new entry of a folder the moment it appears, on a thread of its own, as a sync
// client or a second user of a shared folder does: the race is the real one, not a step the code
// under test announces.

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace harvo::testing {

class FolderWatcher {
 public:
  using Act = std::function<void(const std::filesystem::path& folder, const std::string& name)>;

  FolderWatcher(std::filesystem::path folder, Act act) : folder_(std::move(folder)), act_(std::move(act)) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) ::inotify_add_watch(fd_, folder_.c_str(), IN_CREATE | IN_MOVED_TO);
    thread_ = std::thread([this] { run(); });
  }
  ~FolderWatcher() {
    stop_ = true;
    thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

 private:
  void run() {
    alignas(inotify_event) char buffer[4096];
    while (!stop_ && fd_ >= 0) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        auto* event = reinterpret_cast<inotify_event*>(buffer + at);
        if (event->len > 0) act_(folder_, event->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  std::filesystem::path folder_;
  Act act_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace harvo::testing
