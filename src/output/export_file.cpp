#include "output/export_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace harvo::output {

namespace {

mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

Expected<void, Error> write_export_file(const std::filesystem::path& chosen, std::string_view bytes) {
  if (chosen.empty() || !chosen.has_filename()) return std::unexpected(Error::from_errno(ENOENT));
  // A link stays a link: the file it points to is the one replaced.
  std::filesystem::path target = chosen;
  std::error_code ec;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(chosen, ec))) {
    auto resolved = std::filesystem::weakly_canonical(chosen, ec);
    if (ec) return std::unexpected(Error::from_errno(ec.value()));
    target = resolved;
  }
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  // GCC 12 at -O3 sees an overlap in std::string's insert that cannot happen (its bug 105651).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
  std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
#pragma GCC diagnostic pop
  int fd = mkstemp(temp.data());
  if (fd < 0) return std::unexpected(Error::from_errno(errno));
  auto fail = [&](int err) -> Expected<void, Error> {
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    return std::unexpected(Error::from_errno(err));
  };

  struct stat existing{};
  mode_t mode = new_file_mode();
  if (stat(target.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return fail(EISDIR);
    mode = existing.st_mode & 07777;
  }
  if (fchmod(fd, mode) != 0) return fail(errno);

  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (fsync(fd) != 0) return fail(errno);
  int closed = close(fd);
  fd = -1;
  if (closed != 0) return fail(errno);
  if (rename(temp.c_str(), target.c_str()) != 0) return fail(errno);
  return {};
}

}  // namespace harvo::output
