#include "update/package_install.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

namespace harvo::update {
namespace {

namespace fs = std::filesystem;
using ArchivePtr = std::unique_ptr<archive, decltype(&archive_read_free)>;

ArchivePtr open_archive(std::string_view bytes) {
  ArchivePtr a(archive_read_new(), archive_read_free);
  if (!a) return a;
  archive_read_support_format_tar(a.get());
  archive_read_support_filter_gzip(a.get());
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) a.reset();
  return a;
}

std::string archive_error(archive* a) {
  const char* e = archive_error_string(a);
  return e ? e : "the package cannot be read";
}

// The entry's path as components, with "." components dropped; nothing when it names a place
// outside the folder (absolute, or with a ".." anywhere).
std::optional<std::vector<std::string>> relative_components(std::string_view path) {
  if (path.empty() || path.front() == '/') return std::nullopt;
  std::vector<std::string> parts;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

std::string joined(const std::vector<std::string>& parts, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  return out;
}

// A link's target must stay inside: relative, its ".." only at the start and no more of them than
// the link's own depth. Together with "nothing is written through a link", every link then
// resolves inside the folder, whatever other links it passes.
bool link_stays_inside(std::string_view target, std::size_t link_depth) {
  if (target.empty() || target.front() == '/') return false;
  std::size_t ups = 0;
  bool names_started = false;
  while (!target.empty()) {
    std::size_t slash = target.find('/');
    std::string_view part = target.substr(0, slash);
    if (part == "..") {
      if (names_started) return false;
      ++ups;
    } else if (!part.empty() && part != ".") {
      names_started = true;
    }
    if (slash == std::string_view::npos) break;
    target.remove_prefix(slash + 1);
  }
  return ups <= link_depth;
}

struct Entry {
  std::vector<std::string> parts;  // empty for the folder itself
  mode_t type = 0;
  std::string link_target;
  mode_t perm = 0;
};

// Reads every entry header and refuses the archive at the first one that could reach outside.
// `each` sees every accepted entry with its archive positioned at the entry's data.
Expected<void, std::string> walk(std::string_view bytes, std::string_view required_file,
                                      const std::function<Expected<void, std::string>(archive*, const Entry&)>& each) {
  ArchivePtr a = open_archive(bytes);
  if (!a) return std::unexpected("the package is not an archive");
  std::set<std::string> links;
  bool has_required = false;
  while (true) {
    archive_entry* e = nullptr;
    int rc = archive_read_next_header(a.get(), &e);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK) return std::unexpected(archive_error(a.get()));
    const char* name = archive_entry_pathname(e);
    std::string shown = name ? name : "";
    std::optional<std::vector<std::string>> parts;
    if (name) parts = relative_components(name);
    if (!parts) return std::unexpected("the package has an entry outside the program folder: " + shown);
    if (archive_entry_hardlink(e)) return std::unexpected("the package has a hard link: " + shown);
    Entry entry{.parts = std::move(*parts), .type = archive_entry_filetype(e), .link_target = {},
                .perm = archive_entry_perm(e)};
    if (entry.type != AE_IFREG && entry.type != AE_IFDIR && entry.type != AE_IFLNK) {
      return std::unexpected("the package has an entry that is no file, folder or link: " + shown);
    }
    for (std::size_t i = 1; i < entry.parts.size(); ++i) {
      if (links.contains(joined(entry.parts, i))) return std::unexpected("the package writes through a link: " + shown);
    }
    if (entry.parts.empty()) {
      if (entry.type != AE_IFDIR) return std::unexpected("the package has an entry outside the program folder: " + shown);
      continue;
    }
    if (entry.type == AE_IFLNK) {
      const char* target = archive_entry_symlink(e);
      entry.link_target = target ? target : "";
      if (!link_stays_inside(entry.link_target, entry.parts.size() - 1)) {
        return std::unexpected("the package has a link leading outside the program folder: " + shown);
      }
      links.insert(joined(entry.parts, entry.parts.size()));
    }
    if (entry.type == AE_IFREG && entry.parts.size() == 1 && entry.parts[0] == required_file) has_required = true;
    if (each) {
      if (auto r = each(a.get(), entry); !r) return r;
    }
  }
  if (!has_required) return std::unexpected("the package holds no program file " + std::string(required_file));
  return {};
}

std::string os_error(const std::string& what, const fs::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

Expected<void, std::string> write_entry(archive* a, const Entry& entry, const fs::path& root) {
  fs::path path = root;
  for (const auto& p : entry.parts) path /= p;
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return std::unexpected("cannot create " + path.parent_path().string() + ": " + ec.message());
  if (entry.type == AE_IFDIR) {
    if (::mkdir(path.c_str(), 0755) != 0) {
      struct stat st {};
      if (errno != EEXIST || ::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return std::unexpected(os_error("cannot create", path));
      }
    }
    return {};
  }
  if (entry.type == AE_IFLNK) {
    if (::symlink(entry.link_target.c_str(), path.c_str()) != 0) return std::unexpected(os_error("cannot link", path));
    return {};
  }
  // A new file only: an entry given twice, or a name taken by a link, is an error rather than a
  // write through whatever is there.
  mode_t mode = (entry.perm & 0755) | 0600;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return std::unexpected(os_error("cannot create", path));
  std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { ::close(*f); });
  const void* block = nullptr;
  std::size_t size = 0;
  la_int64_t offset = 0;
  la_int64_t written = 0;
  while (true) {
    int rc = archive_read_data_block(a, &block, &size, &offset);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK) return std::unexpected(archive_error(a));
    if (offset != written && ::lseek(fd, offset, SEEK_SET) < 0) return std::unexpected(os_error("cannot write", path));
    const char* p = static_cast<const char*>(block);
    std::size_t left = size;
    while (left > 0) {
      ssize_t n = ::write(fd, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(os_error("cannot write", path));
      }
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    written = offset + static_cast<la_int64_t>(size);
  }
  if (::ftruncate(fd, written) != 0 || ::fsync(fd) != 0) return std::unexpected(os_error("cannot write", path));
  if (::fchmod(fd, mode) != 0) return std::unexpected(os_error("cannot set the mode of", path));
  return {};
}

// A new, empty folder beside `dir` whose name starts with "." + dir's name + `tag`.
Expected<fs::path, std::string> folder_beside(const fs::path& dir, const std::string& tag) {
  // GCC 12 at -O3 sees an overlap in std::string's insert that cannot happen (its bug 105651).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
  std::string pattern = (dir.parent_path() / ("." + dir.filename().string() + tag + "-XXXXXX")).string();
#pragma GCC diagnostic pop
  if (!::mkdtemp(pattern.data())) return std::unexpected(os_error("cannot create a folder beside", dir));
  return fs::path(pattern);
}

}  // namespace

