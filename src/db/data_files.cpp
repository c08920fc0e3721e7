#include "db/data_files.hpp"

#include <array>
#include <string_view>

#include "db/store_swap.hpp"

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStoreDatabase = "shift.db";
constexpr std::string_view kRegistry = "stores.sqlite";
constexpr std::string_view kProfilesFolder = "stores";
// The log files, and the files a store swap keeps beside the store: an interrupted one may have
// left the only whole copy of the store there.
constexpr std::array<std::string_view, 6> kCompanions = {"", "-wal", "-shm", "-journal", kIncomingEnding, kEarlierAsideEnding};

bool is_database_or_companion(const fs::path& name, std::string_view database) {
  const std::string& text = name.native();
  if (!text.starts_with(database)) return false;
  std::string_view rest = std::string_view(text).substr(database.size());
  for (std::string_view companion : kCompanions) {
    if (rest == companion) return true;
  }
  return false;
}

// The path with every link, "." and ".." of its existing part resolved; the rest as written.
fs::path resolved(const fs::path& p) {
  std::error_code ec;
  fs::path out = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? fs::absolute(p, ec).lexically_normal() : out;
}

// The same folder: one that exists is compared by identity (a link or a second mount of it is
// the same folder), one that does not by its resolved name.
bool same_folder_on_disk(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec) && !ec) return true;
  return resolved(a) == resolved(b);
}

// A profile's folder is stores/<id>; it may itself be a link to a folder elsewhere.
bool is_profile_folder(const fs::path& folder, const fs::path& data_dir) {
  const fs::path profiles = data_dir / kProfilesFolder;
  if (same_folder_on_disk(folder.parent_path(), profiles)) return true;
  std::error_code ec;
  for (fs::directory_iterator it(profiles, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code same;
    if (fs::equivalent(it->path(), folder, same) && !same) return true;
  }
  return false;
}

}  // namespace

bool is_data_folder_file(const fs::path& target, const fs::path& data_dir) {
  const fs::path file = resolved(target);
  const fs::path folder = file.parent_path();
  const fs::path name = file.filename();
  if (is_database_or_companion(name, kRegistry)) return same_folder_on_disk(folder, data_dir);
  if (!is_database_or_companion(name, kStoreDatabase)) return false;
  return same_folder_on_disk(folder, data_dir) || is_profile_folder(folder, data_dir);
}

}  // namespace harvo::db
