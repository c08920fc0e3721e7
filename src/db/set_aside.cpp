#include "db/set_aside.hpp"

#include <sys/types.h>

#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "db/backups.hpp"
#include "db/copy_number.hpp"
#include "db/file_flush.hpp"
#include "db/log_files.hpp"
#include "db/sha256.hpp"
#include "files/folder.hpp"
#include "files/pending_file.hpp"
#include "files/read_file.hpp"
#include "files/target.hpp"

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

std::string name_start(std::string_view why) { return "shift-" + std::string(why) + "-"; }
constexpr std::string_view kAsideEnding = ".db";

// Beside log files moved ahead of their file: a digest of the bytes of the file they left.
// Nothing in a log ties it to the file, and a file written since (by a program that opened it
// without them) would read their frames over its newer pages.
fs::path parted_from_path(const fs::path& aside) { return fs::path(aside.string() + "-from"); }

constexpr mode_t kNoteMode = 0644;

// SHA-256 of everything in `file`, in hex; none when it cannot be read whole.
std::optional<std::string> digest_of(const fs::path& file) {
  auto source = files::ReadFile::open(file);
  if (!source) return std::nullopt;
  Sha256 hash;
  auto read = source->read_chunks(std::numeric_limits<std::uint64_t>::max(), [&](std::string_view bytes) {
    return hash.add(bytes) ? Expected<void, Error>() : std::unexpected(Error::text("digest"));
  });
  if (!read) return std::nullopt;
  return hash.hex();
}

// Whether the note beside the log files parted under `aside` holds `digest`.
bool parted_from(const fs::path& aside, const std::string& digest) {
  auto note = files::ReadFile::open(parted_from_path(aside));
  if (!note) return false;
  std::string text;
  auto read = note->read_chunks(digest.size(), [&](std::string_view bytes) {
    text += bytes;
    return Expected<void, Error>();
  });
  return read && text == digest;
}

bool write_parted_from(const fs::path& aside, const std::string& digest) {
  auto target = files::open_target(parted_from_path(aside));
  return target && files::write_whole(*target, kNoteMode, [&](files::PendingFile& note) { return note.write(digest); });
}

// Where a name made by aside_path stands among the others of its `why`: by its stamp, then by the
// number added within the minute (copy_number.hpp). A stamp ends in "<day>_<time>", never in a
// dash and digits alone.
std::optional<std::tuple<std::string, int>> aside_order(std::string_view name, std::string_view why) {
  const std::string start = name_start(why);
  if (!name.starts_with(start) || !name.ends_with(kAsideEnding)) return std::nullopt;
  const NameNumber stamp = name_number(name.substr(start.size(), name.size() - start.size() - kAsideEnding.size()));
  return std::tuple{std::string(stamp.base), stamp.number};
}

// The newest name of `why` beside `file` whose log files are there but not its file, and were
// moved there from a file of the very bytes `file` has now: where a set-aside that a kill cut short
// put the log files of the file it then left in place, unchanged since.
std::optional<fs::path> name_of_parted_logs(const fs::path& file, std::string_view why) {
  const fs::path folder = folder_of(file);
  std::vector<std::pair<std::tuple<std::string, int>, fs::path>> parted;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string log = it->path().filename().string();
    const std::string_view ending = log.ends_with(kLogEnding)        ? kLogEnding
                                    : log.ends_with(kLogIndexEnding) ? kLogIndexEnding
                                                                     : std::string_view();
    if (ending.empty()) continue;
    const std::string name = log.substr(0, log.size() - ending.size());
    const fs::path aside = folder / name;
    auto order = aside_order(name, why);
    if (!order || files::exists_at(aside)) continue;
    parted.emplace_back(std::move(*order), aside);
  }
  if (parted.empty()) return std::nullopt;
  // Read only when there is something to match it against: the file may be large.
  const std::optional<std::string> digest = digest_of(file);
  if (!digest) return std::nullopt;
  std::optional<fs::path> newest;
  const std::tuple<std::string, int>* newest_order = nullptr;
  for (const auto& [order, aside] : parted) {
    if ((newest_order == nullptr || order > *newest_order) && parted_from(aside, *digest)) {
      newest_order = &order;
      newest = aside;
    }
  }
  return newest;
}

