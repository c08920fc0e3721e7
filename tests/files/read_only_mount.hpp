#pragma once

// A folder made read-only for everyone, root included, by a read-only bind mount of itself, as a
// disc or a write-protected stick would be. Mounting needs the right to; a test without it is
// skipped.

#include <sys/mount.h>

#include <filesystem>
#include <utility>

namespace harvo::testing {

// A folder mounted at `at` by a bind mount, as a second disk a folder may lie on; undone on
// destruction.
class BindMount {
 public:
  BindMount(const std::filesystem::path& folder, std::filesystem::path at) : at_(std::move(at)) {
    mounted_ = ::mount(folder.c_str(), at_.c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  ~BindMount() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::filesystem::path& at() const { return at_; }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
};

class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(const std::filesystem::path& folder) : self_(folder, folder) {
    read_only_ = self_.mounted() &&
                 ::mount(nullptr, self_.at().c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

  bool read_only() const { return read_only_; }

 private:
  BindMount self_;
  bool read_only_ = false;
};

}  // namespace harvo::testing
