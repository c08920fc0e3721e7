#include "db/set_aside.hpp"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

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

// A dated name of `why` in a folder, where it stands among the others (aside_order).
struct Dated {
  std::tuple<std::string, int> order;
  fs::path path;
};

// The dated names of `why` that entries of `folder` stand for: `dated_name` answers the one an
// entry's name stands for, if any.
std::vector<Dated> dated_names_in(const fs::path& folder, std::string_view why,
                                  const std::function<std::optional<std::string>(const std::string&)>& dated_name) {
  std::vector<Dated> dated;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::optional<std::string> name = dated_name(it->path().filename().string());
    if (!name) continue;
    if (auto order = aside_order(*name, why)) dated.push_back({std::move(*order), folder / *name});
  }
  return dated;
}

// The newest of `dated` that `fits`.
std::optional<fs::path> newest_that(const std::vector<Dated>& dated, const std::function<bool(const fs::path&)>& fits) {
  const Dated* newest = nullptr;
  for (const Dated& d : dated) {
    if ((newest == nullptr || d.order > newest->order) && fits(d.path)) newest = &d;
  }
  return newest ? std::optional(newest->path) : std::nullopt;
}

// The newest name of `why` beside `file` whose log files are there but not its file, and were
// moved there from a file of the very bytes `file` has now: where a set-aside that a kill cut short
// put the log files of the file it then left in place, unchanged since.
std::optional<fs::path> name_of_parted_logs(const fs::path& file, std::string_view why) {
  const fs::path folder = folder_of(file);
  const std::vector<Dated> parted = dated_names_in(folder, why, [&](const std::string& log) -> std::optional<std::string> {
    const std::string_view ending = log.ends_with(kLogEnding)        ? kLogEnding
                                    : log.ends_with(kLogIndexEnding) ? kLogIndexEnding
                                                                     : std::string_view();
    if (ending.empty()) return std::nullopt;
    std::string name = log.substr(0, log.size() - ending.size());
    if (files::exists_at(folder / name)) return std::nullopt;
    return name;
  });
  if (parted.empty()) return std::nullopt;
  // Read only when there is something to match it against: the file may be large.
  const std::optional<std::string> digest = digest_of(file);
  if (!digest) return std::nullopt;
  return newest_that(parted, [&](const fs::path& aside) { return parted_from(aside, *digest); });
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

namespace {

// The newest dated name of `why` that holds this very file beside its own name: where a set-aside
// for a new file put it before a kill cut the start short, ahead of the new file.
std::optional<fs::path> dated_link_of(const fs::path& file, std::string_view why) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0 || st.st_nlink < 2) return std::nullopt;
  const std::vector<Dated> dated =
      dated_names_in(folder_of(file), why, [](const std::string& name) { return std::optional(name); });
  return newest_that(dated, [&](const fs::path& aside) {
    struct stat named {};
    return ::lstat(aside.c_str(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino;
  });
}

// Whether `a` and `b` are one file (links not followed).
bool same_entry(const fs::path& a, const fs::path& b) {
  struct stat sa {}, sb {};
  return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

Result<fs::path> move_aside(const fs::path& file, std::string_view why, const NewFile* new_file) {
  if (!files::exists_at(file)) return std::unexpected(Error::from_errno(ENOENT));
  const fs::path folder = folder_of(file);
  // A file that still has a log of its own was written after any log parted from it, which then
  // no longer belongs with it.
  const bool own_log = files::exists_at(wal_path(file));
  if (new_file != nullptr && !own_log) {
    // Already under its dated name, with its log files: only the new file is still to come.
    if (std::optional<fs::path> linked = dated_link_of(file, why)) {
      if (auto placed = (*new_file)(); !placed) return std::unexpected(placed.error());
      return std::move(*linked);
    }
  }
  std::optional<fs::path> aside;
  if (!own_log) aside = name_of_parted_logs(file, why);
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
  // The log files come back with the file when it stays under its own name: SQLite would open it
  // without them. One that cannot come back keeps the note, for the file to join it later.
  const auto logs_back = [&] {
    bool all_back = true;
    for (std::size_t i = 0; i < std::size(logs); ++i) {
      if (moved[i]) all_back = move_to_free_name(logs[i].second, logs[i].first) && all_back;
    }
    std::error_code ignored;
    if (noted && all_back) fs::remove(parted_from_path(*aside), ignored);
  };

  // Where a new file is to take the name, the file takes its dated name as a second one first, so
  // that the name holds the file until the new one replaces it in one step: a kill in between
  // leaves the file under its name for the next start, never the name empty. A file system
  // without such links (or a folder, which has none) moves the file instead.
  const bool linked = new_file != nullptr && ::link(file.c_str(), aside->c_str()) == 0;
  std::error_code ec;
  if (!linked) fs::rename(file, *aside, ec);
  if (ec) {
    logs_back();
    return std::unexpected(Error::from_error_code(ec));
  }
  // On the disk before anything is made under the file's name.
  (void)flush_folder(folder);
  // The file is with its log files; a note that a kill leaves here stands beside a file, where no
  // log files are parted, and is never read.
  fs::remove(parted_from_path(*aside), ec);
  StepHook<AsideStep>::reached(AsideStep::file_moved);
  if (new_file == nullptr) return std::move(*aside);

  auto placed = (*new_file)();
  if (placed) return std::move(*aside);
  // The name still holds the file, or holds it again.
  if (linked) {
    if (same_entry(file, *aside)) ::unlink(aside->c_str());
  } else {
    fs::rename(*aside, file, ec);
  }
  logs_back();
  return std::unexpected(placed.error());
}

}  // namespace

std::optional<fs::path> set_aside(const fs::path& file, std::string_view why) {
  auto aside = move_aside(file, why, nullptr);
  if (!aside) return std::nullopt;
  return std::move(*aside);
}

Result<void> set_aside_for(const fs::path& file, std::string_view why, const NewFile& new_file) {
  if (auto aside = move_aside(file, why, &new_file); !aside) return std::unexpected(aside.error());
  return {};
}

fs::path log_aside_path(const fs::path& log) {
  const std::string base = log.filename().string() + "-" + std::string(kLogBlockerWhy) + "-" + backup_stamp_now();
  fs::path p;
  for (int n = 1; p.empty() || files::exists_at(p); ++n) p = log.parent_path() / numbered_name(base, n);
  return p;
}

void set_aside_log_blockers(const fs::path& file) {
  bool moved = false;
  for (const fs::path& log : {wal_path(file), shm_path(file)}) {
    // SQLite opens its log and index without following a link: only a plain file there is one.
    struct stat st {};
    if (::lstat(log.c_str(), &st) != 0 || S_ISREG(st.st_mode)) continue;
    moved = move_to_free_name(log, log_aside_path(log)) || moved;
  }
  if (moved) (void)flush_folder(folder_of(file));
}

}  // namespace harvo::db
