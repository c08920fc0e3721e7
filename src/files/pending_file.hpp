#pragma once

// The one way a file is written whole or not at all: the content goes into a new file beside
// the target, under a name no other file has, which is flushed to the disk and only then renamed
// over the target, so that after a kill or a power cut the target's name holds the old file or
// the new one, complete. Until the rename, nothing in the folder is made, changed or removed but
// that new file and the files that belong with it (a database's log, made under the new file's
// name and an ending), and everything goes through the target's folder as it was opened.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <optional>

#include "files/read_file.hpp"
#include "files/scratch_folder.hpp"
#include "files/target.hpp"

namespace harvo::files {

// Whether a file name is one that PendingFile gives its new files (and so a leftover of a write
// that a kill cut short, when no write is going on).
bool is_pending_file_name(std::string_view name);
// A name that is_pending_file_name knows, and that no file is likely to have: for a file of a
// moment, which start-up removes where a kill left it.
std::string new_pending_file_name();

// Removes what a write that a kill cut short left in `folder`: `names`, the new file `name` (a name
// is_pending_file_name knows) and the files its writer kept beside it, or those alone once the new
// file is gone. Nothing goes while a running write may still hold the new file: its writer keeps a
// lock on it, and where this process may not see that lock (work_in_progress.hpp), nothing that
// changed within the longest work goes. A file this process has open (as `open_here` lists them)
// is never touched.
void remove_left_behind(const Folder& folder, const std::string& name, const std::vector<std::string>& names,
                        const OpenFiles& open_here);

class PendingFile {
 public:
  // Makes the new, empty file beside `target` with the mode of the file it will replace, or with
  // `new_mode` when there is none (either less the process's umask, then the replaced file's set
  // where the system lets it). Where the system refuses to set the mode (the new file shows another
  // owner, as on a share mounted for everyone), it keeps the mode the disk gave it, unless that lets
  // group or others do more than the replaced file did: that is refused (Error::Io::opens_to_others)
  // and nothing stays. While it lives, it holds a lock that a start removing leftovers sees
  // (remove_left_behind). `target` must outlive it. Refused (as a folder is) when the target's name
  // holds something else than a file.
  static Expected<PendingFile, Error> create(const Target& target, mode_t new_mode);
  // The same for a writer that takes only a path and keeps files of its own beside the file it
  // writes (the database engine's journal): the new file is made alone in a scratch folder of its
  // own inside the target's folder, so that whatever the writer makes beside it goes with that
  // folder, and a kill leaves one name in the target's folder. It is still renamed over the target
  // on the target's disk, and written nowhere else.
  static Expected<PendingFile, Error> create_apart(const Target& target, mode_t new_mode);

  PendingFile(PendingFile&& o) noexcept;
  PendingFile& operator=(PendingFile&&) = delete;
  PendingFile(const PendingFile&) = delete;
  ~PendingFile();  // removes the new file unless it was put in place

  // For a reader that takes only a path (SQLite): the new file's path through the opened folder.
  // Such a reader may make files of the new file's name and an ending beside it; it removes them
  // again, or start-up does.
  std::filesystem::path path() const;
  Expected<void, Error> write(std::string_view bytes);
  // Appends the bytes of `source` from its start to its end, refused (as too large) beyond
  // `most_bytes`.
  Expected<void, Error> copy_from(const ReadFile& source, std::uint64_t most_bytes);
  // The new file's size now.
  Expected<std::uint64_t, Error> size() const;
  // Pushes the new file's bytes to the disk.
  Expected<void, Error> flush();
  // Starts the bytes written so far on their way to the disk and returns at once, so that the flush
  // waits for less where work goes on meanwhile. Only a hint: the flush still pushes every byte.
  void start_flush();
  // Flushes what is not flushed yet and renames the new file over the target; then asks the
  // folder to keep the rename, which some file systems cannot do and which no save waits on. A
  // target that has meanwhile become something else than a file is not replaced.
  Expected<void, Error> put_in_place();

 private:
  PendingFile(const Target& target, int fd, std::string name, std::optional<ScratchFolder> apart)
      : target_(&target), apart_(std::move(apart)), fd_(fd), name_(std::move(name)) {}
  static Expected<PendingFile, Error> create_in(const Target& target, mode_t new_mode,
                                                std::optional<ScratchFolder> apart);
  // The folder that holds the new file until it is put in place.
  int holder_fd() const { return apart_ ? apart_->folder().fd() : target_->folder.fd(); }
  const Target* target_;
  std::optional<ScratchFolder> apart_;
  int fd_ = -1;
  std::string name_;
  bool flushed_ = false;
  bool placed_ = false;
};

using FileStep = std::function<Expected<void, Error>(PendingFile&)>;

// A file written in one go: `fill` writes the new file, and `place` then puts it in the target's
// place (PendingFile::put_in_place, unless the caller must do more around it, as a store's swap
// does).
Expected<void, Error> write_whole(const Target& target, mode_t new_mode, const FileStep& fill,
                                  const FileStep& place = &PendingFile::put_in_place);
// The one way a file goes where the user chose (a copy of the store, every export), and every
// copy of the store: the new file is made alone in a private scratch folder made through the
// target's opened folder (PendingFile::create_apart), `fill` writes it there, and it is moved over
// the target through the two folders' descriptors; then the scratch folder goes. No name in the
// target's folder is used on the way but the scratch folder's and the target's, and another user
// who can write there reaches neither the new file nor what a writer keeps beside it (the database
// engine's journal): whatever they do to names, the file put in place is the one written, or the
// write fails and leaves nothing.
Expected<void, Error> write_chosen_file(const Target& target, mode_t new_mode, const FileStep& fill);
// write_chosen_file short of its last step: the new file, written by `fill` and flushed, waits apart
// for put_in_place, so that it takes the target's name only once more work has passed; one never
// put there goes with its scratch folder.
Expected<PendingFile, Error> prepare_chosen_file(const Target& target, mode_t new_mode, const FileStep& fill);

// write_whole of a copy of `source`, all of it.
Expected<void, Error> write_copy(const Target& target, mode_t new_mode, const ReadFile& source,
                                 const FileStep& place = &PendingFile::put_in_place);

}  // namespace harvo::files
