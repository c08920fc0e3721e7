#pragma once

// A folder made read-only for everyone, root included, by a read-only bind mount of itself, as a
// disc or a write-protected stick would be. Mounting needs the right to; a test without it is
// skipped.

#include <sys/mount.h>

#include <filesystem>

namespace harvo::testing {

class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(std::filesystem::path folder) : folder_(std::move(folder)) {
    if (::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
    mounted_ = true;
    read_only_ = ::mount(nullptr, folder_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  ~ReadOnlyMount() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  ReadOnlyMount(const ReadOnlyMount&) = delete;
  ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

  bool read_only() const { return read_only_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  bool read_only_ = false;
};

}  // namespace harvo::testing
