#include "db/data_files.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProfilesFolder = "stores";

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

// The data folder and every entry of its profiles folder: a profile's folder stores/<id> may
// itself be a link to a folder elsewhere.
std::vector<fs::path> data_folders(const fs::path& data_dir) {
  std::vector<fs::path> out{data_dir};
  std::error_code ec;
  for (fs::directory_iterator it(data_dir / kProfilesFolder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    out.push_back(it->path());
  }
  return out;
}

}  // namespace

bool is_in_data_folder(const fs::path& target, const fs::path& data_dir) {
  const std::vector<fs::path> folders = data_folders(data_dir);
  for (fs::path p = resolved(target);; p = p.parent_path()) {
    if (std::any_of(folders.begin(), folders.end(), [&](const fs::path& f) { return same_folder_on_disk(p, f); })) {
      return true;
    }
    if (p == p.parent_path()) return false;  // the root
  }
}

}  // namespace harvo::db
