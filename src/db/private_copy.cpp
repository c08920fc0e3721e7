#include "db/private_copy.hpp"

#include <cerrno>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "db/log_files.hpp"
#include "files/pending_file.hpp"
#include "files/read_file.hpp"
#include "files/target.hpp"

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

// The bytes of `source` into a new file `to` of this user alone, through the one writer of files,
// until the time limit: a file that runs on past what it holds (in holes that take no room) or a
// disk that answers slowly must not keep the command, and the store's lock with it, past the time
// the file was given. A read of `source` that fails is the chosen file's disk; a write of the copy
// that fails is ours.
Imported<void> copy_privately(const files::ReadFile& source, const fs::path& to, const Deadline& deadline) {
  auto target = files::open_target(to);
  if (!target) return std::unexpected(ours_failed(target.error()));
  // The system's number of a read of `source` that failed, 0 while none has.
  int unread_errno = 0;
  bool late = false;
  auto copied = files::write_whole(*target, 0600, [&](files::PendingFile& copy) -> Expected<void, Error> {
    bool unwritten = false;
    auto read = source.read_chunks(std::numeric_limits<std::uint64_t>::max(),
                                   [&](std::string_view bytes) -> Expected<void, Error> {
                                     late = deadline.passed();
                                     if (late) return std::unexpected(Error::from_errno(ETIMEDOUT));
                                     auto written = copy.write(bytes);
                                     unwritten = !written;
                                     return written;
                                   });
    if (!read && !unwritten && !late) unread_errno = read.error().sys_errno != 0 ? read.error().sys_errno : EIO;
    return read;
  });
  if (late) return std::unexpected(because(Unimported::Why::busy));
  if (unread_errno != 0) return std::unexpected(unread_source(unread_errno));
  if (!copied) return std::unexpected(ours_failed(copied.error()));
  return {};
}

// A private copy of the chosen file and its log, in a scratch folder of `parent`.
Imported<PrivateCopy> private_copy_in(const SourceFiles& chosen, const fs::path& parent, const Deadline& deadline) {
  // A log there that could not be opened cannot be copied.
  if (!chosen.log && chosen.log.error().io != Error::Io::not_found) {
    return std::unexpected(unread_source(chosen.log.error().sys_errno));
  }
  auto scratch = files::ScratchFolder::make(parent);
  if (!scratch) return std::unexpected(ours_failed(scratch.error()));
  const fs::path copy = scratch->path() / kPrivateCopyName;
  if (auto r = copy_privately(chosen.file, copy, deadline); !r) return std::unexpected(r.error());
  if (chosen.log) {
    if (auto r = copy_privately(*chosen.log, wal_path(copy), deadline); !r) return std::unexpected(r.error());
  }
  auto file = files::ReadFile::open(copy);
  if (!file) return std::unexpected(ours_failed(file.error()));
  Expected<files::ReadFile, Error> log = std::unexpected(Error::from_errno(ENOENT));
  if (chosen.log) {
    auto opened = files::ReadFile::open(wal_path(copy));
    if (!opened) return std::unexpected(ours_failed(opened.error()));
    log.emplace(std::move(*opened));
  }
  return PrivateCopy{std::move(*scratch), SourceFiles{std::move(*file), std::move(log)}};
}

}  // namespace

std::optional<fs::path> temporary_folder() {
  std::error_code ec;
  fs::path temporary = fs::temp_directory_path(ec);
  if (ec) return std::nullopt;
  return temporary;
}

// The copy goes where it can be made, so that what is told of the chosen file does not hang on the
// room in either folder. A file that cannot be read is told as such at once.
Imported<PrivateCopy> private_copy(const SourceFiles& chosen, const fs::path& parent, const Deadline& deadline) {
  auto made = private_copy_in(chosen, parent, deadline);
  if (made || made.error().why != Unimported::Why::disk) return made;
  const std::optional<fs::path> temporary = temporary_folder();
  if (!temporary) return made;
  auto elsewhere = private_copy_in(chosen, *temporary, deadline);
  if (elsewhere || elsewhere.error().why != Unimported::Why::disk) return elsewhere;
  return made;
}

void remove_private_copies_left() {
  if (const std::optional<fs::path> temporary = temporary_folder()) files::ScratchFolder::remove_left_in(*temporary);
}

}  // namespace harvo::db
