#pragma once

// A store file that cannot, or must not, stay where it is is never deleted: it is moved beside
// the store under a dated name, "shift-<why>-<stamp>.db", together with its log files.

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "db/connection.hpp"
#include "db/step_hook.hpp"

namespace harvo::db {

// The `why` of a store file that could not be opened or used.
inline constexpr std::string_view kUnreadableWhy = "よめませんでした";
// The `why` of what stood at the name of a store's log or its index and could not be either.
inline constexpr std::string_view kLogBlockerWhy = "よけたもの";

// The first name "shift-<why>-<stamp>.db" in `folder` that nothing holds, with "-2", "-3"... added
// when an earlier file (or its log files) of the same minute is there. The stamp is the local time
// of backup_stamp_now.
std::filesystem::path aside_path(const std::filesystem::path& folder, std::string_view why);

// Moves `file` and its log files to aside_path in the file's folder: the log files first, then
// the file, each move flushed. A kill between the two leaves the file under its own name and its
// log files under the dated one, with a note "<dated name>-from" that holds a digest of the
// file's bytes. When the file has no log of its own and its bytes are still those, the next
// set-aside with the same `why` finds that name (the newest "shift-<why>-...db" with log files but
// no file, and that note) and moves the file there, to its log files; a file written since takes
// a new name, and the parted log files stay. The note goes once the file is with its log files.
// The dated name it went to; nothing when the file stays where it is.
std::optional<std::filesystem::path> set_aside(const std::filesystem::path& file, std::string_view why);

// Puts a new file under the name of the file set aside (a rename over that name); fails leaving
// the name as it was.
using NewFile = std::function<Result<void>()>;

// set_aside for a file whose name `new_file` is to take. The file keeps its name until the new
// file replaces it in one step: it takes its dated name as a second one first (a file system
// without such links, or a folder, is moved as set_aside moves it). A kill in between leaves the
// file under both names, with its log files under the dated one: the next set_aside_for of it
// finds that name and only puts the new file in. When the new file does not take the name, the
// file stays there with its log files, and the error is answered.
Result<void> set_aside_for(const std::filesystem::path& file, std::string_view why, const NewFile& new_file);

// What stands at the names of `file`'s log and its index and cannot be either holds none of the
// store's data and keeps SQLite from opening the store or making one: anything but a plain file
// (a folder, a FIFO, a link of any kind, since SQLite follows none there). Each goes aside alone,
// as it is, under a name of its own that no store or log has: "<its name>-よけたもの-<stamp>"
// (log_aside_path), and the store under the name opens as it is. A plain file there stays,
// whatever it holds and whatever other names it has (own_log_files.hpp).
void set_aside_log_blockers(const std::filesystem::path& file);

// Where set_aside_log_blockers puts what stood at `log`: the first name free of
// "<log's name>-よけたもの-<stamp>", "-2", "-3"... in its folder.
std::filesystem::path log_aside_path(const std::filesystem::path& log);

// The points of a set-aside at which tests stop the process.
enum class AsideStep {
  logs_moved,  // the log files are under the dated name, the file still under its own
  file_moved,  // the file is with them (for set_aside_for, under its own name as well)
};
inline constexpr std::array kAsideSteps{AsideStep::logs_moved, AsideStep::file_moved};

}  // namespace harvo::db
