#include "db/file_flush.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

Result<void> flush(const fs::path& p, int flags) {
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return std::unexpected(Error::from_errno(errno));
  int synced = ::fsync(fd);
  int err = errno;
  ::close(fd);
  if (synced != 0) return std::unexpected(Error::from_errno(err));
  return {};
}

}  // namespace

Result<void> flush_file(const fs::path& file) { return flush(file, 0); }
Result<void> flush_folder(const fs::path& folder) { return flush(folder, O_DIRECTORY); }

fs::path folder_of(const fs::path& file) {
  fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

}  // namespace harvo::db
