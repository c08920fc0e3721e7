#include "db/set_aside.hpp"

#include <string>

#include "db/backups.hpp"

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

bool exists_at(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

fs::path aside_path(const fs::path& folder, std::string_view why) {
  const std::string base = "shift-" + std::string(why) + "-" + backup_stamp_now();
  fs::path p = folder / (base + ".db");
  for (int n = 2; exists_at(p) || exists_at(wal_path(p)) || exists_at(shm_path(p)); ++n) {
    p = folder / (base + "-" + std::to_string(n) + ".db");
  }
  return p;
}

bool set_aside(const fs::path& file, std::string_view why) {
  const fs::path aside = aside_path(file.parent_path(), why);
  std::error_code ec;
  fs::rename(file, aside, ec);
  if (ec) return false;
  // Committed data may still be in the log, and the set-aside file only reads whole with it.
  for (auto [from, to] : {std::pair{wal_path(file), wal_path(aside)}, std::pair{shm_path(file), shm_path(aside)}}) {
    std::error_code ignored;
    if (exists_at(from)) fs::rename(from, to, ignored);
  }
  return true;
}

}  // namespace harvo::db
