#include "output/export_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace harvo::output {

namespace {

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec) && !ec) return true;
  // Not there yet (a log file comes and goes): compare the resolved names.
  auto ca = std::filesystem::weakly_canonical(a, ec);
  if (ec) return false;
  auto cb = std::filesystem::weakly_canonical(b, ec);
  return !ec && ca == cb;
}

mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool is_store_database_file(const std::filesystem::path& target, const std::optional<std::string>& db_file) {
  if (!db_file || db_file->empty()) return false;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    if (same_file(target, *db_file + suffix)) return true;
  }
  return false;
}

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
