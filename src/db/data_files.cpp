#include "db/data_files.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProfilesFolder = "stores";
constexpr std::string_view kBackupFolder = "backup";

fs::path as_written(const fs::path& p) {
  std::error_code ec;
  return fs::absolute(p, ec).lexically_normal();
}

// Whether `outer` holds `inner` or is it, compared name by name; a trailing "/" does not count.
bool holds(const fs::path& outer, const fs::path& inner) {
  auto o = outer.begin(), i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // the empty last name of a path ending in "/"
    if (i == inner.end() || *o != *i) return false;
  }
  return true;
}

// The folders the program keeps in the data folder, each as it is now reached: the data folder,
// its profiles folder and every entry there, and the "backup" folder of each store folder.
std::vector<files::Identity> kept_folders(const fs::path& data_dir) {
  std::vector<fs::path> folders{data_dir, data_dir / kProfilesFolder};
  std::error_code ec;
  for (fs::directory_iterator it(data_dir / kProfilesFolder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    folders.push_back(it->path());
  }
  for (std::size_t n = folders.size(), i = 0; i < n; ++i) {
    if (i != 1) folders.push_back(folders[i] / kBackupFolder);
  }
  std::vector<files::Identity> out;
  for (const fs::path& f : folders) {
    if (auto id = files::identity_of(f)) out.push_back(*id);
  }
  return out;
}

}  // namespace

bool is_spelled_in_data_folder(const fs::path& path, const fs::path& data_dir) {
  return holds(as_written(data_dir), as_written(path));
}

bool is_in_data_folder(const files::Target& target, const fs::path& data_dir) {
  if (std::any_of(target.spellings.begin(), target.spellings.end(),
                  [&](const fs::path& p) { return is_spelled_in_data_folder(p, data_dir); })) {
    return true;
  }
  const std::vector<files::Identity> kept = kept_folders(data_dir);
  const std::vector<files::Identity> lineage = target.folder.lineage();
  return std::any_of(lineage.begin(), lineage.end(), [&](const files::Identity& id) {
    return std::find(kept.begin(), kept.end(), id) != kept.end();
  });
}

}  // namespace harvo::db
