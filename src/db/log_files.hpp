#pragma once

// The files SQLite keeps beside a database file, named by the file's name and an ending: the
// write-ahead log, its index in shared memory, and the rollback journal.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace harvo::db {

inline constexpr std::string_view kLogEnding = "-wal";
inline constexpr std::string_view kLogIndexEnding = "-shm";
inline constexpr std::string_view kJournalEnding = "-journal";
inline constexpr std::array<std::string_view, 3> kEngineEndings = {kJournalEnding, kLogEnding, kLogIndexEnding};

inline std::filesystem::path wal_path(const std::filesystem::path& db_file) {
  return std::filesystem::path(db_file.string().append(kLogEnding));
}
inline std::filesystem::path shm_path(const std::filesystem::path& db_file) {
  return std::filesystem::path(db_file.string().append(kLogIndexEnding));
}

}  // namespace harvo::db
