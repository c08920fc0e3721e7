#pragma once

// Putting another database file in the place of a store file ("shift.db"). A program killed at
// any moment of the swap finds, under the store's name, either the old store or the new one,
// whole: the new file is written and flushed beside the store, the old store's log is folded
// into its own file, and one rename then swaps the two.

#include <sys/types.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "db/connection.hpp"
#include "db/step_hook.hpp"
#include "db/time_limit.hpp"
#include "files/pending_file.hpp"

namespace harvo::db {

// The files that swaps of earlier builds kept beside a store, named by the store's file name and
// these endings: the new file before it took the store's name, the store they moved aside while
// they wrote the new file under its name, and the new file they were writing.
inline constexpr std::string_view kIncomingEnding = ".incoming";
inline constexpr std::string_view kEarlierAsideEnding = ".replacing";
inline constexpr std::string_view kEarlierCopyEnding = ".restoring.tmp";

// The mode of a new store file when no store is there: the one SQLite gives a store file it
// creates, within the process's umask. A store that is replaced passes its own mode on, since a
// chosen file's (a read-only 0444 copy, say) would make every later write fail.
inline constexpr mode_t kNewStoreMode = 0644;

// The new file of a swap: made beside the store file it is to replace, with that file's mode (or
// kNewStoreMode when there is none), and removed unless it is put in place. What holds the store's
// name and can never be a store, or is a link to a place out of reach (store_name.hpp), is set
// aside first (set_aside.hpp), so that the new file can take the name; the store may still be open
// here, so its log's names wait for the swap: what blocks them, and a log or index with other
// names, which is the store's own and becomes a file of its own there.
// What was set aside for it comes back when no store has taken the name once it goes (a restore
// that failed): a link to a store on a disk not mounted now must lead there again.
class IncomingStore {
 public:
  static Result<IncomingStore> create(const std::filesystem::path& target);
  files::PendingFile& file() { return *file_; }

 private:
  // Puts what went aside from `name` back under it, unless something holds the name by then.
  class PutBack {
   public:
    PutBack(std::filesystem::path name, std::optional<std::filesystem::path> aside)
        : name_(std::move(name)), aside_(std::move(aside)) {}
    PutBack(PutBack&& o) noexcept : name_(std::move(o.name_)), aside_(std::exchange(o.aside_, std::nullopt)) {}
    PutBack& operator=(PutBack&&) = delete;
    ~PutBack();

   private:
    std::filesystem::path name_;
    std::optional<std::filesystem::path> aside_;
  };

  IncomingStore(PutBack put_back, std::unique_ptr<files::Target> place, std::unique_ptr<files::PendingFile> file)
      : put_back_(std::move(put_back)), place_(std::move(place)), file_(std::move(file)) {}
  PutBack put_back_;                      // once the new file is gone or in place: it goes last
  std::unique_ptr<files::Target> place_;  // the file refers to it
  std::unique_ptr<files::PendingFile> file_;
};

// Puts `incoming`, a complete store file written beside the store file `target` by a
// files::PendingFile of that target (IncomingStore), in its place, after what blocks the names of
// the target's log and index is set aside (set_aside.hpp) and a log or index with other names has
// become a file of its own (own_log_files.hpp), so that folding the log writes to no log or index
// under another name (the fold writes the old store file in place, under every name it has). The
// new file keeps the mode of the file it replaces. On failure the target is as it was. Connections
// to the target must be closed; another program that holds it is waited for only while the
// command's `waits` leave room, and answered as SQLITE_BUSY (time_limit.hpp: held_elsewhere).
Result<void> swap_in_db_file(const std::filesystem::path& target, files::PendingFile& incoming, LockWaits& waits);

// The same with a copy of `source`, one of the program's own copies of a store (which stands
// alone: no log belongs to it), its bytes as they are; the source is left as it was. The store
// file itself is no source. It puts back what a restore replaced when the restored file cannot be
// opened: that undoing has a few seconds of waits of its own, whatever the restore used.
Result<void> replace_db_file(const std::filesystem::path& target, const std::filesystem::path& source);

// Before a store file is opened: a copy that an interrupted swap left beside the store is
// removed. The file under the store's name always stays with its own log files; what a swap of
// an earlier release left beside it is kept under a dated name ("shift-replacing-<stamp>.db",
// "shift-restoring-<stamp>.db"), except a set-aside store that is the only whole store there is.
// With no file or only an empty one under the name it comes back to its log files; beside a file
// there that is not a whole database by itself (a copy the swap was cut short in), it comes back
// once that file has gone aside with the log files under the name, as an unusable store file
// does ("shift-よめませんでした-<stamp>.db"). While the disk cannot read the two well enough to
// tell which is whole, neither moves.
void recover_interrupted_swap(const std::filesystem::path& target);

// The points of a swap at which tests stop the process, to show that a kill there loses nothing.
enum class SwapStep {
  copied,      // the new file is complete beside the store
  flushed,     // the new file's bytes are on the disk
  log_folded,  // the old store's log is in its file, the log files gone
  renamed,     // the new file carries the store's name
};
inline constexpr std::array kSwapSteps{SwapStep::copied, SwapStep::flushed, SwapStep::log_folded,
                                       SwapStep::renamed};

}  // namespace harvo::db
