#pragma once

// A store file from outside: a copy the user chose, often handed over by another shop or a head
// office, in a folder that a sync client or a second user may change at any moment. It is read
// once, through descriptors that no FIFO or device can make wait, into a new file of the
// program's own; every check and the swap then use that file, so what is put in place is exactly
// what was checked, whatever becomes of the chosen name meanwhile.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "db/connection.hpp"
#include "files/pending_file.hpp"
#include "files/read_file.hpp"

namespace harvo::db {

// Years of a shop's shifts, company document and its history included, are tens of megabytes. A
// file far larger is no copy of ours, and reading it could hold the program for long.
inline constexpr std::uint64_t kMostStoreFileBytes = std::uint64_t{256} << 20;

struct ChosenStoreFile {
  files::ReadFile file;
  // The write-ahead log beside it, when there is one: a live store keeps its latest changes there.
  std::optional<files::ReadFile> log;
};

// Opens the file and the log beside it. Fails when either is something else than a regular file
// or is larger than any store of ours.
Result<ChosenStoreFile> open_chosen_store_file(const std::filesystem::path& path);

// Writes the chosen file's content, with the changes its log holds, into `into`, which then
// stands alone: no log belongs to it. A failure of the disk is a file error; content that the
// database engine cannot read as a store with its log is a database error.
Result<void> copy_store_file(const ChosenStoreFile& chosen, files::PendingFile& into);

}  // namespace harvo::db