Expected<void, std::string> check_package(std::string_view archive, std::string_view required_file) {
  return walk(archive, required_file, nullptr);
}

Expected<void, std::string> install_package(std::string_view archive, const fs::path& program_dir,
                                                 std::string_view required_file) {
  fs::path dir = program_dir.lexically_normal();
  if (dir.has_filename() == false) dir = dir.parent_path();
  if (!dir.is_absolute() || dir.filename().empty() || dir == dir.root_path()) {
    return std::unexpected("the program folder cannot be replaced: " + program_dir.string());
  }
  // Every entry is checked before the first byte is written.
  if (auto r = check_package(archive, required_file); !r) return r;

  auto staging = folder_beside(dir, ".update");
  if (!staging) return std::unexpected(staging.error());
  std::error_code ignored;
  auto unpacked = walk(archive, required_file,
                       [&](struct archive* a, const Entry& e) { return write_entry(a, e, *staging); });
  if (!unpacked) {
    fs::remove_all(*staging, ignored);
    return unpacked;
  }
  ::chmod(staging->c_str(), 0755);

  auto old = folder_beside(dir, ".old");
  if (!old) {
    fs::remove_all(*staging, ignored);
    return std::unexpected(old.error());
  }
  // The empty placeholder is replaced by the old folder, then the new one takes the old name.
  if (::rename(dir.c_str(), old->c_str()) != 0) {
    std::string why = os_error("cannot move aside", dir);
    fs::remove_all(*staging, ignored);
    fs::remove(*old, ignored);
    return std::unexpected(why);
  }
  if (::rename(staging->c_str(), dir.c_str()) != 0) {
    std::string why = os_error("cannot move in", dir);
    ::rename(old->c_str(), dir.c_str());
    fs::remove_all(*staging, ignored);
    return std::unexpected(why);
  }
  fs::remove_all(*old, ignored);
  return {};
}

}  // namespace harvo::update