// Moves what is at `from` to `to` when nothing is there: nothing is ever overwritten.
bool move_to_free_name(const fs::path& from, const fs::path& to) {
  if (!files::exists_at(from) || files::exists_at(to)) return false;
  std::error_code ec;
  fs::rename(from, to, ec);
  return !ec;
}

}  // namespace

fs::path aside_path(const fs::path& folder, std::string_view why) {
  const std::string base = name_start(why) + backup_stamp_now();
  const auto taken = [](const fs::path& p) {
    return files::exists_at(p) || files::exists_at(wal_path(p)) || files::exists_at(shm_path(p)) ||
           files::exists_at(parted_from_path(p));
  };
  fs::path p;
  for (int n = 1; p.empty() || taken(p); ++n) p = folder / (numbered_name(base, n) + std::string(kAsideEnding));
  return p;
}

bool set_aside(const fs::path& file, std::string_view why) {
  if (!files::exists_at(file)) return false;
  const fs::path folder = folder_of(file);
  // A file that still has a log of its own was written after any log parted from it, which then
  // no longer belongs with it.
  std::optional<fs::path> aside;
  if (!files::exists_at(wal_path(file))) aside = name_of_parted_logs(file, why);
  const bool joins = aside.has_value();
  if (!aside) aside = aside_path(folder, why);

  // Committed data may still be in the log, and the set-aside file only reads whole with it. The
  // log files go first: a kill after them leaves the file under its own name, where the next
  // set-aside finds it and brings it to them; the file first would leave its log by the store's
  // name, where the next store file would take it for its own. The log, not the index beside it,
  // goes first of the two, since a file left with only the index still joins.
  const std::pair<fs::path, fs::path> logs[] = {{wal_path(file), wal_path(*aside)}, {shm_path(file), shm_path(*aside)}};
  // Written before the log files move, so that no kill leaves them without it. A file that cannot
  // be read for it still goes aside, and its log files are then joined by nothing later.
  bool noted = false;
  if (!joins && (files::exists_at(logs[0].first) || files::exists_at(logs[1].first))) {
    if (const std::optional<std::string> digest = digest_of(file)) noted = write_parted_from(*aside, *digest);
  }
  bool moved[std::size(logs)] = {};
  for (std::size_t i = 0; i < std::size(logs); ++i) moved[i] = move_to_free_name(logs[i].first, logs[i].second);
  if (moved[0] || moved[1]) (void)flush_folder(folder);
  StepHook<AsideStep>::reached(AsideStep::logs_moved);

  std::error_code ec;
  fs::rename(file, *aside, ec);
  if (ec) {
    // The file stays: so do the log files moved for it, or SQLite would open it without them.
    bool all_back = true;
    for (std::size_t i = 0; i < std::size(logs); ++i) {
      if (moved[i]) all_back = move_to_free_name(logs[i].second, logs[i].first) && all_back;
    }
    // A log file that could not come back keeps its note, for the file to join it later.
    if (noted && all_back) fs::remove(parted_from_path(*aside), ec);
    return false;
  }
  // On the disk before anything is made under the file's name.
  (void)flush_folder(folder);
  // The file is with its log files; a note that a kill leaves here stands beside a file, where no
  // log files are parted, and is never read.
  fs::remove(parted_from_path(*aside), ec);
  StepHook<AsideStep>::reached(AsideStep::file_moved);
  return true;
}

void set_aside_log_blockers(const fs::path& file) {
  bool moved = false;
  for (const fs::path& log : {wal_path(file), shm_path(file)}) {
    // SQLite opens its log and index without following a link: only a plain file there is one.
    std::error_code ec;
    const fs::file_status at = fs::symlink_status(log, ec);
    if (ec || !fs::exists(at) || fs::is_regular_file(at)) continue;
    moved = move_to_free_name(log, aside_path(folder_of(file), kUnreadableWhy)) || moved;
  }
  if (moved) (void)flush_folder(folder_of(file));
}

}  // namespace harvo::db
