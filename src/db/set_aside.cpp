#include "db/set_aside.hpp"

#include <charconv>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "db/backups.hpp"
#include "db/file_flush.hpp"

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

bool exists_at(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

std::string name_start(std::string_view why) { return "shift-" + std::string(why) + "-"; }

// Where a name made by aside_path stands among the others of its `why`: by its stamp, then by the
// number added within the minute (none counting as 1).
std::optional<std::tuple<std::string, int>> aside_order(std::string_view name, std::string_view why) {
  const std::string start = name_start(why);
  if (!name.starts_with(start) || !name.ends_with(".db")) return std::nullopt;
  std::string_view stamp = name.substr(start.size(), name.size() - start.size() - 3);
  int number = 1;
  // A stamp ends in "<day>_<time>", never in a dash and digits alone.
  if (const auto dash = stamp.rfind('-'); dash != std::string_view::npos) {
    const std::string_view tail = stamp.substr(dash + 1);
    const auto [end, ec] = std::from_chars(tail.data(), tail.data() + tail.size(), number);
    if (ec == std::errc() && end == tail.data() + tail.size()) {
      stamp = stamp.substr(0, dash);
    } else {
      number = 1;
    }
  }
  return std::tuple{std::string(stamp), number};
}

// The newest name of `why` in `folder` whose log files are there but not its file: where a
// set-aside that a kill cut short put the log files of the file it then left in place.
std::optional<fs::path> name_of_parted_logs(const fs::path& folder, std::string_view why) {
  std::optional<fs::path> newest;
  std::optional<std::tuple<std::string, int>> newest_order;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string log = it->path().filename().string();
    if (!log.ends_with("-wal") && !log.ends_with("-shm")) continue;
    const std::string name = log.substr(0, log.size() - 4);
    const fs::path file = folder / name;
    if (log != wal_path(file).filename().string() && log != shm_path(file).filename().string()) continue;
    auto order = aside_order(name, why);
    if (!order || exists_at(file)) continue;
    if (!newest_order || *order > *newest_order) {
      newest_order = std::move(order);
      newest = file;
    }
  }
  return newest;
}

// Moves what is at `from` to `to` when nothing is there: nothing is ever overwritten.
bool move_to_free_name(const fs::path& from, const fs::path& to) {
  if (!exists_at(from) || exists_at(to)) return false;
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
}

}  // namespace

fs::path aside_path(const fs::path& folder, std::string_view why) {
  const std::string base = name_start(why) + backup_stamp_now();
  fs::path p = folder / (base + ".db");
  for (int n = 2; exists_at(p) || exists_at(wal_path(p)) || exists_at(shm_path(p)); ++n) {
    p = folder / (base + "-" + std::to_string(n) + ".db");
  }
  return p;
}

bool set_aside(const fs::path& file, std::string_view why) {
  if (!exists_at(file)) return false;
  const fs::path folder = folder_of(file);
  // A file that still has a log of its own was written after any log parted from it, which then
  // no longer belongs with it.
  std::optional<fs::path> aside;
  if (!exists_at(wal_path(file))) aside = name_of_parted_logs(folder, why);
  if (!aside) aside = aside_path(folder, why);

  // Committed data may still be in the log, and the set-aside file only reads whole with it. The
  // log files go first: a kill after them leaves the file under its own name, where the next
  // set-aside finds it and brings it to them; the file first would leave its log by the store's
  // name, where the next store file would take it for its own. The log, not the index beside it,
  // goes first of the two, since a file left with only the index still joins.
  const std::pair<fs::path, fs::path> logs[] = {{wal_path(file), wal_path(*aside)}, {shm_path(file), shm_path(*aside)}};
  bool moved[std::size(logs)] = {};
  for (std::size_t i = 0; i < std::size(logs); ++i) moved[i] = move_to_free_name(logs[i].first, logs[i].second);
  if (moved[0] || moved[1]) (void)flush_folder(folder);
  StepHook<AsideStep>::reached(AsideStep::logs_moved);

  std::error_code ec;
  fs::rename(file, *aside, ec);
  if (ec) {
    // The file stays: so do the log files moved for it, or SQLite would open it without them.
    for (std::size_t i = 0; i < std::size(logs); ++i) {
      if (moved[i]) (void)move_to_free_name(logs[i].second, logs[i].first);
    }
    return false;
  }
  // On the disk before anything is made under the file's name.
  (void)flush_folder(folder);
  StepHook<AsideStep>::reached(AsideStep::file_moved);
  return true;
}

}  // namespace harvo::db
