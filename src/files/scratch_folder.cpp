#include "files/scratch_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "files/unique_name.hpp"

namespace harvo::files {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kScratchPrefix = ".harvo-scratch-";
constexpr std::size_t kUniqueLetters = 6;
constexpr int kAttempts = 100;

}  // namespace

bool is_scratch_folder_name(std::string_view name) { return is_unique_name(name, kScratchPrefix, kUniqueLetters); }

Expected<ScratchFolder, Error> ScratchFolder::make(const fs::path& parent) {
  auto opened = Folder::open(parent);
  if (!opened) return std::unexpected(opened.error());
  return make_in(*opened);
}

Expected<ScratchFolder, Error> ScratchFolder::make_in(const Folder& parent) {
  // A folder of its own, which the scratch folder keeps open for its removal whatever becomes
  // of the caller's.
  auto own_parent = Folder::open(parent.path_of("."));
  if (!own_parent) return std::unexpected(own_parent.error());
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string name = unique_name(kScratchPrefix, kUniqueLetters);
    // Mode 0700: no one else may enter it. mkdir never takes a name that something (a link
    // included) already holds.
    if (::mkdirat(own_parent->fd(), name.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(Error::from_errno(errno));
    }
    auto self = Folder::open_inside(*own_parent, name);
    if (!self) {
      ::unlinkat(own_parent->fd(), name.c_str(), AT_REMOVEDIR);
      return std::unexpected(self.error());
    }
    return ScratchFolder(std::move(*own_parent), std::move(name), std::move(*self));
  }
  return std::unexpected(Error::from_errno(EEXIST));
}

ScratchFolder::ScratchFolder(ScratchFolder&& o) noexcept
    : parent_(std::move(o.parent_)), name_(std::exchange(o.name_, std::string())), self_(std::move(o.self_)) {}

ScratchFolder::~ScratchFolder() {
  if (name_.empty()) return;
  std::error_code ignored;
  fs::remove_all(parent_.path_of(name_), ignored);
}

}  // namespace harvo::files
