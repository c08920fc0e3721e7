#include "files/target.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace harvo::files {
namespace fs = std::filesystem;

namespace {

// As many links in a row as the system itself follows.
constexpr int kMostLinks = 40;

Expected<Target, Error> open_at(std::vector<fs::path> spellings) {
  const fs::path& path = spellings.back();
  const std::string name = path.filename().string();
  // The system would read a name only up to a NUL byte and so reach another file.
  if (name.empty() || path.native().find('\0') != std::string::npos) return std::unexpected(Error::from_errno(ENOENT));
  fs::path folder = path.parent_path();
  auto opened = Folder::open(folder.empty() ? fs::path(".") : folder);
  if (!opened) return std::unexpected(opened.error());
  return Target{std::move(*opened), name, std::move(spellings)};
}

}  // namespace

bool Target::holds_other_than_a_file() const {
  struct stat st {};
  if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno != ENOENT;
  return !S_ISREG(st.st_mode);
}

Expected<Target, Error> open_target(const fs::path& path) { return open_at({path}); }

Expected<Target, Error> open_chosen_target(const fs::path& path) {
  std::vector<fs::path> spellings{path};
  for (int hop = 0; hop < kMostLinks; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(spellings.back(), ec))) break;
    fs::path to = fs::read_symlink(spellings.back(), ec);
    if (ec) break;
    spellings.push_back(to.is_absolute() ? to : spellings.back().parent_path() / to);
  }
  return open_at(std::move(spellings));
}

}  // namespace harvo::files
