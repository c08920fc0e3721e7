#include "files/scratch_folder.hpp"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <utility>

namespace harvo::files {
namespace fs = std::filesystem;

Expected<ScratchFolder, Error> ScratchFolder::make() {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return std::unexpected(Error::from_errno(ec.value()));
  // mkdtemp makes the folder with mode 0700 under a name nobody could have guessed.
  std::string name = (temp / "harvo-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) return std::unexpected(Error::from_errno(errno));
  return ScratchFolder(fs::path(name));
}

ScratchFolder::ScratchFolder(ScratchFolder&& o) noexcept : path_(std::exchange(o.path_, fs::path())) {}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

}  // namespace harvo::files
